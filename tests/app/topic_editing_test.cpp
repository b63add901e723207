/*
 * Checks adding and deleting topics by typing a whole dialogue into the door and comparing the
 * screen, the files and the index in memory. The fixtures keep a copy of the file contents; a test
 * changes the copy to what it expects and compares the complete file, so a stray write to another
 * slot fails as well. Some tests let another node change the file during the dialogue, or limit
 * how far a file may be written, to show that nothing is half stored and the index matches the
 * file afterwards.
 */
#include "app/topic_editing.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/topic_list.hpp"
#include "store/file_status.hpp"
#include "store/store_fixture.hpp"
#include "store/write_limit.hpp"
#include "support/case_name.hpp"
#include "support/colors.hpp"
#include "support/door_harness.hpp"
#include "util/string_helpers.hpp"

namespace plebix {
namespace {

using testing::color;
using testing::CountingHooks;
using testing::DoorHarness;
using testing::ScratchDirectory;
using testing::topic;
using testing::topic_bytes;
using testing::user;
using testing::user_bytes;

const std::string kGreen = color(PcColor::green);
const std::string kLightGreen = color(PcColor::light_green);
const std::string kWhite = color(PcColor::white);

const std::string kLimitLines =
    "\n\r\n\rThere is a maximum of 50 voting questions at one time.  Please\n\r"
    "ask your sysop to delete a old question so you may add one.\n\r\n\r";

std::string unstored_line(const std::string& why) {
    return kWhite + "\n\r" + why + "; nothing was stored.\n\r" + kGreen + "Press any key to continue...";
}

// The caller's line whose keys arrive only after another node has made its change: the
// door reads them once the scripted local keys have run out.
class LineAfterChange final : public RemoteLink {
public:
    // Keeps a reference to the capture, which therefore has to outlive this object. Output goes on
    // into the same capture, so take() still returns the whole dialogue in order.
    LineAfterChange(testing::CapturingLine& capture, std::string keys, std::function<void()> change)
        : capture_(capture), keys_(std::move(keys)), change_(std::move(change)) {}

