/*
 * Chains the steps of the html command: read the results, clean the title, render the whole page
 * in memory, and only then hand it to deliver_document, whose result becomes the exit code.
 */
#include "admin/html_command.hpp"

#include "admin/admin_command.hpp"
#include "admin/html_page.hpp"
#include "admin/results_output.hpp"

namespace plebix {

int write_results_page(const AdminContext& context, const HtmlOptions& options, const std::string& output_path) {
    const auto results = read_results(context);
    if (!results) return kAdminProblem;
    return deliver_document(context, render_results_page(results->topics, results->taken, page_title(options.title)),
                            output_path);
}

}  // namespace plebix
