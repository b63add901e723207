/*
 * Tests the main menu at two levels: parsing one typed line into a command code and number, and
 * the voting loop that shows the menu, dispatches commands and repeats until Q. Keys are queued on
 * the scripted device before the call, so each script must also answer the pauses and dialogues it
 * opens and end with Q. The results are read from the bytes sent down the line, often as a
 * complete transcript. Topic numbers in the menu count the topics in use, not the slots of the
 * file.
 */
#include "app/main_menu.hpp"

#include <gtest/gtest.h>

#include "app/prompts.hpp"
#include "store/store_fixture.hpp"
#include "support/case_name.hpp"
#include "support/door_harness.hpp"

namespace plebix {
namespace {

using testing::DoorHarness;
using testing::ScratchDirectory;

// Colour sequences: 32 is green, 1;37 bright white, and 40 a black background.
const std::string kGreen = "\x1B[0;32m\x1B[40m";
const std::string kWhite = "\x1B[1;37m\x1B[40m";
// Ends in white, so the echo of the typed command follows it directly in the expected transcripts.
const std::string kPrompt = kGreen + "\n\r                            Menu Command : " + kWhite;

// One typed line and its parsed form. The code is the command character as typed, case included,
// or 13 for an empty line.
struct CommandCase {
    const char* typed;
    std::int16_t code;
    std::optional<std::int16_t> number;  // none when the line carries none
};

class ReadMenuCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ReadMenuCommandTest, ReturnsTheCodeAndSetsTheNumber) {
    DoorHarness door;
    door.device.type(GetParam().typed);
    const MenuCommand command = read_menu_command(door.context);
    EXPECT_EQ(command.code, GetParam().code);
    EXPECT_EQ(command.number, GetParam().number);
}

// A line starting with a digit gets the code '!', as if the bang had been typed. Characters that
// are no digits are skipped within the number, so 1x2 gives 12, while a minus sign counts, so a-3
// gives -3. A command without digits has the number 0, and just the empty line has none.
INSTANTIATE_TEST_SUITE_P(Lines, ReadMenuCommandTest,
                         ::testing::Values(CommandCase{"3\r", '!', 3}, CommandCase{"03\r", '!', 3},
                                           CommandCase{"1x2\r", '!', 12}, CommandCase{"!2\r", '!', 2},
                                           CommandCase{"!\r", '!', 0}, CommandCase{"\r", 13, std::nullopt},
                                           CommandCase{"r2\r", 'r', 2}, CommandCase{"R\r", 'R', 0},
                                           CommandCase{"q\r", 'q', 0}, CommandCase{"d5x\r", 'd', 5},
                                           CommandCase{"a-3\r", 'a', -3}, CommandCase{"#\r", '#', 0},
                                           // A fourth character cannot be typed.
                                           CommandCase{"9999\r", '!', 999}, CommandCase{"Lxyz\r", 'L', 0}));

// Supplies a sysop menu file and a harness for the loop tests. Tests that need topics write
// VOTES.DAT themselves before starting the loop.
class VotingModeTest : public ::testing::Test {
protected:
    VotingModeTest() { scratch.write("SYSOP.MNU", "[sysop menu]"); }

