#include "admin/run_admin.hpp"

#include "admin/admin_command.hpp"
#include "admin/bulletin_command.hpp"
#include "admin/delete_command.hpp"
#include "admin/export_command.hpp"
#include "admin/file_check.hpp"
#include "admin/file_repair.hpp"
#include "admin/html_command.hpp"
#include "admin/init_command.hpp"
#include "admin/list_command.hpp"

namespace plebix {
namespace {

int report_problems(const AdminContext& context) {
    const std::vector<std::string> problems = check_data_files(context.directory, context.hooks);
    for (const std::string& line : problems) context.out << line << "\n";
    if (problems.empty()) context.out << "No problems found.\n";
    return problems.empty() ? kAdminSuccess : kAdminProblem;
}

}  // namespace

int run_admin(std::span<const std::string> args, const AdminContext& context) {
    const ParsedAdminArgs parsed = parse_admin_args(args, context.out, context.err);
    if (!parsed.command) return parsed.exit_code;
    using Kind = AdminCommand::Kind;
    switch (parsed.command->kind) {
        case Kind::init:
            return init_topic_file(context);
        case Kind::list:
            return run_list_command(context);
        case Kind::export_json:
            return export_topics(context, ExportFormat::json);
        case Kind::export_csv:
            return export_topics(context, ExportFormat::csv);
        case Kind::check:
            return report_problems(context);
        case Kind::repair:
            return repair_data_files(context);
        case Kind::remove:
            return delete_topic_number(context, parsed.command->topic_number);
        case Kind::bulletin:
            return write_bulletin(context, parsed.command->bulletin, parsed.command->output_path);
        case Kind::html:
            return write_results_page(context, parsed.command->html, parsed.command->output_path);
    }
    return kAdminUsage;
}

}  // namespace plebix
