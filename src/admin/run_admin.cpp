/*
 * Parses the command line, settles which board directory applies, and hands one command to its
 * handler, whose exit code goes back to the caller. Most kinds go straight to a function from
 * another header; check and init are put together here, as both also ask what stands in the way of
 * access to the board. Their advice is printed as shell commands that enter the board's directory
 * first where needed.
 */
#include "admin/run_admin.hpp"

#include <system_error>

#include "admin/add_command.hpp"
#include "admin/admin_command.hpp"
#include "admin/archive_command.hpp"
#include "admin/board_access.hpp"
#include "admin/bulletin_command.hpp"
#include "admin/delete_command.hpp"
#include "admin/export_command.hpp"
#include "admin/file_check.hpp"
#include "admin/file_repair.hpp"
#include "admin/html_command.hpp"
#include "admin/init_command.hpp"
#include "admin/list_command.hpp"
#include "admin/screens_command.hpp"
#include "admin/show_command.hpp"
#include "admin/topic_life_command.hpp"

namespace plebix {
namespace {

// The sysop mends the board from its directory, which -C may have named.
std::string in_board(const AdminContext& context, const std::string& command) {
    // A context directory of "./north" turns "plebix-admin screens" into "cd ./north &&
    // plebix-admin screens"; only the exact spelling "." goes without the cd.
    if (context.directory == ".") return command;
    return "cd " + context.directory.string() + " && " + command;
}

int report_problems(const AdminContext& context) {
    std::int64_t problems = check_data_files(context.directory, context.hooks,
                                             [&context](std::string_view line) { context.out << line << "\n"; });
    // Access problems add to the same count as the file findings, so one of them is enough for
    // kAdminProblem even when the data files gave none.
    for (const AccessProblem& problem : board_access_problems(context.directory)) {
        context.out << problem.line << "; run: " << in_board(context, problem.fix) << "\n";
        ++problems;
    }
    if (problems == 0) context.out << "No problems found.\n";
    return problems == 0 ? kAdminSuccess : kAdminProblem;
}

// A new board is not ready until every node can write it, so what stands in the way
// comes before the topics.
std::string next_step(const AdminContext& context, bool with_screens) {
    const std::vector<AccessProblem> problems = board_access_problems(context.directory);
    for (const AccessProblem& problem : problems) context.out << problem.line << "\n";
    // Every problem has been printed by now, but only the first one's fix is offered as the next
    // step.
    if (!problems.empty()) return in_board(context, problems.front().fix);
    if (!with_screens) return in_board(context, "plebix-admin screens");
    return in_board(context, "plebix-admin add \"Your first topic?\" Yes No");
}

int init_board(const AdminContext& context, bool with_screens) {
    int code = init_data_files(context);
    if (with_screens) {
        const int copied = copy_default_screens(context);
        // The screens are copied even when init_data_files failed, but the earlier failure keeps
        // its code, so a successful copy cannot hide it.
        if (code == kAdminSuccess) code = copied;
    }
    if (code == kAdminSuccess) {
        const std::string next = next_step(context, with_screens);
        context.out << "Next: " << next << "\n";
    }
    return code;
}

int run_command(const AdminCommand& command, const AdminContext& context) {
    using Kind = AdminCommand::Kind;
    switch (command.kind) {
    case Kind::init: return init_board(context, command.with_screens);
    case Kind::screens: return copy_default_screens(context);
    case Kind::list: return run_list_command(context);
    case Kind::show: return show_topic(context, command.topic_number);
    case Kind::add: return add_topics(context, command.topic);
    case Kind::export_json: return export_topics(context, ExportFormat::json);
    case Kind::export_csv: return export_topics(context, ExportFormat::csv);
    case Kind::check: return report_problems(context);
    case Kind::repair: return repair_data_files(context);
    case Kind::remove: return delete_topic_number(context, command.topic_number);
    case Kind::bulletin: return write_bulletin(context, command.bulletin, command.output_path);
    case Kind::html: return write_results_page(context, command.html, command.output_path);
    case Kind::topic: return run_topic_command(context, command.topic_number, command.settings);
    case Kind::close: return close_topic(context, command.topic_number, command.closed_by);
    case Kind::reopen: return reopen_topic(context, command.topic_number);
    case Kind::board: return run_board_command(context, command.board);
    case Kind::archive: return archive_topic(context, command.topic_number, command.output_path);
    }
    // Each case returns, so only a kind outside those listed gets here.
    return kAdminUsage;
}

}  // namespace

int run_admin(std::span<const std::string> args, const AdminContext& context) {
    const ParsedAdminArgs parsed = parse_admin_args(args, context.out, context.err);
    if (!parsed.command) return parsed.exit_code;
    // Without -C the context is used as it came. Otherwise the path is joined to
    // context.directory: a relative one is resolved against it, an absolute one replaces it.
    if (parsed.directory.empty()) return run_command(*parsed.command, context);
    // -C: as if started there.
    const std::filesystem::path directory = context.directory / parsed.directory;
    // With an error_code the test does not throw: a path that cannot be examined counts as no
    // directory, like one that is missing.
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error)) {
        context.err << "plebix-admin: -C " << parsed.directory.string() << ": no such directory\n";
        return kAdminUsage;
    }
    return run_command(*parsed.command, {directory, context.hooks, context.out, context.err});
}

}  // namespace plebix
