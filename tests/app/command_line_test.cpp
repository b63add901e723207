/*
 * Checks how the door's arguments become a node, a drop file type, a path and a mode. Fewer than
 * four arguments give no command line at all, and a fifth is ignored. Bad numbers are not refused:
 * they are read as far as they go and then replaced by zero where they do not fit.
 */
#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace plebix {
namespace {

// The vector keeps the argument array alive for the length of the call.
std::optional<CommandLine> parse(std::vector<const char*> arguments) { return parse_command_line(arguments); }

TEST(CommandLine, FewerThanFourArgumentsAreNoCommandLine) {
    EXPECT_FALSE(parse({}));
    EXPECT_FALSE(parse({"1", "0", "/bbs"}));
    EXPECT_TRUE(parse({"1", "0", "/bbs", "/P"}));
    EXPECT_TRUE(parse({"1", "0", "/bbs", "/P", "extra"}));
}

struct NumberCase {
    const char* node;
    const char* type;
    std::int16_t expected_node;
    std::int16_t expected_type;
};

class CommandLineNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(CommandLineNumbers, OutOfRangeValuesReadAsZero) {
    const auto line = parse({GetParam().node, GetParam().type, "/bbs/node1", "/P"});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->node, GetParam().expected_node);
    EXPECT_EQ(line->dropfile_type, GetParam().expected_type);
    EXPECT_EQ(line->dropfile_path, "/bbs/node1");
}

// Reading skips leading spaces and stops at the first other character, so " 12x" is 12 and "abc"
// is 0. Node 70000 keeps its low 16 bits: 70000 - 65536 = 4464. Types 11 and 31 become 0, while 10
// and 32 stay.
INSTANTIATE_TEST_SUITE_P(Values, CommandLineNumbers,
                         ::testing::Values(NumberCase{"3", "1", 3, 1}, NumberCase{"-1", "abc", 0, 0},
                                           NumberCase{" 12x", "11", 12, 0}, NumberCase{"0", "-1", 0, 0},
                                           NumberCase{"x", "5", 0, 5}, NumberCase{"+7", "10", 7, 10},
                                           NumberCase{"70000", "2", 4464, 2},
                                           NumberCase{"1", "32", 1, 32}, NumberCase{"1", "31", 1, 0}));

struct ModeCase {
    const char* argument;
    bool status;
};

class CommandLineModes : public ::testing::TestWithParam<ModeCase> {};

// Only the second character counts, in either case: "xsy" is status mode, but "S" alone has no
// second character and is not.
TEST_P(CommandLineModes, SecondCharacterSChoosesStatusMode) {
    EXPECT_EQ(parse({"1", "0", ".", GetParam().argument})->status_mode, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineModes,
                         ::testing::Values(ModeCase{"/S", true}, ModeCase{"/s", true}, ModeCase{"-S", true},
                                           ModeCase{"xsy", true}, ModeCase{"/P", false}, ModeCase{"/X", false},
                                           ModeCase{"S", false}, ModeCase{"", false}));

}  // namespace
}  // namespace plebix
