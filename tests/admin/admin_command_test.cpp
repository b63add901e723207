/*
 * Checks how parse_admin_args turns the words of a command line into an AdminCommand, without
 * running any command. Three parameterized suites cover the three outcomes: a command, a usage
 * error and a help text. In the last two the command is empty, and the exit code and the stream
 * written to tell them apart. A new case is one more row in the table of the matching suite.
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

// Builds the command expected from the two results views. Fields are assigned by name after the
// kind is set, so a row spells out just the options it is about; html and output_path fall back to
// their defaults.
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

struct ParseCase {
    // Becomes part of the test's name through CaseName, so it must be unique in its table and hold
    // nothing but letters, digits and underscores, as GoogleTest requires of parameter names.
    const char* name;
    std::vector<std::string> args;
    AdminCommand command;
};

class ParsesCommand : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsesCommand, ToItsKind) {
    std::ostringstream out, err;
    const ParsedAdminArgs parsed = parse_admin_args(GetParam().args, out, err);
    // ASSERT rather than EXPECT, because the next line dereferences the command; on failure the
    // parser's own message is shown.
    ASSERT_TRUE(parsed.command) << err.str();
    EXPECT_EQ(*parsed.command, GetParam().command);
    // A successful parse must be silent; joining both streams lets one check cover them.
    EXPECT_EQ(out.str() + err.str(), "");
}

// The rows cover both spellings of an option's value, --format json and --format=csv, and both -o
// and --output. A bulletin given just --width 40 must come out as ansi and cp437, which pins those
// defaults, and 3,1 must keep its order. CaseName comes from plebix::testing, since testing
// without leading colons is looked up inside plebix first.
INSTANTIATE_TEST_SUITE_P(
    AdminArgs, ParsesCommand,
    ::testing::Values(ParseCase{"init", {"init"}, {Kind::init, 0}},
                      ParseCase{"list", {"list"}, {Kind::list, 0}},
                      ParseCase{"json", {"export", "--format", "json"}, {Kind::export_json, 0}},
                      ParseCase{"csv_joined", {"export", "--format=csv"}, {Kind::export_csv, 0}},
                      ParseCase{"check", {"check"}, {Kind::check, 0}},
                      ParseCase{"repair", {"repair"}, {Kind::repair, 0}},
                      ParseCase{"delete", {"delete", "3"}, {Kind::remove, 3}},
                      // A number is a number: whether there is such a topic is the command's business.
                      ParseCase{"delete_zero", {"delete", "0"}, {Kind::remove, 0}},
                      ParseCase{"bulletin", {"bulletin"}, results_command(Kind::bulletin, {})},
                      ParseCase{"bulletin_every_option",
                                {"bulletin", "--format", "text", "--charset=utf-8", "--width", "132", "--topics",
                                 "3,1", "-o", "b.asc"},
                                results_command(Kind::bulletin, {Format::text, Charset::utf8, 132, {3, 1}}, {},
                                                "b.asc")},
                      ParseCase{"bulletin_narrowest", {"bulletin", "--width", "40"},
                                results_command(Kind::bulletin, {Format::ansi, Charset::cp437, 40, {}})},
                      ParseCase{"html", {"html"}, results_command(Kind::html, {})},
                      ParseCase{"html_title_and_file", {"html", "--title", "The Board", "--output", "r.html"},
                                results_command(Kind::html, {}, {"The Board"}, "r.html")}),
    testing::CaseName{});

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
    EXPECT_EQ(out.str(), "");
    // Pins that the message points to --help but not its wording, so the reasons can be reworded
    // freely.
    EXPECT_NE(err.str().find("--help"), std::string::npos) << err.str();
}

// Widths 39 and 201 are refused, while the table of accepted commands takes 40 and 132. One bad
// item spoils a whole list: 1,x is refused although 1 alone is a number. Topic 0 is refused for
// --topics yet parses for delete, and html does not take bulletin's --width.
INSTANTIATE_TEST_SUITE_P(AdminArgs, RefusesUsage,
                         ::testing::Values(UsageCase{"nothing", {}}, UsageCase{"unknown_command", {"vacuum"}},
                                           UsageCase{"unknown_option", {"check", "--fast"}},
                                           UsageCase{"extra_word", {"list", "all"}},
                                           UsageCase{"export_without_format", {"export"}},
                                           UsageCase{"export_bad_format", {"export", "--format", "xml"}},
                                           UsageCase{"format_without_value", {"export", "--format"}},
                                           UsageCase{"delete_without_n", {"delete"}},
                                           UsageCase{"delete_word", {"delete", "two"}},
                                           UsageCase{"delete_two_numbers", {"delete", "1", "2"}},
                                           UsageCase{"two_commands", {"check", "list"}},
                                           UsageCase{"bulletin_narrow", {"bulletin", "--width", "39"}},
                                           UsageCase{"bulletin_wide", {"bulletin", "--width", "201"}},
                                           UsageCase{"bulletin_format", {"bulletin", "--format", "rip"}},
                                           UsageCase{"bulletin_charset", {"bulletin", "--charset", "latin1"}},
                                           UsageCase{"bulletin_format_number", {"bulletin", "--format", "1"}},
                                           UsageCase{"bulletin_topic_zero", {"bulletin", "--topics", "0"}},
                                           UsageCase{"bulletin_topic_word", {"bulletin", "--topics", "1,x"}},
                                           UsageCase{"bulletin_output_missing", {"bulletin", "-o"}},
                                           UsageCase{"html_width", {"html", "--width", "80"}}),
                         testing::CaseName{});

struct HelpCase {
    const char* name;
    std::vector<std::string> args;
    // A phrase that must occur somewhere in the help; the rest of the text can change without
    // breaking the test.
    std::string mentions;
};

class GivesHelp : public ::testing::TestWithParam<HelpCase> {};

TEST_P(GivesHelp, OnStandardOutputWithExitCodeZero) {
    std::ostringstream out, err;
    const ParsedAdminArgs parsed = parse_admin_args(GetParam().args, out, err);
    // Help leaves the command empty just as a usage error does, so a caller has to take the exit
    // code from the result instead of assuming failure.
    EXPECT_FALSE(parsed.command);
    EXPECT_EQ(parsed.exit_code, kAdminSuccess);
    EXPECT_EQ(err.str(), "");
    EXPECT_NE(out.str().find(GetParam().mentions), std::string::npos) << out.str();
}

INSTANTIATE_TEST_SUITE_P(
    AdminArgs, GivesHelp,
    ::testing::Values(HelpCase{"tool", {"--help"}, "Exit codes: 0 success, 1 a problem found"},
                      HelpCase{"tool_lists_commands", {"-h"}, "repair"},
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

}  // namespace
}  // namespace plebix
