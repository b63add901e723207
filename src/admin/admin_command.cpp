/*
 * Translates the words of the command line into one AdminCommand, or into an exit code when there
 * is nothing to run. Options are bound to local variables, which CLI11 fills during app.parse, so
 * they are read only after it returns. The subcommand that was parsed then decides the kind, and
 * its values are copied into the result.
 */
#include "admin/admin_command.hpp"

#include <CLI/CLI.hpp>

#include "admin/results_arguments.hpp"

#include <vector>

namespace plebix {

ParsedAdminArgs parse_admin_args(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "Looks after the Plebix data files VOTES.DAT and USER_IDX.DAT in the current directory,\n"
        "under the same locks as the door, so it is safe while nodes are running.\n"
        "Exit codes: 0 success, 1 a problem found or an action refused, 2 a usage error.",
        "plebix-admin"};
    // Exactly one subcommand must be given. The last return of this function depends on it: when
    // no other subcommand was parsed, it has to be delete.
    app.require_subcommand(1);
    app.get_formatter()->column_width(20);

    CLI::App* init =
        app.add_subcommand("init", "Create VOTES.DAT with 50 free topic slots, never over an existing file");
    CLI::App* list = app.add_subcommand("list", "List the topics in use: number, slot, votes, text");
    CLI::App* export_topics =
        app.add_subcommand("export", "Write the topics in use with their choices, counts and percentages");
    std::string format;
    // The parser writes through a reference to format, so the variable must live until the parse
    // is over. The membership check leaves "json" and "csv" as its only values, which is why a
    // plain comparison with "json" is enough later.
    export_topics->add_option("--format", format, "json or csv")
        ->required()
        ->check(CLI::IsMember({"json", "csv"}));
    CLI::App* check =
        app.add_subcommand("check", "Report every inconsistency in the two files, one line each");
    CLI::App* repair = app.add_subcommand(
        "repair", "Recount every topic from USER_IDX.DAT, clear impossible votes, say what changed");
    CLI::App* remove = app.add_subcommand("delete", "Delete topic N as the door's delete dialogue does");
    int topic_number = 0;
    remove->add_option("N", topic_number, "the topic's number as callers see it")->required();
    // Both results commands register their options against this one object; its kind is settled
    // after the parse, when it is known which of them was typed.
    AdminCommand results;
    CLI::App* bulletin = add_bulletin_command(app, results);
    CLI::App* html = add_html_command(app, results);

    // CLI11 takes the words last first.
    std::vector<std::string> words(args.rbegin(), args.rend());
    try {
        // CLI11 throws for a help request as well as for a real error, so both arrive in the
        // handler below.
        app.parse(words);
    } catch (const CLI::ParseError& error) {
        // exit writes help to out and complaints to err, and returns 0 for help. CLI11's various
        // error codes are all folded into kAdminUsage.
        const int code = app.exit(error, out, err);
        return {std::nullopt, code == 0 ? kAdminSuccess : kAdminUsage};
    }

    using Kind = AdminCommand::Kind;
    if (init->parsed()) return {AdminCommand{Kind::init}};
    if (list->parsed()) return {AdminCommand{Kind::list}};
    if (export_topics->parsed())
        return {AdminCommand{format == "json" ? Kind::export_json : Kind::export_csv}};
    if (check->parsed()) return {AdminCommand{Kind::check}};
    if (repair->parsed()) return {AdminCommand{Kind::repair}};
    if (bulletin->parsed() || html->parsed()) {
        results.kind = bulletin->parsed() ? Kind::bulletin : Kind::html;
        return {results};
    }
    return {AdminCommand{Kind::remove, topic_number}};
}

}  // namespace plebix
