/*
 * Turns the words of the command line into one AdminCommand, or into an exit code once help, the
 * version or a refusal has been written. parse_admin_args declares the commands and binds their
 * options to its local variables, lets CLI11 fill these, then copies those of the command that was
 * parsed into the result. unknown_command looks at the words before CLI11 does, and plain_refusal
 * rewords what CLI11 throws. Since exactly one command is accepted per line, commands can share a
 * variable such as topic_number.
 */
#include "admin/admin_command.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <sstream>
#include <vector>

#include "admin/option_checks.hpp"
#include "admin/results_arguments.hpp"
#include "util/version.hpp"

namespace plebix {
namespace {

std::string version_text() { return std::string("plebix-admin (Plebix) ") + kPlebixVersion + "\n" + kVersionNotice; }

// The first word that is neither an option nor the value of -C: the command. CLI11 would
// only say that a command is required, so an unknown one is named here.
std::optional<std::string> unknown_command(std::span<const std::string> args, const CLI::App& app) {
    // Only the first plain word is judged: in "-C data lst x" the loop skips -C with its value,
    // finds lst and never looks at x. A line with no plain word gives nothing, and the missing
    // command is then refused by CLI11's parse.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "-C") {
            ++i;
            continue;
        }
        if (word.starts_with("-")) continue;
        // The filter that accepts everything asks for all declared commands; without a filter,
        // get_subcommands lists only those already parsed, and at this point there are none.
        const auto commands = app.get_subcommands([](const CLI::App*) { return true; });
        const bool known = std::any_of(commands.begin(), commands.end(),
                                       [&](const CLI::App* command) { return command->get_name() == word; });
        return known ? std::nullopt : std::optional<std::string>(word);
    }
    return std::nullopt;
}

// CLI11's own words for a refusal show its insides ("Could not convert: N = x", a range up
// to the largest double, a second line about --help): each refusal is one plain line here,
// naming what was given and what is taken.
std::string plain_refusal(const CLI::ParseError& error) {
    std::string what = error.what();
    if (dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
        // "Could not convert: N = x"
        const std::size_t colon = what.find(": ");
        const std::size_t equals = what.find(" = ");
        if (colon != std::string::npos && equals != std::string::npos && equals > colon) {
            // With the text above, colon is 17 and equals is 20, so the one character between
            // them, N, is the name and x the value, giving: N cannot be "x": it takes a whole
            // number. If either mark is missing, the text goes on to the rules below.
            return what.substr(colon + 2, equals - colon - 2) + " cannot be \"" + what.substr(equals + 3) +
                   "\": it takes a whole number";
        }
    }
    // Our validators name the value and what is taken; CLI11 puts "NAME: " in front.
    if (const std::size_t colon = what.find(": cannot be "); colon != std::string::npos) what.erase(colon, 1);
    // Only CLI11's fixed opening is cut off and the words listed after it are kept, so a stray foo
    // becomes: "foo" was not expected here. A refusal that fits none of these rules is returned in
    // CLI11's own words.
    const std::string extras = "The following argument was not expected: ";
    if (what.starts_with(extras)) return "\"" + what.substr(extras.size()) + "\" was not expected here";
    const std::string many = "The following arguments were not expected: ";
    if (what.starts_with(many)) return "these were not expected here: " + what.substr(many.size());
    return what;
}

// The help in the usual GNU order: the usage line first, then what the program does.
class UsageFirst : public CLI::Formatter {
public:
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
        // Only the normal layout is rearranged; the other modes stay with the base class.
        if (mode != CLI::AppFormatMode::Normal) return CLI::Formatter::make_help(app, std::move(name), mode);
        std::ostringstream help;
        help << make_usage(app, name) << make_description(app) << make_positionals(app) << make_groups(app, mode)
             << make_subcommands(app, mode) << make_footer(app) << "\n";
        return help.str();
    }
};

}  // namespace