    void send(std::uint8_t byte) override { capture_.send(byte); }
    bool byte_waiting() override {
        // exchange empties change_ before the old function is called, so the change runs on the
        // first poll and not on later ones, even if it led to another poll itself. It comes before
        // the answer about waiting keys, so no key is read ahead of it.
        if (change_) std::exchange(change_, nullptr)();
        return !keys_.empty();
    }
    std::uint8_t receive() override {
        // front() needs a key to be there, so receive may be called only after byte_waiting has
        // returned true.
        const auto key = static_cast<std::uint8_t>(keys_.front());
        keys_.erase(0, 1);
        return key;
    }

private:
    testing::CapturingLine& capture_;
    std::string keys_;
    std::function<void()> change_;
};

TEST(BlankTopicRecord, IsAFreeRecordOfNothingButZeroBytes) {
    const TopicImage image = encode_topic(blank_topic_record());
    EXPECT_EQ(std::string(image.begin(), image.end()), testing::free_topic_file(1));
    EXPECT_EQ(blank_topic_record().in_use, 0);
}

// ---- add_topic ----

std::string opening(const std::string& topic_echo, const char* allow_answer) {
    // topic_echo is what the editor shows, which can be shorter than what was typed. The answer to
    // the first question is fixed at Yes, as the dialogue goes no further otherwise.
    return "\x1B[2J\x1B[H" + kWhite + "Plebix voting addition\n\r\n\r" + kGreen + "Topic: " + kWhite + topic_echo +
           "\n\r" + kGreen + "\n\rAre you sure? " + kWhite + "Yes\n\r" + kGreen +
           "\n\rAllow other users to add choices? " + kWhite + allow_answer + "\n\r" + kGreen +
           "\n\rNow enter the choices.  You have up to two lines for each\n\r"
           "choice.  Press [Enter] on a blank first choice line to end.\n\r\n\r";
}

std::string choice_prompt(int number) {
    const std::string padded = pad_number(static_cast<std::int16_t>(number), 2);
    return kGreen + "Choice " + kLightGreen + padded + kGreen + ": " + kWhite;
}

// The echo of one choice as typed, both lines.
std::string choice_echo(int number, const std::string& line1, const std::string& line2) {
    // The nine spaces stand under the nine characters of "Choice" and its padded number, so the
    // colons line up.
    return choice_prompt(number) + line1 + "\n\r" + kGreen + "         : " + kWhite + line2 + "\n\r";
}

std::string add_question(bool yes) {
    // Working belongs to the yes answer because it is sent before the write is tried; it also
    // appears when storing then fails.
    return kGreen + "\n\rAdd this topic? " + kWhite +
           (yes ? "Yes\n\r" + kWhite + "\n\rWorking..." : std::string("No\n\r"));
}

class AddTopicTest : public ::testing::Test {
protected:
    AddTopicTest() {
        // Slots 0, 1 and 3 are in use and slot 2 is free between them, so the index starts with
        // three entries and a new topic belongs in slot 2. The slots from 4 on are free too, so
        // taking the wrong one shows up in the file.
        board[0] = topic("Lunch", {{"Soup", 2}, {"Salad", 1}});
        board[1] = topic("Parking", {{"North", 0}});
        // A deleted topic keeps its texts until a new one is written over it.
        board[2] = topic("Old question", {{"Old choice", 4}});
        board[2].in_use = 0;
        board[3] = topic("Music", {{"Jazz", 1}});
        scratch.write("VOTES.DAT", topic_bytes(board));
        door.context.current_user = user("Ann", "Lee", {{0, 1}});
        door.context.active_idx = door.context.store.build_active_idx();
    }

    std::string votes_file() const { return scratch.read("VOTES.DAT"); }

