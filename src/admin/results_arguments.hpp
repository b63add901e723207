#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "admin/results_options.hpp"

namespace plebix {

// The bulletin and html commands on the tool's command line; what the sysop gives them
// lands in options and output_path (-o FILE, empty for standard output), and the caller
// tells from which of the two was parsed what to run.
CLI::App* add_bulletin_command(CLI::App& app, BulletinOptions& options, std::string& output_path);
CLI::App* add_html_command(CLI::App& app, HtmlOptions& options, std::string& output_path);

}  // namespace plebix
