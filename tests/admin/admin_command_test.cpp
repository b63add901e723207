/*
 * Feeds argument lists to parse_admin_args and checks its three outcomes: a filled-in
 * AdminCommand, a refusal with kAdminUsage and a message on the error stream, or help and version
 * text on the output stream with kAdminSuccess. Three parameterised suites hold the bulk of the
 * cases as tables of arguments and expectations. The single tests after them pin down exact
 * wording, line width and the -C directory. Each parse gets string streams of its own, so text
 * sent to the wrong stream shows up.
 */
#include "admin/admin_command.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/case_name.hpp"

namespace plebix {
namespace {

using Kind = AdminCommand::Kind;

// Builds the expected command for bulletin and html. A case passes {} for the options of the other
// kind, so those are expected to stay at their defaults.
AdminCommand results_command(Kind kind, const BulletinOptions& bulletin, const HtmlOptions& html = {},
                             const std::string& output_path = "") {
    AdminCommand command{kind};
    command.bulletin = bulletin;
    command.html = html;
    command.output_path = output_path;
    return command;
}

using Format = BulletinOptions::Format;
using Charset = BulletinOptions::Charset;

// command is the whole expected result, not just its kind. gtest takes only letters, digits and
// underscores in a parameter's test name, and each name must be unique in its suite.
struct ParseCase {
    const char* name;
    std::vector<std::string> args;
    AdminCommand command;
};

class ParsesCommand : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsesCommand, ToItsKind) {
    std::ostringstream out, err;
    const ParsedAdminArgs parsed = parse_admin_args(GetParam().args, out, err);
    // An assertion, not an expectation, because the next line dereferences the command.
    ASSERT_TRUE(parsed.command) << err.str();
    EXPECT_EQ(*parsed.command, GetParam().command);
    // A successful parse must say nothing. Joining the two streams checks both at once.
    EXPECT_EQ(out.str() + err.str(), "");
}

// Fields a case leaves out keep their structs' defaults, so a case spells out only what its
// arguments change. Without --creator the creator is still "Sysop", also when the topic comes from
// --json. Options may stand before the topic's text, and "--topics 3,1" must come back as {3, 1},
// in the order given, not sorted. Width 40 is the lowest one accepted; the refusal table has 39.
INSTANTIATE_TEST_SUITE_P(
    AdminArgs, ParsesCommand,
    ::testing::Values(
        ParseCase{"init", {"init"}, {.kind = Kind::init}},
        ParseCase{"init_screens", {"init", "--screens"}, {.kind = Kind::init, .with_screens = true}},
        ParseCase{"screens", {"screens"}, {.kind = Kind::screens}}, ParseCase{"list", {"list"}, {.kind = Kind::list}},
        ParseCase{"show", {"show", "4"}, {.kind = Kind::show, .topic_number = 4}},
        ParseCase{"add",
                  {"add", "Lunch", "Soup", "Salad\nwith bread"},
                  {.kind = Kind::add,
                   .topic = {.text = "Lunch", .choices = {"Soup", "Salad\nwith bread"}, .creator = "Sysop"}}},
        ParseCase{"add_options",
                  {"add", "--allow-add", "Lunch", "--creator", "Ann Bell"},
                  {.kind = Kind::add, .topic = {.text = "Lunch", .allow_add = true, .creator = "Ann Bell"}}},
        ParseCase{"add_json",
                  {"add", "--json", "in.json"},
                  {.kind = Kind::add, .topic = {.creator = "Sysop", .json_file = "in.json"}}},
        ParseCase{"json", {"export", "--format", "json"}, {.kind = Kind::export_json}},
        ParseCase{"csv_joined", {"export", "--format=csv"}, {.kind = Kind::export_csv}},
        ParseCase{"check", {"check"}, {.kind = Kind::check}}, ParseCase{"repair", {"repair"}, {.kind = Kind::repair}},
        ParseCase{"delete", {"delete", "3"}, {.kind = Kind::remove, .topic_number = 3}},
        // A number is a number: whether there is such a topic is the command's business.
        ParseCase{"delete_zero", {"delete", "0"}, {.kind = Kind::remove, .topic_number = 0}},
        ParseCase{"bulletin", {"bulletin"}, results_command(Kind::bulletin, {})},
        ParseCase{
            "bulletin_every_option",
            {"bulletin", "--format", "text", "--charset=utf-8", "--width", "132", "--topics", "3,1", "-o", "b.asc"},
            results_command(Kind::bulletin, {Format::text, Charset::utf8, 132, {3, 1}}, {}, "b.asc")},
        ParseCase{"bulletin_narrowest",
                  {"bulletin", "--width", "40"},
                  results_command(Kind::bulletin, {Format::ansi, Charset::cp437, 40, {}})},
        ParseCase{"html", {"html"}, results_command(Kind::html, {})},
        ParseCase{"html_title_and_file",
                  {"html", "--title", "The Board", "--output", "r.html"},
                  results_command(Kind::html, {}, {"The Board"}, "r.html")}),
    testing::CaseName{});

// Holds no expected text: the suite only asks that each case is refused and that the message
// points to --help. Exact wording is compared in a test further down.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
};

class RefusesUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(RefusesUsage, WithExitCodeTwoAndAReason) {
    std::ostringstream out, err;
    const ParsedAdminArgs parsed = parse_admin_args(GetParam().args, out, err);
    EXPECT_FALSE(parsed.command);
    EXPECT_EQ(parsed.exit_code, kAdminUsage);
    // An error must stay off standard output, where a script that redirects an export would take
    // it for data.
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(err.str().find("--help"), std::string::npos) << err.str();
}

// Widths 39 and 201 are the first values outside the range 40 to 200. Topic 0 is refused for
// --topics, although delete accepts 0 as a number. A format must be given by name, so "1" is
// refused, and html refuses --width, which belongs to bulletin. Giving add both a text and --json
// is refused as well.
INSTANTIATE_TEST_SUITE_P(
    AdminArgs, RefusesUsage,
    ::testing::Values(
        UsageCase{"nothing", {}}, UsageCase{"unknown_command", {"vacuum"}},
        UsageCase{"unknown_option", {"check", "--fast"}}, UsageCase{"extra_word", {"list", "all"}},
        UsageCase{"export_without_format", {"export"}}, UsageCase{"export_bad_format", {"export", "--format", "xml"}},
        UsageCase{"format_without_value", {"export", "--format"}}, UsageCase{"delete_without_n", {"delete"}},
        UsageCase{"delete_word", {"delete", "two"}}, UsageCase{"delete_two_numbers", {"delete", "1", "2"}},
        UsageCase{"two_commands", {"check", "list"}}, UsageCase{"show_without_n", {"show"}},
        UsageCase{"add_without_text", {"add"}}, UsageCase{"add_text_and_json", {"add", "T", "--json", "f"}},
        UsageCase{"directory_without_value", {"-C"}}, UsageCase{"directory_without_command", {"-C", "board"}},
        UsageCase{"bulletin_narrow", {"bulletin", "--width", "39"}},
        UsageCase{"bulletin_wide", {"bulletin", "--width", "201"}},
        UsageCase{"bulletin_format", {"bulletin", "--format", "rip"}},
        UsageCase{"bulletin_charset", {"bulletin", "--charset", "latin1"}},
        UsageCase{"bulletin_format_number", {"bulletin", "--format", "1"}},
        UsageCase{"bulletin_topic_zero", {"bulletin", "--topics", "0"}},
        UsageCase{"bulletin_topic_word", {"bulletin", "--topics", "1,x"}},
        UsageCase{"bulletin_output_missing", {"bulletin", "-o"}}, UsageCase{"html_width", {"html", "--width", "80"}}),
    testing::CaseName{});

// mentions is a piece of text that must occur somewhere in the output, not the whole of it.
struct HelpCase {
    const char* name;
    std::vector<std::string> args;
    std::string mentions;
};

class GivesHelp : public ::testing::TestWithParam<HelpCase> {};

// Help leaves the command empty just as a refusal does, so only exit_code tells the two apart:
// kAdminSuccess here, kAdminUsage there.
TEST_P(GivesHelp, OnStandardOutputWithExitCodeZero) {
    std::ostringstream out, err;
    const ParsedAdminArgs parsed = parse_admin_args(GetParam().args, out, err);
    EXPECT_FALSE(parsed.command);
    EXPECT_EQ(parsed.exit_code, kAdminSuccess);
    EXPECT_EQ(err.str(), "");
    EXPECT_NE(out.str().find(GetParam().mentions), std::string::npos) << out.str();
}

// An entry with a newline in it also fixes which line follows which: "Looks after" must begin the
// line right after the usage line. An unknown command followed by --help is no error and gets the
// tool's own help.
INSTANTIATE_TEST_SUITE_P(
    AdminArgs, GivesHelp,
    ::testing::Values(HelpCase{"tool", {"--help"}, "Exit codes: 0 success, 1 a problem found"},
                      HelpCase{"tool_lists_commands", {"-h"}, "repair"},
                      HelpCase{"usage_first", {"--help"}, "Usage: plebix-admin [OPTIONS] SUBCOMMAND\nLooks after"},
                      HelpCase{"version", {"--version"}, "plebix-admin (Plebix) 1.0.0\nCopyright"},
                      HelpCase{"help_of_an_unknown_command_is_the_tools", {"frob", "--help"}, "Subcommands:"},
                      HelpCase{"add", {"add", "--help"}, "--json FILE"},
                      HelpCase{"show", {"show", "--help"}, "Show topic N"},
                      HelpCase{"init", {"init", "--help"}, "50 free topic slots"},
                      HelpCase{"list", {"list", "--help"}, "number, slot, votes, text"},
                      HelpCase{"export", {"export", "--help"}, "json or csv"},
                      HelpCase{"check", {"check", "--help"}, "every inconsistency"},
                      HelpCase{"repair", {"repair", "--help"}, "Recount every topic"},
                      HelpCase{"bulletin", {"bulletin", "--help"}, "utf-8 for a BBS that shows UTF-8 files"},
                      HelpCase{"html", {"html", "--help"}, "renamed over it"},
                      // Help wins over the missing N.
                      HelpCase{"delete", {"delete", "--help"}, "the topic's number as callers see it"}),
    testing::CaseName{});