    ScratchDirectory scratch;
    DoorHarness door;
    std::vector<TopicRecord> board = std::vector<TopicRecord>(kMaxTopics);
};

TEST_F(AddTopicTest, ThreeChoicesGoIntoTheLowestFreeSlotAndTheIndexFollows) {
    // The y and n answers are single keys without Enter, while the texts end with \r. A choice
    // takes two lines, so Cats needs an empty second line; the last \r is the blank first line
    // that ends the list.
    door.device.type(
        "Best pet?\ryn"
        "Cats\r\r"
        "Dogs\rbig ones\r"
        "Fish\r\r"
        "\r"
        "Y");
    add_topic(door.context);

    EXPECT_EQ(door.line.take(), opening("Best pet?", "No") + choice_echo(1, "Cats", "") +
                                    choice_echo(2, "Dogs", "big ones") + choice_echo(3, "Fish", "") + choice_prompt(4) +
                                    "\n\r" + add_question(true));
    // Replaces the whole record: the four votes and the old text of the deleted topic must not
    // survive in the slot.
    board[2] = topic("Best pet?", {{"Cats", 0}, {"Dogs", 0}, {"Fish", 0}}, "Ann Lee");
    board[2].choices[1].line2 = "big ones";
    EXPECT_EQ(votes_file(), topic_bytes(board));
    ASSERT_EQ(door.context.active_idx.size(), 4U);
    // The index is in slot order, so the new topic stands between slots 1 and 3 and not at the
    // end.
    EXPECT_EQ(door.context.active_idx[2], (ActiveIdxEntry{2, 0, "Best pet?"}));
}

TEST_F(AddTopicTest, TwentyFiveChoicesEndTheLoopWithoutAskingForA26th) {
    std::string keys = "Colours\ryy";
    std::string echo = opening("Colours", "Yes");
    TopicRecord expected = topic("Colours", {}, "Ann Lee", true);
    for (int number = 1; number <= kMaxChoices; ++number) {
        const std::string line1 = "Colour " + std::to_string(number);
        const std::string line2 = number % 2 == 0 ? "shade " + std::to_string(number) : "";
        keys += line1 + "\r" + line2 + "\r";
        echo += choice_echo(number, line1, line2);
        expected.choices[number - 1].line1 = line1;
        expected.choices[number - 1].line2 = line2;
    }
    // No blank line is typed after choice 25. If a 26th were asked for, this y would become its
    // text and the question about adding the topic would not get its answer.
    door.device.type(keys + "y");
    add_topic(door.context);

    EXPECT_EQ(door.line.take(), echo + add_question(true));
    // topic() was given no choices, so the count has to be set here to match the texts filled in
    // above.
    expected.choice_count = kMaxChoices;
    board[2] = expected;
    EXPECT_EQ(votes_file(), topic_bytes(board));
}

TEST_F(AddTopicTest, AnEmptyFirstChoiceLineAtOnceStoresATopicWithNoChoices) {
    door.device.type("Anything?\ryn\ry");
    add_topic(door.context);

    EXPECT_EQ(door.line.take(), opening("Anything?", "No") + choice_prompt(1) + "\n\r" + add_question(true));
    board[2] = topic("Anything?", {}, "Ann Lee");
    EXPECT_EQ(votes_file(), topic_bytes(board));
    EXPECT_EQ(door.context.active_idx.size(), 4U);
}

// The editor takes 65 characters for the topic and 60 for a choice line; Escape and the
// control bytes type nothing (neither echoed nor counted), so a typed escape sequence
// never reaches another caller's screen.
TEST_F(AddTopicTest, TypedTextsAreCutAtTheirLimitsAndStoredWithoutControlBytes) {
    const std::string typed_topic = "\x1B[5mVote\x1B[0m" + std::string(60, 'x');
    // The literal is split because a hex escape takes in as many hex digits as follow: \x07
    // directly before Bell would swallow the B and the e.
    const std::string typed_line1 =
        "\x07"
        "Bell" +
        std::string(70, 'c');
    const std::string typed_line2(70, 'd');
    door.device.type(typed_topic + "\ryn" + typed_line1 + "\r" + typed_line2 + "\r\ry");
    add_topic(door.context);

    // Without its two Escape bytes the typed topic begins with 10 visible characters, so 55 of the
    // 60 x fit into 65. In the choice line the control byte is not counted, which leaves room for
    // 56 c after Bell within the limit of 60.
    EXPECT_EQ(door.line.take(), opening("[5mVote[0m" + std::string(55, 'x'), "No") +
                                    choice_echo(1, "Bell" + std::string(56, 'c'), typed_line2.substr(0, 60)) +
                                    choice_prompt(2) + "\n\r" + add_question(true));
    board[2] = topic("[5mVote[0m" + std::string(55, 'x'), {{"Bell" + std::string(56, 'c'), 0}}, "Ann Lee");
    board[2].choices[0].line2 = std::string(60, 'd');
    EXPECT_EQ(votes_file(), topic_bytes(board));
}

struct CreatorCase {
    const char* name;
    std::string first;
    std::string last;
    std::string creator;
};

class CreatorNameTest : public AddTopicTest, public ::testing::WithParamInterface<CreatorCase> {};

TEST_P(CreatorNameTest, IsFirstSpaceLastCutTo34Characters) {
    door.context.current_user = user(GetParam().first, GetParam().last);
    door.device.type("T\ryn\ry");
    add_topic(door.context);
    const std::optional<TopicRecord> stored = door.context.store.read_topic(2);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->creator, GetParam().creator);
}

// The limit applies to the joined name: 30 + 1 + 3 = 34, so three letters of the long last name
// remain. An empty last name still leaves the space behind the first, and control bytes are
// dropped.
INSTANTIATE_TEST_SUITE_P(Names, CreatorNameTest,
                         ::testing::Values(CreatorCase{"both_names", "Ann", "Lee", "Ann Lee"},
                                           CreatorCase{"no_last_name", "Sysop", "", "Sysop "},
                                           CreatorCase{"long_names", std::string(30, 'F'), std::string(10, 'L'),
                                                       std::string(30, 'F') + " LLL"},
                                           CreatorCase{"control_bytes",
                                                       "A\x1B"
                                                       "nn",
                                                       "L\x7F"
                                                       "ee",
                                                       "Ann Lee"}),
                         testing::CaseName());

struct DeclineCase {
    const char* name;
    const char* keys;
    std::string screen;
};

class DeclinedTopicTest : public AddTopicTest, public ::testing::WithParamInterface<DeclineCase> {};

TEST_P(DeclinedTopicTest, StoresNothing) {
    const std::vector<ActiveIdxEntry> index = door.context.active_idx;
    door.device.type(GetParam().keys);
    add_topic(door.context);
    EXPECT_EQ(door.line.take(), GetParam().screen);
    EXPECT_EQ(votes_file(), topic_bytes(board));
    EXPECT_EQ(door.context.active_idx, index);
}

const std::string kTopicAsked =
    "\x1B[2J\x1B[H" + kWhite + "Plebix voting addition\n\r\n\r" + kGreen + "Topic: " + kWhite + "T\n\r";

// A key such as x counts as No at the first question and is echoed as No. In the last case a
// complete topic has been entered, and declining still leaves file and index as they were.
INSTANTIATE_TEST_SUITE_P(Answers, DeclinedTopicTest,
                         ::testing::Values(DeclineCase{"n_to_are_you_sure", "T\rn",
                                                       kTopicAsked + kGreen + "\n\rAre you sure? " + kWhite + "No\n\r"},
                                           DeclineCase{"other_key_to_are_you_sure", "T\rx",
                                                       kTopicAsked + kGreen + "\n\rAre you sure? " + kWhite + "No\n\r"},
                                           DeclineCase{"n_to_add_this_topic", "T\ryyA\r\r\rN",
                                                       opening("T", "Yes") + choice_echo(1, "A", "") +
                                                           choice_prompt(2) + "\n\r" + add_question(false)}),
                         testing::CaseName());

struct FullBoardCase {
    const char* name;
    int records;  // all in use; -1: no VOTES.DAT
};

class FullBoardTest : public ::testing::TestWithParam<FullBoardCase> {};

// Full means that no record in the file is free: with three records, all in use, the file is not
// extended to 50, and without a file no topic can be added either. For that last case the expected
// content stays the empty string.
TEST_P(FullBoardTest, GetsTheLimitMessageAndIsAskedNothing) {
    ScratchDirectory scratch;
    std::string file;
    if (GetParam().records >= 0) {
        const auto records = static_cast<std::size_t>(GetParam().records);
        file = topic_bytes(std::vector<TopicRecord>(records, topic("T", {})));
        scratch.write("VOTES.DAT", file);
    }
    DoorHarness door;
    door.device.type("x");
    add_topic(door.context);
    EXPECT_EQ(door.line.take(), kWhite + kLimitLines + kGreen + "Press any key to continue.");
    EXPECT_EQ(scratch.read("VOTES.DAT"), file);
}

INSTANTIATE_TEST_SUITE_P(Files, FullBoardTest,
                         ::testing::Values(FullBoardCase{"fifty_in_use", kMaxTopics},
                                           FullBoardCase{"fewer_records_all_in_use", 3},
                                           FullBoardCase{"no_topic_file", -1}),
                         testing::CaseName());

TEST_F(AddTopicTest, LastSlotTakenByAnotherNodeMeanwhileGetsTheLimitMessage) {
    // Leaves slot 49 as the one free slot. The index from the fixture is not rebuilt here and
    // still has three entries, so the 50 found at the end come from a rebuild inside add_topic.
    for (int slot = 0; slot < kMaxTopics - 1; ++slot) {
        board[slot] = topic("Topic " + std::to_string(slot), {});
    }
    scratch.write("VOTES.DAT", topic_bytes(board));
    const TopicRecord theirs = topic("Theirs", {{"Mine", 0}}, "Bo Yu");
    CountingHooks other_hooks;
    VoteStore other_node(scratch.path(), other_hooks);
    // The local keys end at the question about adding the topic, so the other node takes slot 49
    // just before y is read; k then answers the pause. ASSERT_EQ returns from the function it
    // stands in, which works here because the lambda returns nothing.
    LineAfterChange line(door.line, "yk", [&] { ASSERT_EQ(other_node.store_new_topic(theirs).slot, 49); });
    door.runtime.out.attach_line(&line);
    door.runtime.in.attach_line(&line);
    door.device.type("Mine?\ryn\r");
    add_topic(door.context);

    // The slot that was free at the start is not reserved, so the board is found full only when
    // storing. Unlike the early refusal, the limit text follows Working without new colour codes,
    // and the pause stays white.
    EXPECT_EQ(door.line.take(), opening("Mine?", "No") + choice_prompt(1) + "\n\r" + add_question(true) + kLimitLines +
                                    "Press any key to continue.");
    board[49] = theirs;
    EXPECT_EQ(votes_file(), topic_bytes(board));
    ASSERT_EQ(door.context.active_idx.size(), 50U);
    EXPECT_EQ(door.context.active_idx[49].topic_text, "Theirs");
}

TEST_F(AddTopicTest, AFailedWriteIsReportedAndNothingIsStored) {
    const std::string expected = opening("T", "No") + choice_prompt(1) + "\n\r" + add_question(true) +
                                 unstored_line(FileStatus("VOTES.DAT", "written", EFBIG).message());
    // Slot 2 begins at the limit, so its write is refused whole; the journal, made before,
    // takes the change's record below it.
    testing::make_journal(scratch.path());
    // The checks are joined into one result that the lambda returns, so EXPECT_TRUE covers screen,
    // file and index together. The index keeps its three entries because no topic was added.
    EXPECT_TRUE(testing::with_write_limit(2 * kTopicRecordSize, [&] {
        door.device.type("T\ryn\ryk");
        add_topic(door.context);
        return door.line.take() == expected && votes_file() == topic_bytes(board) &&
               door.context.active_idx.size() == 3;
    }));
}

// ---- delete_topic ----

std::string delete_prompt(int count) {
    return kGreen + "\n\rDelete which topic (" + kWhite + "1" + kGreen + "-" + kWhite + std::to_string(count) + kGreen +
           "," + kWhite + "?" + kGreen + "=List) : ";
}

const std::string kWorking = kWhite + "\n\rWorking...";

class DeleteTopicTest : public ::testing::Test {
protected:
    DeleteTopicTest() {
        // The counts agree with the callers below: choice 1 of Lunch has two votes, from the first
        // two callers, and choice 2 has one, from the third. Slots 1, 4 and 7 are offered as
        // numbers 1, 2 and 3, so confusing number and slot is noticed.
        board[1] = topic("Lunch", {{"Soup", 2}, {"Salad", 1}}, "Ann Lee");
        board[4] = topic("Parking", {{"North", 1}, {"South", 1}}, "Bo Yu");
        board[7] = topic("Music", {{"Jazz", 1}, {"Rock", 0}, {"Folk", 1}}, "Cy Dee");
        scratch.write("VOTES.DAT", topic_bytes(board));
        callers = {user("Sysop", "", {{1, 1}, {4, 2}, {7, 1}}), user("Bo", "Yu", {{1, 1}, {4, 1}}),
                   user("Cy", "Dee", {{1, 2}, {7, 3}})};
        scratch.write("USER_IDX.DAT", user_bytes(callers));
        scratch.write("LIST.HDR", "[list header]");
        door.context.current_user = callers[0];
        door.context.active_idx = door.context.store.build_active_idx();
    }

