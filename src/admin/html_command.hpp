#pragma once

#include <string>

#include "admin/admin_context.hpp"
#include "admin/results_options.hpp"

namespace plebix {

// The html command: the results page of every topic in use, read under VOTES.DAT's
// lock, to out or to output_path (see deliver_document).
int write_results_page(const AdminContext& context, const HtmlOptions& options, const std::string& output_path);

}  // namespace plebix