ParsedAdminArgs parse_admin_args(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "Looks after the Plebix data files VOTES.DAT and USER_IDX.DAT in the current\n"
        "directory, under the same locks as the door, so it is safe while nodes are\n"
        "running.\n"
        "Exit codes: 0 success, 1 a problem found or an action refused, 2 a usage error.",
        "plebix-admin"};
    // Exactly one command per line: the shared variables and the chain of tests at the end rely on
    // it.
    app.require_subcommand(1);
    // Set before the first command is added, because a command takes over its parent's formatter
    // when it is made. The column width belongs to the new formatter, so it is set after it.
    app.formatter(std::make_shared<UsageFirst>());
    app.get_formatter()->column_width(24);
    app.set_version_flag("--version", version_text(), "Show the version and exit");
    // CLI11 keeps references to the variables bound to options and writes them during the parse,
    // so they have to live in this function's own scope until then.
    std::string directory;
    app.add_option("-C", directory, "Work in DIR instead of the current directory")->option_text("DIR");

    CLI::App* init = app.add_subcommand("init", "Make VOTES.DAT (50 free topic slots) and USER_IDX.DAT");
    bool with_screens = false;
    init->add_flag("--screens", with_screens, "Copy the default screen files too, as screens does");
    CLI::App* screens = app.add_subcommand("screens", "Copy the default screen files, keeping your own");
    CLI::App* list = app.add_subcommand("list", "List the topics in use: number, slot, votes, text");
    CLI::App* show = app.add_subcommand("show", "Show topic N with its choices, counts and percentages");
    // Shared by the commands that take N, each of which requires it; for the others it stays 0.
    int topic_number = 0;
    show->add_option("N", topic_number, "the topic's number as callers see it")->required();

    CLI::App* add = app.add_subcommand("add", "Add a topic as the door's add dialogue does");
    TypedTopicArgs topic;
    // The empty type name keeps CLI11's type word out of the help. TEXT is not marked required,
    // because --json can stand in for it; the test after the parse demands one of the two.
    CLI::Option* text = add->add_option("TEXT", topic.text, "the topic, up to 65 characters")->type_name("");
    // Positionals fill in order, the first word going to TEXT and the rest collecting here, so
    // choices cannot come without a topic.
    add->add_option("CHOICE", topic.choices,
                    "a choice: one line, or two with a newline between\n"
                    "(60 characters each)")
        ->type_name("");
    add->add_flag("--allow-add", topic.allow_add, "let callers add choices");
    // The default has to be in place before the parse, which overwrites it only when --creator is
    // given. It also goes along with --json, where it is handed to the reading of the export.
    topic.creator = "Sysop";
    add->add_option("--creator", topic.creator, "the name shown as the topic's creator (Sysop)")->option_text("NAME");
    CLI::Option* json =
        add->add_option("--json", topic.json_file, "add every topic of FILE (\"-\" reads standard input)")
            ->option_text("FILE");
    add->add_flag("--partial", topic.partial, "with --json: add the topics that fit when not all do");

    CLI::App* export_topics = app.add_subcommand("export", "Write the topics with choices, counts and percentages");
    std::string format;
    // Any other word is refused during the parse, which lets the choice of kind below treat
    // whatever is not json as csv.
    export_topics->add_option("--format", format, "json or csv")->required()->check(one_of({"json", "csv"}));
    CLI::App* check = app.add_subcommand("check", "Report every inconsistency and access problem");
    CLI::App* repair = app.add_subcommand("repair", "Recount every topic from USER_IDX.DAT, say what changed");
    CLI::App* remove = app.add_subcommand("delete", "Delete topic N as the door's delete dialogue does");
    remove->add_option("N", topic_number, "the topic's number as callers see it")->required();
    // The life of a topic.
    const std::vector<std::string> rules{"always", "after-vote", "after-close", "sysop"};
    // Gives add and topic the same options, each writing to its own target. The targets are
    // optionals, so a level left out stays empty and can be told from --vote-level 0.
    const auto add_setting_options = [&](CLI::App* command, TopicSettingArgs& settings) {
        command->add_option("--opens", settings.opens, "when callers first see it: 2027-01-15T18:00, +3d, never")
            ->option_text("TIME");
        command->add_option("--closes", settings.closes, "when it stops taking votes, as --opens")->option_text("TIME");
        command->add_option("--results", settings.results, "who sees counts: always, after-vote, after-close, sysop")
            ->check(CLI::IsMember(rules))
            ->option_text("RULE");
        command->add_option("--vote-level", settings.vote_level, "the lowest security level that may vote (0)")
            ->check(CLI::Range(0, 32767))
            ->option_text("LEVEL");
        command->add_option("--add-level", settings.add_level, "the lowest security level that may add a choice (0)")
            ->check(CLI::Range(0, 32767))
            ->option_text("LEVEL");
    };
    add_setting_options(add, topic.settings);
    // These belong to the topic command; add keeps its own inside its TypedTopicArgs.
    TopicSettingArgs settings;
    CLI::App* topic_life = app.add_subcommand("topic", "Show topic N's settings, or set them");
    topic_life->add_option("N", topic_number, "the topic's number in list")->required();
    add_setting_options(topic_life, settings);
    std::string closed_by = "Sysop";
    CLI::App* close = app.add_subcommand("close", "Close topic N now: it takes no more votes");
    close->add_option("N", topic_number, "the topic's number in list")->required();
    close->add_option("--by", closed_by, "who closed it (Sysop)")->option_text("NAME");
    CLI::App* reopen = app.add_subcommand("reopen", "Open topic N again after a close or its closing time");
    reopen->add_option("N", topic_number, "the topic's number in list")->required();
    BoardSettingArgs board;
    CLI::App* board_command = app.add_subcommand("board", "Show the board's settings, or set them");
    board_command->add_option("--results", board.results, "the results screen: classic or full")
        ->check(CLI::IsMember({"classic", "full"}))
        ->option_text("STYLE");
    board_command
        ->add_option("--add-topic-level", board.add_topic_level, "the lowest security level that may add a topic (0)")
        ->check(CLI::Range(0, 32767))
        ->option_text("LEVEL");
    std::string archive_path;
    CLI::App* archive = app.add_subcommand("archive", "Append topic N's final results to the archive, delete it");
    archive->add_option("N", topic_number, "the topic's number in list")->required();
    archive->add_option("-o", archive_path, "the archive to append to (RESULTS.ARC and RESULTS.JSONL)")
        ->option_text("FILE");

    // The bulletin and html options write straight into this command and share its output_path.
    // Its kind still holds the default and counts only once one of the two is found parsed.
    AdminCommand results;
    CLI::App* bulletin = add_bulletin_command(app, results.bulletin, results.output_path);
    CLI::App* html = add_html_command(app, results.html, results.output_path);

    // Set once the commands are made, which would otherwise take it over.
    app.footer("plebix-admin COMMAND --help tells what the command takes.");

    // Looks at every word, so "lst --help" is not refused as an unknown command but left to CLI11.
    const bool help_asked = std::any_of(args.begin(), args.end(), [](const std::string& word) {
        return word == "--help" || word == "-h" || word == "--version";
    });
    // Has to follow the declarations above, since the known names are read from app.
    if (const auto unknown = unknown_command(args, app); unknown && !help_asked) {
        err << "plebix-admin: unknown command '" << *unknown << "'; plebix-admin --help lists the commands\n";
        return {.command = std::nullopt, .exit_code = kAdminUsage};
    }

    // CLI11 takes the words last first.
    std::vector<std::string> words(args.rbegin(), args.rend());
    try {
        app.parse(words);
        // Each count is 0 or 1, so only a sum of 1 passes: a bare add gives 0, and TEXT together
        // with --json gives 2. Throwing inside the try sends this refusal through the same handler
        // as CLI11's own.
        if (add->parsed() && text->count() + json->count() != 1) {
            throw CLI::ValidationError("add", "give either TEXT (and its choices) or --json FILE");
        }
    } catch (const CLI::CallForHelp& help) {
        // The help and version handlers have to stand before the one for ParseError, from which
        // CLI11 derives these exceptions; caught there, a request for help would end as a usage
        // error. Here exit writes the text to out, and its return value is not needed.
        app.exit(help, out, err);
        return {.command = std::nullopt, .exit_code = kAdminSuccess};
    } catch (const CLI::CallForAllHelp& help) {
        app.exit(help, out, err);
        return {.command = std::nullopt, .exit_code = kAdminSuccess};
    } catch (const CLI::CallForVersion& version) {
        app.exit(version, out, err);
        return {.command = std::nullopt, .exit_code = kAdminSuccess};
    } catch (const CLI::ParseError& error) {
        // CLI11's exit is not called here, so its own message is not printed beside this one.
        err << "plebix-admin: " << plain_refusal(error) << "; plebix-admin --help tells more\n";
        return {.command = std::nullopt, .exit_code = kAdminUsage};
    }

    // Captures directory by reference and is called only after the parse has filled it. Fields
    // that a command below does not name keep the defaults of AdminCommand.
    const auto parsed = [&](AdminCommand command) {
        return ParsedAdminArgs{.command = std::move(command), .exit_code = kAdminSuccess, .directory = directory};
    };
    using Kind = AdminCommand::Kind;
    // One command was parsed, so at most one of these tests holds and their order does not matter.
    if (init->parsed()) return parsed({.kind = Kind::init, .with_screens = with_screens});
    if (screens->parsed()) return parsed({.kind = Kind::screens});
    if (list->parsed()) return parsed({.kind = Kind::list});
    if (show->parsed()) return parsed({.kind = Kind::show, .topic_number = topic_number});
    if (add->parsed()) return parsed({.kind = Kind::add, .topic = topic});
    if (export_topics->parsed()) return parsed({.kind = format == "json" ? Kind::export_json : Kind::export_csv});
    if (check->parsed()) return parsed({.kind = Kind::check});
    if (repair->parsed()) return parsed({.kind = Kind::repair});
    if (topic_life->parsed()) return parsed({.kind = Kind::topic, .topic_number = topic_number, .settings = settings});
    if (close->parsed()) return parsed({.kind = Kind::close, .topic_number = topic_number, .closed_by = closed_by});
    if (reopen->parsed()) return parsed({.kind = Kind::reopen, .topic_number = topic_number});
    if (board_command->parsed()) return parsed({.kind = Kind::board, .board = board});
    if (archive->parsed()) {
        return parsed({.kind = Kind::archive, .topic_number = topic_number, .output_path = archive_path});
    }
    if (bulletin->parsed() || html->parsed()) {
        // The options have already filled the rest of results, so only the kind is missing before
        // it is handed on whole.
        results.kind = bulletin->parsed() ? Kind::bulletin : Kind::html;
        return parsed(results);
    }
    // Delete needs no test: the parse guarantees a command, and every other one has returned by
    // now. A newly declared command needs its own test above, or it would be taken for a delete.
    return parsed({.kind = Kind::remove, .topic_number = topic_number});
}

}  // namespace plebix