    ScratchDirectory scratch;
    DoorHarness door;
    std::vector<TopicRecord> board = std::vector<TopicRecord>(kMaxTopics);
    std::vector<UserRecord> callers;
};

TEST_F(DeleteTopicTest, TopicTwoOfThreeIsFreedAndEveryVoteInItsSlotCleared) {
    door.device.type("2\r");
    delete_topic(door.context);

    EXPECT_EQ(door.line.take(), delete_prompt(3) + "2\n\r" + kWorking);
    // Only the in-use mark changes; the texts and counts of the freed record are expected to stay
    // in the file.
    board[4].in_use = 0;
    EXPECT_EQ(scratch.read("VOTES.DAT"), topic_bytes(board));
    // Clears slot 4 in the expected copy of the caller file. callers[0] then also serves as the
    // expected caller in memory, so the door must drop that vote from its current user as well.
    for (UserRecord& caller : callers) caller.vote[4] = 0;
    EXPECT_EQ(scratch.read("USER_IDX.DAT"), user_bytes(callers));
    EXPECT_EQ(door.context.current_user, callers[0]);
    ASSERT_EQ(door.context.active_idx.size(), 2U);
    // Music keeps slot 7 but moves up to number 2; its votes are 1 + 0 + 1 = 2.
    EXPECT_EQ(door.context.active_idx[1], (ActiveIdxEntry{7, 2, "Music"}));
}

TEST_F(DeleteTopicTest, AnUnwritableCallerFileIsToldAndTheRunGoesOn) {
    std::filesystem::remove(scratch.path() / "USER_IDX.DAT");
    // A directory under the file's name makes opening it for writing fail, whatever rights the
    // test runs with.
    std::filesystem::create_directory(scratch.path() / "USER_IDX.DAT");
    door.device.type("2\r ");
    delete_topic(door.context);  // no EndOfRun: the one line said it all

    const std::string sent = door.line.take();
    EXPECT_NE(sent.find("USER_IDX.DAT"), std::string::npos) << sent;
    EXPECT_NE(sent.find("nothing was stored."), std::string::npos) << sent;
    EXPECT_EQ(sent.find("Error creatings"), std::string::npos) << sent;
    // Topic and votes go together: when the caller file fails, the topic stays in use too.
    EXPECT_EQ(scratch.read("VOTES.DAT"), topic_bytes(board));
    EXPECT_EQ(door.context.current_user, callers[0]);
    EXPECT_EQ(door.context.active_idx.size(), 3U);
}

TEST_F(DeleteTopicTest, QuestionMarkListsTheTopicsAndAsksAgain) {
    // A second door with the same index draws the list, so its bytes need not be repeated here. In
    // the dialogue the prompt follows the list directly, without a pause.
    DoorHarness shown;
    shown.context.active_idx = door.context.active_idx;
    show_list_header(shown.context);
    show_topic_rows(shown.context);
    const std::string list = shown.line.take();

    door.device.type("?\r3\r");
    delete_topic(door.context);

    EXPECT_EQ(door.line.take(), delete_prompt(3) + "?\n\r" + list + delete_prompt(3) + "3\n\r" + kWorking);
    board[7].in_use = 0;
    EXPECT_EQ(scratch.read("VOTES.DAT"), topic_bytes(board));
    EXPECT_EQ(door.context.active_idx.size(), 2U);
}

struct KeptCase {
    const char* name;
    const char* keys;
    bool rereads;  // a number, in range or not, re-reads the caller and rebuilds the index
};

class NothingDeletedTest : public DeleteTopicTest, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(NothingDeletedTest, LeavesBothFiles) {
    // Caller and index are made recognisably stale: no votes, and 99 where the file gives 2 + 1 =
    // 3. Whichever value stands afterwards tells whether the door read them again.
    const UserRecord stale = user("Sysop", "");
    door.context.current_user = stale;
    std::vector<ActiveIdxEntry> stale_index = door.context.active_idx;
    stale_index[0].votes = 99;
    door.context.active_idx = stale_index;
    const std::string typed = GetParam().keys;
    door.device.type(typed);
    delete_topic(door.context);

