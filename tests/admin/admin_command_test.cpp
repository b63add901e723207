#include "admin/admin_command.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/case_name.hpp"

namespace plebix {
namespace {

using Kind = AdminCommand::Kind;

struct ParseCase {
    const char* name;
    std::vector<std::string> args;
    AdminCommand command;
};

class ParsesCommand : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsesCommand, ToItsKind) {
    std::ostringstream out, err;
    const ParsedAdminArgs parsed = parse_admin_args(GetParam().args, out, err);
    ASSERT_TRUE(parsed.command) << err.str();
    EXPECT_EQ(*parsed.command, GetParam().command);
    EXPECT_EQ(out.str() + err.str(), "");
}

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
                      ParseCase{"delete_zero", {"delete", "0"}, {Kind::remove, 0}}),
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
    EXPECT_NE(err.str().find("--help"), std::string::npos) << err.str();
}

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
                                           UsageCase{"two_commands", {"check", "list"}}),
                         testing::CaseName{});

struct HelpCase {
    const char* name;
    std::vector<std::string> args;
    std::string mentions;
};

class GivesHelp : public ::testing::TestWithParam<HelpCase> {};

TEST_P(GivesHelp, OnStandardOutputWithExitCodeZero) {
    std::ostringstream out, err;
    const ParsedAdminArgs parsed = parse_admin_args(GetParam().args, out, err);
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
                      // Help wins over the missing N.
                      HelpCase{"delete", {"delete", "--help"}, "the topic's number as callers see it"}),
    testing::CaseName{});

}  // namespace
}  // namespace plebix
