#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "admin/results_options.hpp"

namespace plebix {

// One command of plebix-admin, as the sysop typed it.
struct AdminCommand {
    enum class Kind { init, list, export_json, export_csv, check, repair, remove, bulletin, html };
    Kind kind = Kind::check;
    int topic_number = 0;  // remove: the topic's number as callers see it
    BulletinOptions bulletin{};
    HtmlOptions html{};
    std::string output_path{};  // bulletin and html: empty for standard output
    bool operator==(const AdminCommand&) const = default;
};

// Exit codes of plebix-admin.
inline constexpr int kAdminSuccess = 0;
inline constexpr int kAdminProblem = 1;  // a problem found, or an action refused or failed
inline constexpr int kAdminUsage = 2;    // the command line itself is wrong

struct ParsedAdminArgs {
    std::optional<AdminCommand> command;
    // Without a command: kAdminSuccess when help was asked for and written to out,
    // kAdminUsage when the line was wrong and the reason went to err.
    int exit_code = kAdminSuccess;
};

// args are the words after the program name.
ParsedAdminArgs parse_admin_args(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace plebix