    EXPECT_EQ(door.line.take(), delete_prompt(3) + typed.substr(0, typed.size() - 1) + "\n\r");
    EXPECT_EQ(scratch.read("VOTES.DAT"), topic_bytes(board));
    EXPECT_EQ(scratch.read("USER_IDX.DAT"), user_bytes(callers));
    EXPECT_EQ(door.context.current_user, GetParam().rereads ? callers[0] : stale);
    EXPECT_EQ(door.context.active_idx[0].votes, GetParam().rereads ? 3 : 99);
}

// A lone ! is handled like a number out of range, while d2 is not taken as 2 and ends like the
// empty line.
INSTANTIATE_TEST_SUITE_P(Lines, NothingDeletedTest,
                         ::testing::Values(KeptCase{"zero", "0\r", true}, KeptCase{"past_the_count", "4\r", true},
                                           KeptCase{"bang_alone", "!\r", true}, KeptCase{"empty_line", "\r", false},
                                           KeptCase{"other_letter", "x\r", false},
                                           KeptCase{"letter_with_number", "d2\r", false}),
                         testing::CaseName());

TEST(DeleteTopic, WithNoTopicsSaysSoAndWaitsForAKey) {
    ScratchDirectory scratch;
    DoorHarness door;
    door.device.type("x");
    delete_topic(door.context);
    EXPECT_EQ(door.line.take(), kWhite + "\n\r\n\r            No more questions left.  Press any key to continue...");
}

TEST_F(DeleteTopicTest, ATopicReplacedMeanwhileIsNotDeleted) {
    // Changes the file alone; the index still names Parking as number 2. The delete has to notice
    // that slot 4 holds another topic, leave it and the votes in that slot as they are, and
    // rebuild the index, which then shows Bikes.
    board[4] = topic("Bikes", {{"Yes", 0}}, "Dee Ox");
    scratch.write("VOTES.DAT", topic_bytes(board));
    door.device.type("2\rk");
    delete_topic(door.context);

    EXPECT_EQ(door.line.take(),
              delete_prompt(3) + "2\n\r" + kWorking + unstored_line("This topic was changed or deleted meanwhile"));
    EXPECT_EQ(scratch.read("VOTES.DAT"), topic_bytes(board));
    EXPECT_EQ(scratch.read("USER_IDX.DAT"), user_bytes(callers));
    ASSERT_EQ(door.context.active_idx.size(), 3U);
    EXPECT_EQ(door.context.active_idx[1].topic_text, "Bikes");
}

// The votes cleared before the topic's write failed are put back too.
TEST_F(DeleteTopicTest, AFailedWriteIsReportedAndTheTopicStays) {
    const std::string expected =
        delete_prompt(3) + "2\n\r" + kWorking + unstored_line(FileStatus("VOTES.DAT", "written", EFBIG).message());
    // USER_IDX.DAT and the journal's record lie below the limit, slot 4 of VOTES.DAT past it.
    testing::make_journal(scratch.path());
    EXPECT_TRUE(testing::with_write_limit(2000, [&] {
        door.device.type("2\rk");
        delete_topic(door.context);
        // USER_IDX.DAT must hold the votes of slot 4 again and the index must still have three
        // entries, so no half of the deletion remains.
        return door.line.take() == expected && scratch.read("VOTES.DAT") == topic_bytes(board) &&
               scratch.read("USER_IDX.DAT") == user_bytes(callers) && door.context.active_idx.size() == 3;
    }));
}

}  // namespace
}  // namespace plebix
