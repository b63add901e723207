#pragma once

#include <CLI/CLI.hpp>

#include "admin/admin_command.hpp"

namespace plebix {

// The bulletin and html commands on the tool's command line; what the sysop gives them
// lands in command, whose kind the caller sets from which of the two was parsed.
CLI::App* add_bulletin_command(CLI::App& app, AdminCommand& command);
CLI::App* add_html_command(CLI::App& app, AdminCommand& command);

}  // namespace plebix
