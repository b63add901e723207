// Callers on two nodes of one board at the same moment: two votes and two own choices
// stored together, votes for a topic deleted or replaced while its screen stood open, a
// vote held in memory for a deleted topic, and the last free slot wanted by two callers.

#include "e2e/voting_board.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plebix {
namespace {

// Choices are keystrokes, not stored text: the first \r ends line one and the second leaves line
// two empty, so the export shows Soup with a blank line2. The false is the answer about added
// choices, exported as allow_add 0.
const TypedTopic kLunchTopic{"Lunch", false, {"Soup\r\r", "Salad\r\r"}};

// The search resumes one character after each hit, so overlapping hits count: "aa" occurs twice in
// "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Waiting for the exit, and not just sending Q, means the door has finished its writes before a
// test reads the board's files.
void quit(PtySession& door) {
    answer(door, kMenuPrompt, "Q\r");
    EXPECT_EQ(door.wait_exit(kExitTimeout), 0) << door.describe();
}

TEST(TwoNodes, VotesOnOneTopicAtTheSameMomentBothCount) {
    VotingBoard board;
    PtySession ann = board.start_caller(1, "Ann Able");
    add_topic_by_menu(ann, kLunchTopic);
    // Bob's door starts after the topic is in, so that his index holds it.
    PtySession bob = board.start_caller(2, "Bob Baker");

    // Both screens are open before either vote is sent, so each door has seen the topic with no
    // votes. A door that wrote back its own count would leave a total of 1 instead of 2.
    answer(ann, kMenuPrompt, "1\r");
    answer(bob, kMenuPrompt, "1\r");
    await_prompt(ann, "Your choice :");
    await_prompt(bob, "Your choice :");
    ann.send("1\r");
    bob.send("2\r");
    answer(ann, "See results?", "N");
    answer(bob, "See results?", "N");
    quit(ann);
    quit(bob);

    const AdminRun exported = board.admin({"export", "--format", "csv"});
    // Both rows repeat the topic's total of 2; each choice holds 1 of these votes, hence 50
    // percent.
    EXPECT_EQ(exported.output,
              "number,slot,text,creator,allow_add,total_votes,choice,line1,line2,votes,percent,"
              "opens,closes,closed,closed_by,results,vote_level,add_level,open\n"
              "1,0,Lunch,Ann Able,0,2,1,Soup,,1,50,0,0,0,,always,0,0,1\n"
              "1,0,Lunch,Ann Able,0,2,2,Salad,,1,50,0,0,0,,always,0,0,1\n");
    const AdminRun check = board.admin({"check"});
    EXPECT_EQ(check.exit_code, 0) << check.output;
    EXPECT_EQ(check.output, "No problems found.\n");
    const StoredFiles files = board.files();
    ASSERT_EQ(files.caller_file_size(), 2 * StoredFiles::kCallerRecordSize);
    // A stored vote is the choice's number counted from 1, with 0 for no vote, while records and
    // slots count from 0.
    EXPECT_EQ(files.first_name(0) + " " + std::to_string(files.vote(0, 0)), "Ann 1");
    EXPECT_EQ(files.first_name(1) + " " + std::to_string(files.vote(1, 0)), "Bob 2");
}

constexpr const char* kGoneLine = "This topic was changed or deleted meanwhile; nothing was stored.";

// Who takes the first topic away while a caller's voting screen stands open.
enum class Deleter { admin_tool, sysop_door };

// The ASSERT only returns from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
// the test as well.
void delete_first_topic(const VotingBoard& board, Deleter deleter) {
    if (deleter == Deleter::admin_tool) {
        const AdminRun deleted = board.admin({"delete", "1"});
        ASSERT_EQ(deleted.exit_code, 0) << deleted.output;
        return;
    }
    PtySession sysop = board.start_sysop();
    answer(sysop, kMenuPrompt, "D\r");
    // The 1-1 in the prompt matches only a board with a single topic; with two topics this wait
    // would fail, so such a test has to use the admin tool.
    answer(sysop, "Delete which topic (1-1,?=List) :", "1\r");
    quit(sysop);
}

// The output is compared as well as the exit code, so a remark printed with exit code 0 fails too.
void expect_check_clean(const VotingBoard& board) {
    const AdminRun check = board.admin({"check"});
    EXPECT_EQ(check.exit_code, 0) << check.output;
    EXPECT_EQ(check.output, "No problems found.\n");
}

class TopicDeletedMeanwhile : public ::testing::TestWithParam<Deleter> {};

TEST_P(TopicDeletedMeanwhile, TheVoteIsToldInOneLineAndNotStored) {
    VotingBoard board;
    PtySession ann = board.start_caller(1, "Ann Able");
    add_topic_by_menu(ann, kLunchTopic);
    answer(ann, kMenuPrompt, "1\r");
    await_prompt(ann, "Your choice :");

    // The deletion has to be complete while Ann's prompt is still waiting; only then does her key
    // refer to a topic that is gone.
    ASSERT_NO_FATAL_FAILURE(delete_first_topic(board, GetParam()));

    ann.send("1\r");
    await_text(ann, kGoneLine);
    answer(ann, "See results?", "N");
    quit(ann);
    // Counted in the raw output after the door has ended, since the screen would no longer show a
    // line that was printed and then overwritten.
    EXPECT_EQ(occurrences(ann.raw_output(), "nothing was stored"), 1u) << ann.describe();

    expect_check_clean(board);
    EXPECT_EQ(board.admin({"list"}).output, "No topics in use.\n");
    const StoredFiles files = board.files();
    // Deleting frees the slot without shrinking the file: it keeps its 50 records, and slot 0 must
    // be unused with its counts at zero.
    ASSERT_EQ(files.topic_file_size(), 50 * StoredFiles::kTopicRecordSize);
    EXPECT_EQ(files.in_use(0), 0);
    EXPECT_EQ(files.total_votes(0), 0);
    EXPECT_EQ(files.choice_votes(0, 1), 0);
    EXPECT_EQ(files.first_name(0), "Ann");
    EXPECT_EQ(files.vote(0, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Deleters, TopicDeletedMeanwhile, ::testing::Values(Deleter::admin_tool, Deleter::sysop_door),
                         [](const auto& test) {
                             // The name becomes part of the test's name, where GoogleTest accepts
                             // no spaces or punctuation such as hyphens.
                             return std::string(test.param == Deleter::admin_tool ? "AdminTool" : "SysopDoor");
                         });

TEST(TwoNodes, AVoteForATopicReplacedMeanwhileDoesNotLandInTheNewOne) {
    VotingBoard board;
    PtySession ann = board.start_caller(1, "Ann Able");
    add_topic_by_menu(ann, kLunchTopic);
    answer(ann, kMenuPrompt, "1\r");
    await_prompt(ann, "Your choice :");

    ASSERT_NO_FATAL_FAILURE(delete_first_topic(board, Deleter::admin_tool));
    PtySession sysop = board.start_sysop();
    // Dinner takes the freed slot 0, is again topic 1 and again has two choices. Neither the
    // number, the slot's use nor the choice count tells it from Lunch, and a vote stored by slot
    // alone would count for Fish.
    add_topic_by_menu(sysop, {"Dinner", false, {"Fish\r\r", "Meat\r\r"}});
    quit(sysop);

    ann.send("1\r");
    await_text(ann, kGoneLine);
    answer(ann, "See results?", "N");
    quit(ann);

    EXPECT_EQ(board.admin({"export", "--format", "csv"}).output,
              "number,slot,text,creator,allow_add,total_votes,choice,line1,line2,votes,percent,"
              "opens,closes,closed,closed_by,results,vote_level,add_level,open\n"
              "1,0,Dinner,Sysop ,0,0,1,Fish,,0,0,0,0,0,,always,0,0,1\n"
              "1,0,Dinner,Sysop ,0,0,2,Meat,,0,0,0,0,0,,always,0,0,1\n");
    EXPECT_EQ(board.files().vote(0, 0), 0) << "Ann's vote in slot 0";
    expect_check_clean(board);
}

// Two topics are needed: the vote in slot 0 goes stale, and the one in slot 1 gives the door a
// reason to write Ann's record again.
TEST(TwoNodes, AVoteHeldInMemoryForATopicDeletedMeanwhileIsNotWrittenBack) {
    VotingBoard board;
    PtySession ann = board.start_caller(1, "Ann Able");
    add_topic_by_menu(ann, kLunchTopic);
    add_topic_by_menu(ann, {"Drinks", false, {"Tea\r\r", "Coffee\r\r"}});
    for (const char* topic : {"1\r", "2\r"}) {
        answer(ann, kMenuPrompt, topic);
        answer(ann, "Your choice :", "1\r");
        answer(ann, "See results?", "N");
    }

    ASSERT_NO_FATAL_FAILURE(delete_first_topic(board, Deleter::admin_tool));

    // Ann's door still knows her vote for the deleted topic; her next stored vote writes
    // her record.
    answer(ann, kMenuPrompt, "2\r");
    // This question comes up because Ann has already voted on Drinks, which her door still lists
    // as topic 2 after topic 1 was deleted.
    answer(ann, "Change your vote?", "Y");
    answer(ann, "Your choice :", "2\r");
    answer(ann, "See results?", "N");
    quit(ann);

    const StoredFiles files = board.files();
    // A door writing its remembered record as it stood would put the old 1 back here, and a later
    // topic in slot 0 would find Ann as having voted.
    EXPECT_EQ(files.vote(0, 0), 0) << "Ann's vote in the freed slot 0";
    EXPECT_EQ(files.vote(0, 1), 2) << "Ann's vote in slot 1";
    expect_check_clean(board);
}

// With two choices present, both doors offer the caller's own choice as number 3. Both wait at
// that prompt before either text is sent, so the two additions compete for the same number.
TEST(TwoNodes, OwnChoicesAddedAtTheSameMomentEachKeepTheirCallersText) {
    VotingBoard board;
    PtySession ann = board.start_caller(1, "Ann Able");
    add_topic_by_menu(ann, {"Lunch", true, {"Soup\r\r", "Salad\r\r"}});
    PtySession bob = board.start_caller(2, "Bob Baker");

    answer(ann, kMenuPrompt, "1\r");
    answer(bob, kMenuPrompt, "1\r");
    answer(ann, "Your choice :", "3\r");
    answer(bob, "Your choice :", "3\r");
    await_prompt(ann, "Choice  3:");
    await_prompt(bob, "Choice  3:");
    ann.send("Pizza\r\r");
    bob.send("Pasta\r\r");
    answer(ann, "See results?", "N");
    answer(bob, "See results?", "N");
    quit(ann);
    quit(bob);

    // Each vote is stored for the caller's own text, or told as not stored; never counted
    // for the other caller's text.
    const StoredFiles files = board.files();
    int stored_votes = 0;
    const struct {
        const PtySession& door;
        int record;
        const char* text;
    } callers[] = {{ann, 0, "Pizza"}, {bob, 1, "Pasta"}};
    for (const auto& caller : callers) {
        const int vote = files.vote(caller.record, 0);
        // Being refused is a valid outcome, but the caller must have been told so exactly once.
        if (vote == 0) {
            EXPECT_EQ(occurrences(caller.door.raw_output(), "nothing was stored"), 1u) << caller.text;
            continue;
        }
        ++stored_votes;
        // The number may differ from the 3 that was typed: if Pizza is stored first as 3, Pasta
        // can only be kept as 4. What counts is that the vote's number leads to the caller's own
        // text.
        ASSERT_GE(vote, 3) << caller.text;
        EXPECT_EQ(files.line1(0, vote), caller.text);
        EXPECT_EQ(files.choice_votes(0, vote), 1) << caller.text;
    }
    // Refusing both callers would satisfy the loop above, so at least one has to get through.
    EXPECT_GE(stored_votes, 1);
    EXPECT_EQ(files.total_votes(0), stored_votes);
    // A refused text must leave no choice behind: two stored votes make 4 choices, one makes 3.
    EXPECT_EQ(files.choice_count(0), 2 + stored_votes);
    expect_check_clean(board);
}

constexpr const char* kFullBoardLine = "There is a maximum of 50 voting questions at one time.  Please";

// Types the whole A dialogue of a one-choice topic ahead, without waiting for its prompts.
void type_ahead_topic(PtySession& door, const std::string& text) { door.send("A\r" + text + "\rYNOnly\r\r\rY"); }

// Stops before the final Y, so two callers can both have a complete topic entered while neither is
// stored. The lone \r at the second choice ends the list.
void answer_up_to_adding(PtySession& door, const std::string& text) {
    answer(door, kMenuPrompt, "A\r");
    answer(door, "Topic:", text + "\r");
    answer(door, "Are you sure?", "Y");
    answer(door, "Allow other users to add choices?", "N");
    answer(door, "Choice  1:", "Only\r\r");
    answer(door, "Choice  2:", "\r");
    await_prompt(door, "Add this topic?");
}

TEST(TwoNodes, TheLastFreeSlotGoesToOneOfTwoCallersAddingAtOnce) {
    VotingBoard board;
    PtySession ann = board.start_caller(1, "Ann Able");
    // Keys typed before the door has its terminal in raw mode would be cooked.
    await_prompt(ann, kMenuPrompt);
    for (int i = 1; i <= 49; ++i) type_ahead_topic(ann, "Topic " + std::to_string(i));
    answer(ann, kMenuPrompt, "L\r");
    // Row 49 in the list shows that all the typed-ahead topics are stored, leaving one free slot
    // of 50 before Bob's door starts.
    await_text(ann, "  49     0   Topic 49");
    answer(ann, "Press any key to continue...", " ");

    PtySession bob = board.start_caller(2, "Bob Baker");
    answer_up_to_adding(ann, "Ann's fiftieth");
    answer_up_to_adding(bob, "Bob's fiftieth");
    ann.send("Y");
    bob.send("Y");
    // After Y a door ends in one of two states: the refusal is on screen, or the cursor is back at
    // the menu prompt. Until then the cursor's row shows neither, so the wait cannot end early.
    // find_row gives 0 for text that is not there.
    const auto stored_or_refused = [](const ScreenReader& screen) {
        return screen.find_row(kFullBoardLine) != 0 || screen.row_text(screen.cursor_row()).ends_with(kMenuPrompt);
    };
    ASSERT_TRUE(ann.wait_until(stored_or_refused, kScreenTimeout)) << ann.describe();
    ASSERT_TRUE(bob.wait_until(stored_or_refused, kScreenTimeout)) << bob.describe();
    // Either caller may win, so the roles are taken from the screens. If neither was refused, Bob
    // is taken as refused and the wait for the rest of the message fails.
    const bool ann_refused = ann.screen().find_row(kFullBoardLine) != 0;
    PtySession& refused = ann_refused ? ann : bob;
    PtySession& stored = ann_refused ? bob : ann;
    EXPECT_EQ(stored.screen().find_row(kFullBoardLine), 0) << "both refused";
    await_text(refused, "ask your sysop to delete a old question so you may add one.");
    answer(refused, "Press any key to continue.", " ");
    await_prompt(refused, kMenuPrompt);

    // A full board turns the next A away before asking anything.
    answer(bob, kMenuPrompt, "A\r");
    await_text(bob, kFullBoardLine);
    answer(bob, "Press any key to continue.", " ");
    // Checked on the current screen, because Bob's raw output still holds his earlier pass through
    // the dialogue.
    EXPECT_EQ(bob.screen().find_row("Plebix voting addition"), 0) << bob.describe();
    quit(ann);
    quit(bob);

    const AdminRun list = board.admin({"list"});
    // The winner's topic is number 50 in slot 49, with 0 votes.
    EXPECT_NE(list.output.find("  50   49     0 " + std::string(ann_refused ? "Bob's" : "Ann's") + " fiftieth\n"),
              std::string::npos)
        << list.output;
    EXPECT_EQ(list.output.find(ann_refused ? "Ann's" : "Bob's"), std::string::npos) << list.output;
    expect_check_clean(board);
}

}  // namespace
}  // namespace plebix