TEST(AdminArgs, EveryHelpFitsAnEightyColumnTerminal) {
    for (const char* command :
         {"", "init", "screens", "list", "show", "add", "export", "check", "repair", "delete", "bulletin", "html"}) {
        std::vector<std::string> args;
        // A name is added only when it has characters. Without one the arguments are just --help,
        // which asks for the tool's own help.
        if (*command != '\0') args.emplace_back(command);
        args.emplace_back("--help");
        std::ostringstream out, err;
        parse_admin_args(args, out, err);
        std::istringstream lines(out.str());
        // getline drops the newline, so a line of exactly 80 characters passes. size() counts
        // bytes, which equal columns only as long as the help is plain ASCII.
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << command << ": " << line;
    }
}

// One line a sysop can act on, never CLI11's insides (a range up to the largest double).
TEST(AdminArgs, EachRefusalIsOnePlainLineNamingWhatWasGivenAndWhatIsTaken) {
    // line is only the middle of the message; the comparison below adds the program's name in
    // front and the pointer to --help behind.
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    // A value that is no number gets the same sentence as one out of range: "abc" and "5" are both
    // told the widths from 40 to 200. For a list only the bad element is named, so "1,x" is
    // reported as "x".
    const Case cases[] = {
        {{"show", "x"}, "N cannot be \"x\": it takes a whole number"},
        {{"bulletin", "--width", "5"}, "--width cannot be \"5\": it takes a width from 40 to 200"},
        {{"bulletin", "--width=abc"}, "--width cannot be \"abc\": it takes a width from 40 to 200"},
        {{"bulletin", "--topics", "0"}, "--topics cannot be \"0\": it takes topic numbers from 1 to 50"},
        {{"bulletin", "--topics", "1,x"}, "--topics cannot be \"x\": it takes topic numbers from 1 to 50"},
        {{"bulletin", "--charset", "latin1"}, "--charset cannot be \"latin1\": it takes cp437 or utf-8"},
        {{"export", "--format", "xml"}, "--format cannot be \"xml\": it takes json or csv"},
        {{"init", "extra"}, "\"extra\" was not expected here"},
        {{"show"}, "N is required"},
    };
    for (const Case& c : cases) {
        std::ostringstream out, err;
        const ParsedAdminArgs parsed = parse_admin_args(c.args, out, err);
        EXPECT_EQ(parsed.exit_code, kAdminUsage) << c.line;
        // Compares the whole stream, so a second line or a changed ending fails too. For {"show"}
        // it must be "plebix-admin: N is required; plebix-admin --help tells more" and a newline.
        EXPECT_EQ(err.str(), "plebix-admin: " + c.line + "; plebix-admin --help tells more\n");
    }
}

// "board" is the value of -C and must not be taken for the command. The unknown option after
// "frob" must not become the complaint either: the unknown command is what gets named.
TEST(AdminArgs, AnUnknownCommandIsNamedInTheError) {
    std::ostringstream out, err;
    const std::vector<std::string> args{"-C", "board", "frob", "--fast"};
    const ParsedAdminArgs parsed = parse_admin_args(args, out, err);
    EXPECT_FALSE(parsed.command);
    EXPECT_EQ(parsed.exit_code, kAdminUsage);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "plebix-admin: unknown command 'frob'; plebix-admin --help lists the commands\n");
}

TEST(AdminArgs, DashCNamesTheDirectoryApartOrJoined) {
    // The element type is written out because the loop has to deduce it from the list, which bare
    // nested braces would not allow.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-C", "/bbs/board", "list"}, std::vector<std::string>{"-C/bbs/board", "list"}}) {
        std::ostringstream out, err;
        const ParsedAdminArgs parsed = parse_admin_args(args, out, err);
        // Guards the dereference below. A failure ends the whole test, so the joined spelling is
        // not tried if the separate one fails.
        ASSERT_TRUE(parsed.command) << err.str();
        EXPECT_EQ(parsed.command->kind, Kind::list);
        EXPECT_EQ(parsed.directory, "/bbs/board");
    }
}

}  // namespace
}  // namespace plebix
