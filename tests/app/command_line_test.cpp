/*
 * Checks how parse_command_line turns the door's arguments into a node, a drop file type, a path
 * and a mode. A reading carries either the parsed line or the reason there is none. The tables
 * separate values that are quietly converted from those that refuse the whole line.
 */
#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace plebix {
namespace {

// Drops the reason and keeps the optional line, for tests that ask only whether and how the
// arguments parse.
std::optional<CommandLine> parse(std::vector<const char*> arguments) { return parse_command_line(arguments).line; }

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

// The node and the type follow different rules: a type outside the known ones becomes 0, while an
// oversized node is cut to 16 bits.
TEST_P(CommandLineNumbers, OutOfRangeValuesReadAsZero) {
    const auto line = parse({GetParam().node, GetParam().type, "/bbs/node1", "/P"});
    ASSERT_TRUE(line);
    EXPECT_EQ(line->node, GetParam().expected_node);
    EXPECT_EQ(line->dropfile_type, GetParam().expected_type);
    EXPECT_EQ(line->dropfile_path, "/bbs/node1");
}

// Number parsing skips leading blanks and stops at the first character that is no digit, so " 12x"
// gives 12. The node 70000 wraps to 70000 - 65536 = 4464. Types 11, 31 and -1 read as 0, while 10
// and 32 are kept.
INSTANTIATE_TEST_SUITE_P(Values, CommandLineNumbers,
                         ::testing::Values(NumberCase{"3", "1", 3, 1}, NumberCase{"4", "abc", 4, 0},
                                           NumberCase{" 12x", "11", 12, 0}, NumberCase{"0", "-1", 0, 0},
                                           NumberCase{"2", "5", 2, 5}, NumberCase{"+7", "10", 7, 10},
                                           NumberCase{"70000", "2", 4464, 2}, NumberCase{"1", "32", 1, 32},
                                           NumberCase{"1", "31", 1, 0}));

struct ModeCase {
    const char* argument;
    bool status;
};

class CommandLineModes : public ::testing::TestWithParam<ModeCase> {};

// The first character is not looked at, nor is anything after the second, so "xsy" chooses status
// mode as "/S" does.
TEST_P(CommandLineModes, SecondCharacterSChoosesStatusMode) {
    EXPECT_EQ(parse({"1", "0", ".", GetParam().argument})->status_mode, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineModes,
                         ::testing::Values(ModeCase{"/S", true}, ModeCase{"/s", true}, ModeCase{"-S", true},
                                           ModeCase{"xsy", true}, ModeCase{"/P", false}, ModeCase{"-p", false}));

// A BBS entry gone wrong is the usage screen, not a run on a guessed node or mode.
TEST(CommandLine, AWrongNodeOrProgramIsNoCommandLineAndSaysWhy) {
    struct Case {
        std::vector<const char*> arguments;
        const char* why;
    };
    // A node of -1 refuses the line, although a type of -1 merely reads as 0. A lone "S" fails
    // because the letter counts only in second place.
    const Case cases[] = {
        {{"1", "0", "/bbs"}, "fewer than four arguments"},
        {{"x", "1", ".", "/P"}, "the node \"x\" is not a number of 0 or more"},
        {{"-1", "1", ".", "/P"}, "the node \"-1\" is not a number of 0 or more"},
        {{"", "1", ".", "/P"}, "the node \"\" is not a number of 0 or more"},
        {{"1", "1", ".", "/X"}, "the program \"/X\" is neither /P nor /S"},
        {{"1", "1", ".", "S"}, "the program \"S\" is neither /P nor /S"},
        {{"1", "1", ".", ""}, "the program \"\" is neither /P nor /S"},
    };
    for (const Case& c : cases) {
        const CommandLineReading reading = parse_command_line(c.arguments);
        EXPECT_FALSE(reading.line) << c.why;
        EXPECT_EQ(reading.why, c.why);
    }
}

}  // namespace
}  // namespace plebix