    ScratchDirectory scratch;
    DoorHarness door;
};

TEST_F(VotingModeTest, QuitLeavesWithExitCodeZeroAndAClearedScreen) {
    door.device.type("q\r");
    EXPECT_EQ(run_voting_mode(door.context), 0);
    EXPECT_EQ(door.line.take(), "\x1B[2J\x1B[H[sysop menu]" + kPrompt + "q\n\r");
    // The local console must be cleared as well as the caller's screen.
    EXPECT_EQ(door.runtime.console.row_text(1), std::string(80, ' '));
}

TEST_F(VotingModeTest, HashGivesTheHintAndWaitsForAKey) {
    // The space answers the pause after the hint. The x that follows is an unknown command, which
    // shows that the pause took exactly one key.
    door.device.type("#\r x\rQ\r");
    EXPECT_EQ(run_voting_mode(door.context), 0);
    const std::string menu = "\x1B[2J\x1B[H[sysop menu]" + kPrompt;
    EXPECT_EQ(door.line.take(),
              menu + "#\n\r\n\rEnter the number of the topic to vote on.\n\rPress any key to continue..." + menu +
                  "x\n\r" + menu + "Q\n\r");
}

// No VOTES.DAT is written here, so there are no topics and 7 is out of range.
TEST_F(VotingModeTest, NumberWithNoSuchTopicIsInvalid) {
    door.device.type("7\r\x1BQ\r");  // Escape is a key like any other at the pause
    run_voting_mode(door.context);
    const std::string menu = "\x1B[2J\x1B[H[sysop menu]" + kPrompt;
    EXPECT_EQ(door.line.take(), menu + "7\n\r\n\rInvalid number.  Press any key to continue..." + menu + "Q\n\r");
}

// Slots 4 and 9 hold topics, so the valid numbers are 1 and 2, and 2 leads to slot 9.
TEST_F(VotingModeTest, NumbersAreValidUpToTheTopicsInUse) {
    std::vector<TopicRecord> records(kMaxTopics);
    records[4] = testing::topic("First", {{"Yes", 0}});
    records[9] = testing::topic("Second", {{"No", 0}});
    scratch.write("VOTES.DAT", testing::topic_bytes(records));
    // The keys 0, Enter and n get through topic 2's dialogue; the space after 3 answers the pause
    // of the invalid number.
    door.device.type("2\r0\rn3\r Q\r");
    run_voting_mode(door.context);
    const std::string sent = door.line.take();
    EXPECT_NE(sent.find("Second"), std::string::npos);  // topic 2's voting screen
    const std::string invalid = "\n\rInvalid number.  Press any key to continue...";
    EXPECT_NE(sent.find("3\n\r" + invalid), std::string::npos);
    // Both searches agree only if the message occurs once.
    EXPECT_EQ(sent.find(invalid), sent.rfind(invalid));  // for 3 alone
    ASSERT_EQ(door.context.active_idx.size(), 2U);
    EXPECT_EQ(door.context.active_idx[1].slot, 9);
}

// The keys hold a command and the answers to its dialogue, without the final Enter, which the test
// adds.
struct DispatchCase {
    const char* name;
    const char* keys;
    bool local_mode;
    const char* shown;  // nullptr: the command does nothing but redraw the menu
};

// Takes the parameter interface alone, because TestWithParam would bring in a second Test base
// beside the fixture's.
class MenuDispatchTest : public VotingModeTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(MenuDispatchTest, CommandOpensItsDialogue) {
    const DispatchCase& c = GetParam();
    std::vector<TopicRecord> records(kMaxTopics);
    records[0] = testing::topic("Pizza or pasta?", {{"Pizza", 1}, {"Pasta", 0}});
    records[3] = testing::topic("Cats or dogs?", {{"Cats", 0}, {"Dogs", 2}});
    scratch.write("VOTES.DAT", testing::topic_bytes(records));
    // Gives remote callers the same menu text as the sysop, so one expected transcript fits either
    // mode.
    scratch.write("USER.MNU", "[sysop menu]");
    door.runtime.info.local_mode = c.local_mode;
    // The added Enter completes a bare command such as d. After a finished dialogue it is an empty
    // line, which merely redraws the menu before Q ends the loop.
    door.device.type(std::string(c.keys) + "\rQ\r");
    EXPECT_EQ(run_voting_mode(door.context), 0);
    const std::string sent = door.line.take();
    if (c.shown != nullptr) {
        EXPECT_NE(sent.find(c.shown), std::string::npos) << sent;
    } else {
        // For a command that must do nothing, the whole transcript is compared, so any extra
        // prompt or message fails the test.
        const std::string menu = "\x1B[2J\x1B[H[sysop menu]" + kPrompt;
        EXPECT_EQ(sent, menu + c.keys + "\n\r" + menu + "Q\n\r");
    }
}

// Topics sit in slots 0 and 3, so number 2 opens Cats or dogs and !1 opens Pizza or pasta. Delete
// appears twice because it opens its prompt in local mode and does nothing for a remote caller.
// The v case answers both topics in turn before the closing message appears.
INSTANTIATE_TEST_SUITE_P(Commands, MenuDispatchTest,
                         ::testing::Values(DispatchCase{"list", "l\r ", true, "Cats or dogs?"},
                                           DispatchCase{"results_at_once", "r2\r \r", true, "Dogs"},
                                           DispatchCase{"results_prompt", "R\r\r", true, "Results of which topic ("},
                                           DispatchCase{"delete_local", "d\r\r", true, "Delete which topic ("},
                                           DispatchCase{"delete_remote_does_nothing", "d", false, nullptr},
                                           DispatchCase{"add", "a\rTopic\rn", true, "Plebix voting addition"},
                                           DispatchCase{"vote_by_number", "2\r0\rn", true, "Cats or dogs?"},
                                           DispatchCase{"vote_by_bang", "!1\r0\rn", true, "Pizza or pasta?"},
                                           DispatchCase{"vote_unvoted", "v\r0\rn0\rn ", true,
                                                        "No more questions left."}),
                         testing::CaseName());

// Neither an empty line nor an unknown letter gives a message or a pause, so no extra key is
// queued between them.
TEST_F(VotingModeTest, EmptyLineAndUnknownCommandsRedrawTheMenu) {
    door.device.type("\rz\rQ\r");
    run_voting_mode(door.context);
    const std::string menu = "\x1B[2J\x1B[H[sysop menu]" + kPrompt;
    EXPECT_EQ(door.line.take(), menu + "\n\r" + menu + "z\n\r" + menu + "Q\n\r");
}

TEST_F(VotingModeTest, RemoteCallerGetsTheUserMenu) {
    scratch.write("USER.MNU", "[user menu]");
    door.runtime.info.local_mode = false;
    door.device.type("q\r");
    run_voting_mode(door.context);
    // 18 bytes cover the 7 of the clear sequence and the 11 of the menu text.
    EXPECT_EQ(door.line.take().substr(0, 18), "\x1B[2J\x1B[H[user menu]");
}

TEST_F(VotingModeTest, MissingMenuFileGetsTheNotFoundLineAndTheMenuStillWorks) {
    // Undoes the file written by the fixture's constructor.
    std::filesystem::remove(scratch.path() / "SYSOP.MNU");
    door.device.type("q\r");
    EXPECT_EQ(run_voting_mode(door.context), 0);
    EXPECT_EQ(door.line.take(),
              "\x1B[2J\x1B[HFile:  SYSOP.MNU was not found.  Please inform Sysop.\n\r" + kPrompt + "q\n\r");
}

}  // namespace
}  // namespace plebix
