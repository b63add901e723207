/*
 * Runs the voting dialogue from typed keys through to the bytes the caller sees and the records
 * left in the files, with Google Test. The fixture writes small VOTES.DAT and USER_IDX.DAT files
 * into a scratch directory, then fills the context and its index from them. A test queues its
 * keys, calls the dialogue, and compares the output and the files with values built by the helpers
 * at the top. Keys must be queued before the call, since the dialogue takes them while it runs.
 * Changes by another node come in through a line object that runs a callback at the first key, and
 * failing disks through a store with injected faults.
 */
#include "app/voting.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/results.hpp"
#include "app/topic_editing.hpp"
#include "store/settings_file.hpp"
#include "store/store_fixture.hpp"
#include "support/case_name.hpp"
#include "support/colors.hpp"
#include "support/door_harness.hpp"
#include "support/failing_file_calls.hpp"
#include "term/key_decoder.hpp"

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
// The colours of the expected bytes by name.
using enum PcColor;

// Stands in the expected bytes before the topic is read, and again before a first vote or a new
// choice is stored. Where the second one is missing after a first vote's number prompt, the
// dialogue turned the number down itself.
const std::string kWorking = color(white) + "\n\rWorking...";
const std::string kYourChoice = color(green) + "\n\rYour choice : " + color(white);
const std::string kChangeVote = color(green) + "\n\rChange your vote? ";
// The Yes has already ended its line, so the number prompt follows without the leading line break
// of kYourChoice; the two prompts are therefore not interchangeable.
const std::string kChangeYes = color(white) + "Yes\n\r" + color(green) + "Your choice : " + color(white);
const std::string kResultsNo = color(green) + "\n\rSee results? " + color(white) + "No\n\r";
const std::string kResultsYes = color(green) + "\n\rSee results? " + color(white) + "Yes\n\r";
const std::string kNoMore = color(white) + "\n\r\n\r            No more questions left.  Press any key to continue...";

// Pads on the left to a width of two: 5 gives " 5" and 25 gives "25".
std::string two_columns(int number) { return (number < 10 ? " " : "") + std::to_string(number); }

// The voting screen as the caller must see it: a pause after each choice number in
// pauses_after, the add line for add_number when it is not 0.
std::string screen(const TopicRecord& shown, int present, const std::set<int>& pauses_after = {}, int add_number = 0) {
    // Erase display and cursor home come first, then the heading. Texts go in exactly as the
    // record holds them, so a record with control bytes has to be stripped before it is passed
    // here.
    std::string bytes = "\x1B[2J\x1B[H" + color(white) + "Plebix voting\n\r\n\r" + color(green) + shown.topic_text +
                        "\n\r" + color(white) + "     -" + shown.creator + "\n\r\n\r";
    for (int number = 1; number <= shown.choice_count; ++number) {
        const ChoiceEntry& choice = shown.choices[number - 1];
        // The caller's present vote is the one choice shown in red. Choice numbers start at 1, so
        // a present of 0 matches none and the whole list stays green.
        bytes += color(light_green) + " " + two_columns(number) + "." + color(number == present ? red : green) +
                 choice.line1 + "\n\r";
        if (!choice.line2.empty()) bytes += "    " + choice.line2 + "\n\r";
        // A pause falls after a complete choice, below its second line if it has one, and so never
        // splits a choice over two pages.
        if (pauses_after.count(number) != 0) bytes += color(white) + "Press any key to continue...\n\r";
    }
    if (add_number != 0) {
        bytes += color(light_green) + " " + two_columns(add_number) + "." + color(green) +
                 "< Choose this one to add a new choice. >\n\r";
    }
    return bytes;
}

std::string new_choice_prompt(int number) {
    return color(green) + "\n\rChoice " + color(light_green) + two_columns(number) + color(green) + ": " + color(white);
}
const std::string kSecondLinePrompt = color(green) + "         : " + color(white);

// What show_results sends for the record, with one key for its closing pause.
std::string results_of(const TopicRecord& record) {
    // A second harness keeps this key and output apart from those of the door under test. The text
    // comes from show_results itself, so a comparison with it proves which record was shown, not
    // how results are laid out.
    DoorHarness other;
    other.device.type("x");
    show_results(other.context, record);
    return other.line.take();
}

// A first vote or a moved one, counted into the record as the files must then hold it.
TopicRecord counted(TopicRecord record, int old_choice, int new_choice) {
    // An old choice of 0 means there was no vote yet, and only then does the total grow. With the
    // editors' counts 3, 2, 1, 0, counted(kEditors, 0, 2) gives 3, 3, 1, 0 and one more in total,
    // while counted(kEditors, 2, 3) gives 3, 1, 2, 0 and the same total. Choice numbers start at
    // 1, hence the index one lower.
    if (old_choice == 0) {
        ++record.total_votes;
    } else {
        --record.choices[old_choice - 1].votes;
    }
    ++record.choices[new_choice - 1].votes;
    return record;
}

TopicRecord with_choices(TopicRecord record, int count, bool two_lines = false) {
    for (int k = 0; k < count; ++k) {
        // Only choices beyond the record's own get a made-up text, so with a count of 6 the four
        // editors stay and "Choice 5" and "Choice 6" follow. The test reads the old choice_count,
        // which is why the new count is set after the loop.
        if (k >= record.choice_count) record.choices[k].line1 = "Choice " + std::to_string(k + 1);
        if (two_lines) record.choices[k].line2 = "and its second line";
    }
    record.choice_count = static_cast<std::int16_t>(count);
    return record;
}

// The caller's line with keys on it; another node's change is made just before the door
// takes the first key, that is, after the voting screen has read the topic.
class MeanwhileLine final : public RemoteLink {
public:
    MeanwhileLine(std::string keys, std::function<void()> meanwhile)
        : keys_(std::move(keys)), meanwhile_(std::move(meanwhile)) {}
    void send(std::uint8_t byte) override { sent.push_back(static_cast<char>(byte)); }
    bool byte_waiting() override { return !keys_.empty(); }
    std::uint8_t receive() override {
        // The exchange empties the callback before running it, so the change happens once, at the
        // first key, and later keys pass straight through. It runs before the key is handed over,
        // so the dialogue acts on that key with the files already changed.
        if (meanwhile_) std::exchange(meanwhile_, nullptr)();
        // A key must be left here, because front() of an empty string is undefined; a reader has
        // to ask byte_waiting() first.
        const auto key = static_cast<std::uint8_t>(keys_.front());
        keys_.erase(0, 1);
        return key;
    }

    std::string sent;

private:
    std::string keys_;
    std::function<void()> meanwhile_;
};

// Bob's record comes before the caller's in USER_IDX.DAT, so a vote written into the wrong record
// shows up when the whole file is compared. Tabs does the same for the editors in VOTES.DAT.
const UserRecord kBob = user("Bob", "Hale");
const TopicRecord kTabs = topic("Tabs or spaces?", {{"Tabs", 1}, {"Spaces", 0}}, "Cy Dee");
const TopicRecord kEditors = topic("Which editor?", {{"vi", 3}, {"Emacs", 2}, {"nano", 1}, {"ed", 0}});
// The editors topic is in slot 2 and is topic number 2: slot 1 is free.
constexpr int kSlot = 2;
// Slots count from 0 and include free ones, while topic numbers count from 1 over the topics in
// use. Tabs is slot 0 and number 1; the editors are slot 2 and number 2, and so sit at position 1
// of active_idx. Votes in a user record go by slot, not by number.
constexpr int kNumber = 2;

class VotingTest : public ::testing::Test {
protected:
    // VOTES.DAT of Tabs, a free slot and the topic; USER_IDX.DAT of Bob and the caller
    // (the local caller, "Sysop"), who voted present_choice on the topic earlier.
    void start(const TopicRecord& editors, int present_choice = 0) {
        topics = {kTabs, testing::free_topic(), editors};
        caller = user("Sysop", "", {{kSlot, present_choice}});
        scratch.write("VOTES.DAT", topic_bytes(topics));
        scratch.write("USER_IDX.DAT", user_bytes({kBob, caller}));
        door.context.current_user = caller;
        // The index is built from the files, so they have to be written first. A test that changes
        // the files after start() leaves this index as it was, which is how the tests of vanished
        // topics get an outdated one.
        door.context.active_idx = door.context.store.build_active_idx();
    }

    // The files as the test started them, but for the topic and the caller's vote given.
    void expect_files(const TopicRecord& editors, int vote) {
        // Whole files are compared, not just the changed fields, so a stray write into Tabs, the
        // free slot or Bob's record fails as well. A vote of 0 expects the caller to have none.
        std::vector<TopicRecord> expected = topics;
        expected[kSlot] = editors;
        UserRecord expected_caller = caller;
        expected_caller.vote[kSlot] = static_cast<std::int16_t>(vote);
        EXPECT_EQ(scratch.read("VOTES.DAT"), topic_bytes(expected));
        EXPECT_EQ(scratch.read("USER_IDX.DAT"), user_bytes({kBob, expected_caller}));
    }

    // Both files in one string, taken before and after a call to show that neither changed, or
    // that nothing followed another node's change.
    std::string files() const { return scratch.read("VOTES.DAT") + scratch.read("USER_IDX.DAT"); }

    // Members are built in this order and destroyed in reverse, so the directory is there before
    // the door and outlives it.
    ScratchDirectory scratch;
    DoorHarness door;
    std::vector<TopicRecord> topics;
    UserRecord caller;
};

// The screen is spelled out here byte by byte without screen(), so a mistake in that helper cannot
// hide in this test. The keys are the number with Enter, then n for the results question.
TEST_F(VotingTest, FirstVoteIsCountedStoredAndTheIndexAndCallerRefreshed) {
    start(kEditors);
    door.device.type("2\rn");
    vote_on_topic(door.context, kNumber);
    EXPECT_EQ(door.line.take(), kWorking + "\x1B[2J\x1B[H" + color(white) + "Plebix voting\n\r\n\r" + color(green) +
                                    "Which editor?\n\r" + color(white) + "     -Ann Lee\n\r\n\r" + color(light_green) +
                                    "  1." + color(green) + "vi\n\r" + color(light_green) + "  2." + color(green) +
                                    "Emacs\n\r" + color(light_green) + "  3." + color(green) + "nano\n\r" +
                                    color(light_green) + "  4." + color(green) + "ed\n\r" + kYourChoice + "2\n\r" +
                                    kWorking + kResultsNo);
    const TopicRecord stored = counted(kEditors, 0, 2);
    expect_files(stored, 2);
    // The vote has to reach the context as well as the file, or the next look at this topic would
    // ask for a first vote again. The index follows too: the editors' 6 votes become 7.
    EXPECT_EQ(door.context.current_user.vote[kSlot], 2);
    ASSERT_EQ(door.context.active_idx.size(), 2U);
    EXPECT_EQ(door.context.active_idx[1].votes, 7);
}

TEST_F(VotingTest, SeeResultsShowsTheTopicWithTheVoteJustStored) {
    start(kEditors);
    // Here y opens the results and x ends the pause that closes them.
    door.device.type("3\ryx");
    vote_on_topic(door.context, kNumber);
    const TopicRecord stored = counted(kEditors, 0, 3);
    EXPECT_EQ(door.line.take(),
              kWorking + screen(kEditors, 0) + kYourChoice + "3\n\r" + kWorking + kResultsYes + results_of(stored));
}

// Only the control bytes go; the printable rest of an escape sequence stays. ESC followed by "[2J"
// in the topic text is shown as "[2J", so text from the file cannot clear the caller's screen or
// set its title. An empty number then leaves the dialogue without a vote.
TEST_F(VotingTest, TextsFromTheFileAreShownWithoutControlBytes) {
    TopicRecord tricky = topic("Which\x1B[2J editor?", {{"v\x1B[5mi", 0}}, "Ann\x07 Lee");
    tricky.choices[0].line2 = "\x1B]0;owned\x07line";
    start(tricky);
    door.device.type("\rn");
    vote_on_topic(door.context, kNumber);
    TopicRecord clean = topic("Which[2J editor?", {{"v[5mi", 0}}, "Ann Lee");
    clean.choices[0].line2 = "]0;ownedline";
    EXPECT_EQ(door.line.take(), kWorking + screen(clean, 0) + kYourChoice + "\n\r" + kResultsNo);
}

struct TypedNumberCase {
    const char* name;
    bool allow_add;
    int choices;       // the topic's choices: the four editors, then "Choice n"
    const char* keys;  // after the screen (one key per pause first)
    int stored;        // the choice the vote went to; 0: nothing changed
    std::set<int> pauses_after;
    int add_number;  // the add line on the screen, 0 none
    std::string after_prompt;
};

class VotingNumberTest : public VotingTest, public ::testing::WithParamInterface<TypedNumberCase> {};

// Whatever the number, the results question follows. The second kWorking is expected only for a
// stored vote, so a refused number has to show in the bytes sent as well as in the unchanged
// files.
TEST_P(VotingNumberTest, OnlyADefinedChoiceIsStoredAndTheResultsAreOffered) {
    const TypedNumberCase& c = GetParam();
    TopicRecord editors = with_choices(kEditors, c.choices);
    editors.allow_add = c.allow_add ? 1 : 0;
    start(editors);
    door.device.type(c.keys);
    vote_on_topic(door.context, kNumber);
    EXPECT_EQ(door.line.take(), kWorking + screen(editors, 0, c.pauses_after, c.add_number) + kYourChoice +
                                    c.after_prompt + (c.stored != 0 ? kWorking : "") + kResultsNo);
    expect_files(c.stored != 0 ? counted(editors, 0, c.stored) : editors, c.stored);
}

// With four choices and adding allowed, 5 is the add line, so 6 is the first number out of range.
// At 25 choices no add line is shown even when adding is allowed, and 26 is refused. Lists of 25
// start with a space because the screen pauses once after choice 14. In "x3" the letter is echoed
// but only the digit counts. 99999 is more than a 16-bit choice number can hold and must not wrap
// round into a valid one.
INSTANTIATE_TEST_SUITE_P(
    Numbers, VotingNumberTest,
    ::testing::Values(TypedNumberCase{"zero", true, 4, "0\rn", 0, {}, 5, "0\n\r"},
                      TypedNumberCase{"empty", true, 4, "\rn", 0, {}, 5, "\n\r"},
                      TypedNumberCase{"first", false, 4, "1\rn", 1, {}, 0, "1\n\r"},
                      TypedNumberCase{"last", false, 4, "4\rn", 4, {}, 0, "4\n\r"},
                      TypedNumberCase{"digits_among_letters", false, 4, "x3\rn", 3, {}, 0, "x3\n\r"},
                      TypedNumberCase{"one_past_without_adding", false, 4, "5\rn", 0, {}, 0, "5\n\r"},
                      TypedNumberCase{"two_past_with_adding", true, 4, "6\rn", 0, {}, 5, "6\n\r"},
                      TypedNumberCase{"twenty_fifth_of_25", true, 25, " 25\rn", 25, {14}, 0, "25\n\r"},
                      TypedNumberCase{"one_past_25_with_adding", true, 25, " 26\rn", 0, {14}, 0, "26\n\r"},
                      TypedNumberCase{"far_above", true, 4, "99999\rn", 0, {}, 5, "99999\n\r"}),
    testing::CaseName());

struct PageCase {
    const char* name;
    int choices;
    bool two_lines;
    bool allow_add;
    std::set<int> pauses_after;
};

class VotingPageBreakTest : public VotingTest, public ::testing::WithParamInterface<PageCase> {};

// Pauses depend on lines, not choices, which the cases with second lines bring out. One space
// answers each pause; the bare Enter then gives no number and n declines the results, so nothing
// but the layout is under test.
TEST_P(VotingPageBreakTest, PausesOnceAPageOfLinesIsFull) {
    const PageCase& c = GetParam();
    TopicRecord editors = with_choices(kEditors, c.choices, c.two_lines);
    editors.allow_add = c.allow_add ? 1 : 0;
    start(editors);
    door.device.type(std::string(c.pauses_after.size(), ' ') + "\rn");
    vote_on_topic(door.context, kNumber);
    EXPECT_EQ(door.line.take(), kWorking + screen(editors, 0, c.pauses_after, c.allow_add ? c.choices + 1 : 0) +
                                    kYourChoice + "\n\r" + kResultsNo);
}

// The first page is full at 14 lines of choices: 13 single lines bring no pause, nor does the add
// line as the fourteenth, while 14 single lines or 7 choices of two lines do. Later pages hold
// more: with two lines each, the next pauses come after 9 more choices, 18 lines, at 16 and 25.
// That is why 25 single lines pause only once, as just 11 are left after the fourteenth.
INSTANTIATE_TEST_SUITE_P(Lists, VotingPageBreakTest,
                         ::testing::Values(PageCase{"thirteen_fill_the_page", 13, false, false, {}},
                                           PageCase{"thirteen_and_the_add_line", 13, false, true, {}},
                                           PageCase{"fourteen", 14, false, false, {14}},
                                           PageCase{"twenty_two", 22, false, false, {14}},
                                           PageCase{"twenty_five", 25, false, false, {14}},
                                           PageCase{"seven_of_two_lines", 7, true, false, {7}},
                                           PageCase{"twenty_five_of_two_lines", 25, true, false, {7, 16, 25}}),
                         testing::CaseName());

struct ChangeCase {
    const char* name;
    const char* keys;
    int final_vote;  // 2, the vote before, when nothing moved
    bool results_offered;
    std::string after_question;
};

class VotingChangeTest : public VotingTest, public ::testing::WithParamInterface<ChangeCase> {};

// Moving a vote lowers one count and raises another, so the total must stay as it was. No second
// kWorking is expected here, even when the vote does move to another existing choice.
TEST_P(VotingChangeTest, MovesOneCountAndLeavesTheTotal) {
    const ChangeCase& c = GetParam();
    // The caller's earlier vote for Emacs is among its two votes.
    start(kEditors, 2);
    door.device.type(c.keys);
    vote_on_topic(door.context, kNumber);
    EXPECT_EQ(door.line.take(),
              kWorking + screen(kEditors, 2) + kChangeVote + c.after_question + (c.results_offered ? kResultsNo : ""));
    expect_files(c.final_vote != 2 ? counted(kEditors, 2, c.final_vote) : kEditors, c.final_vote);
    EXPECT_EQ(door.context.current_user.vote[kSlot], c.final_vote);
}

// Only y or Y goes on to the number prompt; other keys leave at once, without the results
// question. An empty number, one out of range or the same choice again changes nothing but still
// leads to the results question.
INSTANTIATE_TEST_SUITE_P(Answers, VotingChangeTest,
                         ::testing::Values(ChangeCase{"to_another", "y3\rn", 3, true, kChangeYes + "3\n\r"},
                                           ChangeCase{"upper_case_yes", "Y1\rn", 1, true, kChangeYes + "1\n\r"},
                                           ChangeCase{"same_choice_again", "y2\rn", 2, true, kChangeYes + "2\n\r"},
                                           ChangeCase{"no_number", "y\rn", 2, true, kChangeYes + "\n\r"},
                                           ChangeCase{"out_of_range", "y5\rn", 2, true, kChangeYes + "5\n\r"},
                                           ChangeCase{"n_returns_at_once", "n", 2, false, ""},
                                           ChangeCase{"any_other_key_returns_at_once", "\r", 2, false, ""},
                                           ChangeCase{"escape_returns_at_once", "\x1B", 2, false, ""},
                                           ChangeCase{"escape_at_see_results_is_no", "y3\r\x1B", 3, true,
                                                      kChangeYes + "3\n\r"}),
                         testing::CaseName());

// The caller's lone Escape is a key once its wait is over, and then it is No.
struct CallerEscapeCase {
    const char* name;
    int present_choice;
    const char* caller_bytes;
    int final_vote;
    std::string after_screen;
};

class VotingCallerEscapeTest : public VotingTest, public ::testing::WithParamInterface<CallerEscapeCase> {};

// Here the bytes arrive on the caller's line, not at the local device. A lone Escape there could
// be the start of a longer key sequence, so it counts as a key only after a timeout.
TEST_P(VotingCallerEscapeTest, IsNo) {
    const CallerEscapeCase& c = GetParam();
    start(kEditors, c.present_choice);
    door.line.incoming = c.caller_bytes;
    // While the door waits for more bytes, the harness clock is moved on by just the decoder's
    // timeout, so the Escape is settled without real waiting.
    door.device.on_wait.push_back([this] { door.clock.advance_ms(KeyDecoder::kCallerEscapeTimeoutMs); });
    vote_on_topic(door.context, kNumber);
    EXPECT_EQ(door.line.take(), kWorking + screen(kEditors, c.present_choice) + c.after_screen);
    expect_files(c.final_vote != c.present_choice ? counted(kEditors, c.present_choice, c.final_vote) : kEditors,
                 c.final_vote);
}

INSTANTIATE_TEST_SUITE_P(Answers, VotingCallerEscapeTest,
                         ::testing::Values(CallerEscapeCase{"at_change_your_vote", 2, "\x1B", 2, kChangeVote},
                                           CallerEscapeCase{"at_see_results", 0, "3\r\x1B", 3,
                                                            kYourChoice + "3\n\r" + kWorking + kResultsNo}),
                         testing::CaseName());

struct NewChoiceCase {
    const char* name;
    int present;        // the caller's vote before
    const char* keys;   // from the answer to the first question on
    const char* line1;  // the choice stored; nullptr: none
    const char* line2;
    bool results_offered;
    std::string after_question;  // after "Your choice : " or "Change your vote? "
};

class VotingNewChoiceTest : public VotingTest, public ::testing::WithParamInterface<NewChoiceCase> {};

// The topic has four choices, so the add line and the new choice are both number 5. A new choice
// brings the second kWorking even for a changed vote, unlike a move to an existing choice.
TEST_P(VotingNewChoiceTest, AddsTheCallersChoiceAfterTheLastAndVotesForIt) {
    const NewChoiceCase& c = GetParam();
    TopicRecord editors = kEditors;
    editors.allow_add = 1;
    start(editors, c.present);
    door.device.type(c.keys);
    vote_on_topic(door.context, kNumber);
    EXPECT_EQ(door.line.take(), kWorking + screen(editors, c.present, {}, 5) +
                                    (c.present == 0 ? kYourChoice : kChangeVote) + c.after_question +
                                    (c.line1 != nullptr ? kWorking : "") + (c.results_offered ? kResultsNo : ""));
    // This return must stay ahead of the code below, which builds a choice from line1 and cannot
    // do so from a null pointer.
    if (c.line1 == nullptr) {
        expect_files(editors, c.present);
        return;
    }
    TopicRecord added = editors;
    added.choice_count = 5;
    // The new choice starts at 0 votes and counted() then gives it the caller's, so it is expected
    // in the file with 1.
    added.choices[4] = ChoiceEntry{c.line1, c.line2, 0};
    expect_files(counted(added, c.present, 5), 5);
}

const std::string kAddPrompt = "5\n\r" + new_choice_prompt(5);

// An empty second line is allowed, but an empty first line abandons the new choice. A first vote
// then ends without the results question, while a changed vote still gets it. Control bytes are
// dropped as they are typed, so Escape and Bell alone make an empty line. In the escape case
// "[2Jx" is left of the second line, the two DEL bytes take back x and J, each echoed as
// backspace, space, backspace, and "[2" is stored.
INSTANTIATE_TEST_SUITE_P(
    Dialogues, VotingNewChoiceTest,
    ::testing::Values(
        NewChoiceCase{"one_line", 0, "5\rMaybe\r\rn", "Maybe", "", true,
                      kAddPrompt + "Maybe\n\r" + kSecondLinePrompt + "\n\r"},
        NewChoiceCase{"two_lines", 0, "5\rMaybe\rnext year\rn", "Maybe", "next year", true,
                      kAddPrompt + "Maybe\n\r" + kSecondLinePrompt + "next year\n\r"},
        NewChoiceCase{"empty_first_line_returns_at_once", 0, "5\r\r", nullptr, nullptr, false, kAddPrompt + "\n\r"},
        NewChoiceCase{"control_bytes_alone_are_an_empty_line", 0, "5\r\x1B\x07\r", nullptr, nullptr, false,
                      kAddPrompt + "\n\r"},
        NewChoiceCase{"escape_sequences_stored_without_control_bytes", 0, "5\r\x1B[31mRed\r\x1B[2Jx\x7F\x7F\rn",
                      "[31mRed", "[2", true, kAddPrompt + "[31mRed\n\r" + kSecondLinePrompt + "[2Jx\b \b\b \b\n\r"},
        NewChoiceCase{"changed_vote_moves_to_it", 2, "y5\rMaybe\r\rn", "Maybe", "", true,
                      kChangeYes + kAddPrompt + "Maybe\n\r" + kSecondLinePrompt + "\n\r"},
        NewChoiceCase{"changed_vote_with_empty_first_line_offers_results", 2, "y5\r\rn", nullptr, nullptr, true,
                      kChangeYes + kAddPrompt + "\n\r"}),
    testing::CaseName());

// Another node's changes between the screen opening and the vote.
class VotingMeanwhileTest : public VotingTest {
protected:
    // Runs the vote with the keys on the line and another node's change made meanwhile;
    // returns what the caller saw.
    std::string vote_with(const std::string& keys, const std::function<void(VoteStore&)>& change) {
        // The line lives only as long as this call, so it is detached from the runtime below
        // before it goes. A failed ASSERT inside a change leaves only that callback, and the vote
        // still runs to its end.
        MeanwhileLine line(keys, [&] { change(other); });
        door.runtime.out.attach_line(&line);
        door.runtime.in.attach_line(&line);
        vote_on_topic(door.context, kNumber);
        door.runtime.out.attach_line(nullptr);
        door.runtime.in.attach_line(nullptr);
        return line.sent;
    }

    CountingHooks hooks;
    // Takes hooks by reference in its construction, so hooks has to be declared first. It works on
    // the same files as the door's store and plays the other node.
    VoteStore other{scratch.path(), hooks};
};

// The files are noted right after the deletion, inside the callback, so the last comparison shows
// that the refused vote wrote nothing on top of it. The caller's record in the context must not
// gain the vote either.
TEST_F(VotingMeanwhileTest, TopicDeletedMeanwhileStoresNothingAndSaysSo) {
    start(kEditors);
    std::string after_deletion;
    const std::string sent = vote_with("2\rn", [&](VoteStore& store) {
        ASSERT_EQ(store.store_topic_deletion(kSlot, kEditors).result, ChangeResult::stored);
        after_deletion = files();
    });
    EXPECT_EQ(sent, kWorking + screen(kEditors, 0) + kYourChoice + "2\n\r" + kWorking + color(white) +
                        "\n\rThis topic was changed or deleted meanwhile; nothing was stored.\n\r" + kResultsNo);
    EXPECT_EQ(files(), after_deletion);
    EXPECT_EQ(door.context.current_user, caller);
}

TEST_F(VotingMeanwhileTest, TopicReplacedMeanwhileStoresNothing) {
    start(kEditors);
    std::string after_replacing;
    const std::string sent = vote_with("1\ryx", [&](VoteStore&) {
        // The new topic sits in the same slot and also has a choice 1, so neither the slot nor the
        // choice number gives the change away. The vote is refused because the record is no longer
        // the topic that was shown.
        scratch.write("VOTES.DAT", topic_bytes({kTabs, testing::free_topic(), topic("Tea?", {{"Tea", 0}})}));
        after_replacing = files();
    });
    // The results are those of the topic as it was shown.
    EXPECT_EQ(sent, kWorking + screen(kEditors, 0) + kYourChoice + "1\n\r" + kWorking + color(white) +
                        "\n\rThis topic was changed or deleted meanwhile; nothing was stored.\n\r" + kResultsYes +
                        results_of(kEditors));
    EXPECT_EQ(files(), after_replacing);
}

// Counts that moved meanwhile are no reason to refuse. The vote is added to what the file holds
// now, not to what the screen showed: nano goes from 1 to 2 by Bob, Emacs from 2 to 3 by the
// caller, and the total from 6 to 8. Writing back the record as first read would lose Bob's vote.
TEST_F(VotingMeanwhileTest, VoteFromAnotherNodeMeanwhileCountsBesideThisOne) {
    start(kEditors);
    const std::string sent = vote_with("2\ryx", [](VoteStore& store) {
        ASSERT_EQ(store.store_vote(kSlot, kEditors, kBob, 3).result, ChangeResult::stored);
    });
    const TopicRecord both = counted(counted(kEditors, 0, 3), 0, 2);
    EXPECT_EQ(sent, kWorking + screen(kEditors, 0) + kYourChoice + "2\n\r" + kWorking + kResultsYes + results_of(both));
    std::vector<TopicRecord> expected = topics;
    expected[kSlot] = both;
    EXPECT_EQ(scratch.read("VOTES.DAT"), topic_bytes(expected));
    EXPECT_EQ(scratch.read("USER_IDX.DAT"),
              user_bytes({user("Bob", "Hale", {{kSlot, 3}}), user("Sysop", "", {{kSlot, 2}})}));
    EXPECT_EQ(door.context.active_idx[1].votes, 8);
}

// The screen offered the new choice as number 5, but Bob's takes that place first, so the caller's
// is appended as 6. The vote stored for the caller must follow the real place, or it would count
// for Bob's choice.
TEST_F(VotingMeanwhileTest, ChoiceAddedMeanwhileKeepsBothNewChoices) {
    TopicRecord editors = kEditors;
    editors.allow_add = 1;
    start(editors);
    const ChoiceEntry bobs{"Bob's own", "", 0};
    vote_with("5\rMine\r\rn", [&](VoteStore& store) {
        ASSERT_EQ(store.store_vote(kSlot, editors, kBob, 0, &bobs).result, ChangeResult::stored);
    });
    TopicRecord both = editors;
    both.choice_count = 6;
    both.choices[4] = ChoiceEntry{"Bob's own", "", 1};
    both.choices[5] = ChoiceEntry{"Mine", "", 1};
    both.total_votes += 2;
    std::vector<TopicRecord> expected = topics;
    expected[kSlot] = both;
    EXPECT_EQ(scratch.read("VOTES.DAT"), topic_bytes(expected));
    EXPECT_EQ(door.context.current_user.vote[kSlot], 6);
}

// With 24 choices there is room for one more, and Bob's fills it as number 25 while the caller is
// still on the screen. The space ends the pause after choice 14, and being the first key it also
// sets off Bob's change. The refusal comes from the store, after the caller has typed the whole
// choice.
TEST_F(VotingMeanwhileTest, NewChoiceTheTopicNoLongerTakesIsRefused) {
    TopicRecord editors = with_choices(kEditors, 24);
    editors.allow_add = 1;
    start(editors);
    const ChoiceEntry bobs{"Bob's own", "", 0};
    std::string after_bob;
    const std::string sent = vote_with(" 25\rMine\r\rn", [&](VoteStore& store) {
        ASSERT_EQ(store.store_vote(kSlot, editors, kBob, 0, &bobs).result, ChangeResult::stored);
        after_bob = files();
    });
    EXPECT_EQ(sent, kWorking + screen(editors, 0, {14}, 25) + kYourChoice + "25\n\r" + new_choice_prompt(25) +
                        "Mine\n\r" + kSecondLinePrompt + "\n\r" + kWorking + color(white) +
                        "\n\rThis topic takes no such choice now; nothing was stored.\n\r" + kResultsNo);
    EXPECT_EQ(files(), after_bob);
    EXPECT_EQ(door.context.current_user, caller);
}

// A vote needs both files. When the caller's file cannot be opened, the count in VOTES.DAT must
// stay untouched, and no new USER_IDX.DAT may be created in place of the missing one.
TEST_F(VotingTest, MissingUserFileStoresNothingAndNamesTheFile) {
    start(kEditors);
    std::filesystem::remove(scratch.path() / "USER_IDX.DAT");
    door.device.type("2\rn");
    vote_on_topic(door.context, kNumber);
    EXPECT_EQ(door.line.take(), kWorking + screen(kEditors, 0) + kYourChoice + "2\n\r" + kWorking + color(white) +
                                    "\n\rUSER_IDX.DAT could not be opened: No such file or directory; nothing was "
                                    "stored.\n\r" +
                                    kResultsNo);
    EXPECT_EQ(scratch.read("VOTES.DAT"), topic_bytes(topics));
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "USER_IDX.DAT"));
    EXPECT_EQ(door.context.current_user, caller);
}

// A store over the same files whose file calls fail as the faults say.
struct FaultyContext {
    // Shares the door's runtime, so keys still come from door.device and output still goes to
    // door.line. The store opens ".", which has to be the scratch directory. It has to be made
    // after start(), because the caller and the index are copied at this point. The calls member
    // comes first because the store in context is built with it.
    FaultyContext(DoorHarness& door, std::vector<testing::InjectedFault> faults)
        : calls(std::move(faults)), context(door.runtime, VoteStore(".", door.runtime, calls)) {
        context.current_user = door.context.current_user;
        context.active_idx = door.context.active_idx;
    }
    testing::FailingFileCalls calls;
    AppContext context;
};

// What the caller sees of a first vote for choice 2 that was not stored, told in the line.
std::string unstored_vote(const std::string& line) {
    return kWorking + screen(kEditors, 0) + kYourChoice + "2\n\r" + kWorking + color(white) + "\n\r" + line + "\n\r" +
           kResultsNo;
}

// The vote's journal record reached the kernel but not the disk: nothing is written, the
// caller hears that nothing was stored, and the next try is a first vote counted once.
TEST_F(VotingTest, AFailedSyncOfTheJournalStoresNothingAndTheNextTryIsAFirstVote) {
    start(kEditors);
    FaultyContext faulty(door, {{testing::FileCall::fdatasync, 2, EIO}});
    door.device.type("2\rn");
    vote_on_topic(faulty.context, kNumber);
    EXPECT_EQ(door.line.take(),
              unstored_vote("VOTES.JNL could not be written to the disk: Input/output error; nothing was stored."));
    expect_files(kEditors, 0);

    // The same context is used again, so this also shows that the failed try left no vote in it:
    // the caller is asked for a choice, not whether to change one. The total must rise once, from
    // 6 to 7.
    door.device.type("2\rn");
    vote_on_topic(faulty.context, kNumber);
    EXPECT_EQ(door.line.take(), kWorking + screen(kEditors, 0) + kYourChoice + "2\n\r" + kWorking + kResultsNo);
    expect_files(counted(kEditors, 0, 2), 2);
}

// VOTES.DAT refuses the count, and USER_IDX.DAT then refuses the caller's record to be
// taken back: the caller is not told that nothing was stored. (The journal's making and
// its record are the first two writes.)
TEST_F(VotingTest, ACountThatCannotBeTakenBackIsToldAsSuch) {
    start(kEditors);
    // After the two journal writes, the third is the caller's record in USER_IDX.DAT, the fourth
    // the count in VOTES.DAT and the fifth the attempt to take the caller's record back. Failing
    // the fourth and the fifth leaves the two files at odds.
    FaultyContext faulty(door, {{testing::FileCall::pwrite, 4, EIO}, {testing::FileCall::pwrite, 5, EIO}});
    door.device.type("2\rn");
    vote_on_topic(faulty.context, kNumber);
    EXPECT_EQ(door.line.take(), unstored_vote("VOTES.DAT could not be written: Input/output error; "
                                              "your change could not be stored. Please tell your sysop."));
    // Proves that both faults were met; otherwise the message could have come from the first one
    // alone.
    EXPECT_EQ(faulty.calls.struck(), 2);
}

// A VOTES.DAT with a part record after its topics is no board file to write into.
TEST_F(VotingTest, AVoteIntoAFileOfPartRecordsIsRefusedInOneLine) {
    start(kEditors);
    // Three records of 3409 bytes make 10227, and the 100 bytes after them give the 10327 named in
    // the message. The three topics can still be read, so the screen appears as usual and only the
    // write is refused.
    scratch.write("VOTES.DAT", topic_bytes(topics) + std::string(100, '\x01'));
    const std::string before = files();
    door.device.type("2\rn");
    vote_on_topic(door.context, kNumber);
    EXPECT_EQ(door.line.take(), unstored_vote("VOTES.DAT could not be written: its 10327 bytes are not a whole "
                                              "number of 3409-byte topic records; nothing was stored."));
    EXPECT_EQ(files(), before);
}

// The removal runs after start(), so the index still lists the editors as number 2 although their
// record is gone.
struct GoneCase {
    const char* name;
    std::function<void(const ScratchDirectory&)> remove;
};

class VotingGoneTest : public VotingTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(VotingGoneTest, SaysSoAndNeverShowsAFreeRecord) {
    start(kEditors);
    GetParam().remove(scratch);
    const std::string before = files();
    // One key to read the line by, since whatever comes next clears the screen.
    door.device.type("x");
    vote_on_topic(door.context, kNumber);
    EXPECT_EQ(door.line.take(), kWorking + color(white) +
                                    "\n\rThis topic was changed or deleted meanwhile; nothing was stored.\n\r" +
                                    color(green) + "Press any key to continue...");
    // The one key must have been used up by the pause. Neither a number prompt nor a results
    // question appears, as there is no topic to show.
    EXPECT_FALSE(door.device.key_waiting());
    EXPECT_EQ(files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, VotingGoneTest,
    ::testing::Values(
        GoneCase{"slot_freed",
                 [](const ScratchDirectory& dir) {
                     dir.write("VOTES.DAT", topic_bytes({kTabs, testing::free_topic(), testing::free_topic()}));
                 }},
        GoneCase{"file_cut_short", [](const ScratchDirectory& dir) { dir.write("VOTES.DAT", topic_bytes({kTabs})); }},
        GoneCase{"file_removed",
                 [](const ScratchDirectory& dir) { std::filesystem::remove(dir.path() / "VOTES.DAT"); }}),
    testing::CaseName());

class VoteAllUnvotedTest : public VotingTest {};

TEST_F(VoteAllUnvotedTest, EverythingVotedGivesOnlyTheClosingLineAndOneKey) {
    start(kEditors, 1);
    // Set only in the context, not in USER_IDX.DAT: the walk goes by the caller's record in
    // memory.
    door.context.current_user.vote[0] = 2;
    door.device.type("x");
    vote_all_unvoted(door.context);
    EXPECT_EQ(door.line.take(), kNoMore);
    EXPECT_FALSE(door.device.key_waiting());
}

// Without start() there are no files and the index is empty, so the walk goes straight to its end.
TEST_F(VoteAllUnvotedTest, NoTopicsGivesOnlyTheClosingLine) {
    door.device.type("x");
    vote_all_unvoted(door.context);
    EXPECT_EQ(door.line.take(), kNoMore);
}

TEST_F(VoteAllUnvotedTest, WalksTheUnvotedOnesInOrderAndPassesOverOneLeftUnvoted) {
    start(kEditors);
    // Tabs is left unvoted (0 is no choice) and is not offered again; the editors get 4.
    door.device.type("0\rn4\rnx");
    vote_all_unvoted(door.context);
    EXPECT_EQ(door.line.take(), kWorking + screen(kTabs, 0) + kYourChoice + "0\n\r" + kResultsNo + kWorking +
                                    screen(kEditors, 0) + kYourChoice + "4\n\r" + kWorking + kResultsNo + kNoMore);
    // Tabs must come out unchanged, which this checks along with the editors' new vote.
    expect_files(counted(kEditors, 0, 4), 4);
}

TEST_F(VoteAllUnvotedTest, PassesOverAVotedTopic) {
    start(kEditors, 3);
    door.device.type("1\rnx");
    vote_all_unvoted(door.context);
    EXPECT_EQ(door.line.take(), kWorking + screen(kTabs, 0) + kYourChoice + "1\n\r" + kWorking + kResultsNo + kNoMore);
}

TEST_F(VoteAllUnvotedTest, ATopicGoneSinceTheIndexWasBuiltIsNotOffered) {
    start(kEditors);
    // Tabs is freed after the index was built, so the walk still meets its entry. It passes over
    // it without a word, unlike a topic picked by number, which brings a message and a pause.
    scratch.write("VOTES.DAT", topic_bytes({testing::free_topic(), testing::free_topic(), kEditors}));
    door.device.type("1\rnx");
    vote_all_unvoted(door.context);
    EXPECT_EQ(door.line.take(),
              kWorking + screen(kEditors, 0) + kYourChoice + "1\n\r" + kWorking + kResultsNo + kNoMore);
    EXPECT_EQ(scratch.read("VOTES.DAT"),
              topic_bytes({testing::free_topic(), testing::free_topic(), counted(kEditors, 0, 1)}));
}

TEST_F(VoteAllUnvotedTest, ATopicAddedByAnotherNodeDuringTheWalkIsWalkedToo) {
    // Tabs unvoted, the editors voted, slot 2 free: the walk starts with two topics.
    scratch.write("VOTES.DAT", topic_bytes({kTabs, kEditors, testing::free_topic()}));
    scratch.write("USER_IDX.DAT", user_bytes({kBob, user("Sysop", "", {{1, 3}})}));
    // Unlike start(), this puts the editors in slot 1 and leaves slot 2 free, so votes and records
    // below go by those slots.
    door.context.current_user = user("Sysop", "", {{1, 3}});
    door.context.active_idx = door.context.store.build_active_idx();
    CountingHooks hooks;
    VoteStore other(scratch.path(), hooks);
    const TopicRecord tea = topic("Tea or coffee?", {{"Tea", 0}, {"Coffee", 0}}, "Bob Hale");
    // Tea goes into slot 2 while Tabs is on the screen; the vote on Tabs rebuilds the
    // index, so tea becomes a third topic and the walk reaches it.
    MeanwhileLine line("1\rn2\rnx", [&] { ASSERT_EQ(other.store_new_topic(tea).result, ChangeResult::stored); });
    door.runtime.out.attach_line(&line);
    door.runtime.in.attach_line(&line);
    vote_all_unvoted(door.context);
    // The door outlives the local line, so the line is detached before the test ends.
    door.runtime.out.attach_line(nullptr);
    door.runtime.in.attach_line(nullptr);
    EXPECT_EQ(line.sent, kWorking + screen(kTabs, 0) + kYourChoice + "1\n\r" + kWorking + kResultsNo + kWorking +
                             screen(tea, 0) + kYourChoice + "2\n\r" + kWorking + kResultsNo + kNoMore);
    EXPECT_EQ(scratch.read("VOTES.DAT"), topic_bytes({counted(kTabs, 0, 1), kEditors, counted(tea, 0, 2)}));
    EXPECT_EQ(scratch.read("USER_IDX.DAT"), user_bytes({kBob, user("Sysop", "", {{0, 1}, {1, 3}, {2, 2}})}));
}

// A topic's settings in VOTES.EXT as the sysop gave them, for a caller of level 10 on a
// line; the board's clock is the harness's, its local time UTC.
class TopicLifeTest : public VotingTest {
protected:
    TopicLifeTest() {
        // Closing times are shown in local time, so a fixed zone makes the expected text the same
        // on each machine. tzset() makes the C library take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        door.runtime.info.local_mode = false;
        door.runtime.info.security_level = 10;
        // Comes after the mode and level are set, so that the store gets the rights of a level 10
        // caller.
        door.context.store.set_caller_rights(door.context.caller_rights());
    }
    ~TopicLifeTest() override {
        // The environment belongs to the whole process, so the zone is taken out again before
        // other tests run.
        unsetenv("TZ");
        tzset();
    }
    // Needs start() to have run with the same record, since the settings are written together with
    // the topic they belong to. The index is refreshed so that the door knows the new settings
    // before the dialogue opens.
    void set(const TopicRecord& editors, const TopicSettings& settings) {
        scratch.write("VOTES.EXT", testing::settings_file_bytes({{kSlot, editors, settings}}));
        door.context.refresh_index();
    }
    std::int64_t now() const { return door.clock.now_seconds(); }
};

// The harness's clock reads Tue 14 Nov 2023 22:13:20 UTC.
TopicSettings closed_at(std::int64_t when) {
    TopicSettings settings;
    settings.closes_at = when;
    return settings;
}

TEST_F(TopicLifeTest, AClosedTopicShowsItsChoicesAndSaysItTakesNoVote) {
    start(kEditors);
    set(kEditors, closed_at(now() - 60));
    door.device.type("n");
    vote_on_topic(door.context, kNumber);
    // The clock reads 22:13:20 and the topic closed 60 seconds earlier, at 22:12:20, shown as
    // 22:12. No number prompt appears, so the single n answers the results question.
    EXPECT_EQ(door.line.take(), kWorking + screen(kEditors, 0) + color(white) +
                                    "\n\rThis topic closed Tue 14 Nov 22:12; it takes no more votes.\n\r" + kResultsNo);
    expect_files(kEditors, 0);
}

// The topic allows adding, yet the expected screen has no add line: a caller who may not vote is
// not offered a new choice either. Level 10 is below the 20 asked for.
TEST_F(TopicLifeTest, ACallerBelowTheVotingLevelIsToldWhyAndNoAddLineIsOffered) {
    const TopicRecord open_to_add = topic("Which editor?", {{"vi", 3}, {"Emacs", 2}}, "Ann Lee", true);
    start(open_to_add);
    TopicSettings levelled;
    levelled.vote_level = 20;
    set(open_to_add, levelled);
    door.device.type("n");
    vote_on_topic(door.context, kNumber);
    EXPECT_EQ(door.line.take(), kWorking + screen(open_to_add, 0) + color(white) +
                                    "\n\rVoting on this topic needs security level 20; yours is 10.\n\r" + kResultsNo);
    expect_files(open_to_add, 0);
}

TEST_F(TopicLifeTest, AnAddLevelAboveTheCallersHidesTheAddLineButTakesTheVote) {
    const TopicRecord open_to_add = topic("Which editor?", {{"vi", 3}, {"Emacs", 2}}, "Ann Lee", true);
    start(open_to_add);
    TopicSettings levelled;
    levelled.add_level = 11;
    set(open_to_add, levelled);
    // The topic has two choices, so 3 would be the add line if the caller's level 10 reached the
    // 11 needed. Being refused, it leads straight to the results question, which gets the keys
    // that follow; none of them is a y, so the answer is No and no vote is stored.
    door.device.type("3\r1\rn");
    vote_on_topic(door.context, kNumber);
    // 3 is no choice here, so the prompt takes nothing; the screen goes back untouched.
    EXPECT_EQ(door.line.take(), kWorking + screen(open_to_add, 0) + kYourChoice + "3\n\r" + kResultsNo);
    expect_files(open_to_add, 0);
}

TEST_F(TopicLifeTest, ATopicClosedBetweenTheScreenAndTheVoteStoresNothing) {
    start(kEditors);
    set(kEditors, closed_at(now() + 3600));
    MeanwhileLine line("1\rn", [&] {
        // The planned closing time stays an hour ahead, so it is closed_at, set to the present
        // second, that ends the voting. The file is written without refreshing the door's index;
        // the store has to notice the change when the vote comes in.
        TopicSettings closed = closed_at(now() + 3600);
        closed.closed_at = now();
        closed.closed_by = "Sysop";
        scratch.write("VOTES.EXT", testing::settings_file_bytes({{kSlot, kEditors, closed}}));
    });
    door.runtime.out.attach_line(&line);
    door.runtime.in.attach_line(&line);
    vote_on_topic(door.context, kNumber);
    door.runtime.out.attach_line(nullptr);
    door.runtime.in.attach_line(nullptr);
    EXPECT_EQ(line.sent, kWorking + screen(kEditors, 0) + kYourChoice + "1\n\r" + kWorking + color(white) +
                             "\n\rThis topic has closed meanwhile; nothing was stored.\n\r" + kResultsNo);
    expect_files(kEditors, 0);
}

// Before the vote neither the results nor the name of a choice may appear, so the search is for
// "vi" as well as for the results marker. After the vote the full results are expected, with the
// caller's own vote already in them, in the same dialogue that stored it.
TEST_F(TopicLifeTest, SealedResultsOpenWithTheCallersOwnVote) {
    start(kEditors);
    TopicSettings sealed;
    sealed.results_rule = ResultsRule::after_vote;
    set(kEditors, sealed);
    const std::optional<ShownTopic> before = door.context.store.read_shown_topic(kSlot);
    // An assertion, not an expectation, because the value is dereferenced just below.
    ASSERT_TRUE(before);
    door.device.type("x");
    show_results_as_allowed(door.context, *before);
    const std::string sealed_screen = door.line.take();
    EXPECT_NE(sealed_screen.find("The results are sealed until you have voted on this topic."), std::string::npos);
    EXPECT_EQ(sealed_screen.find("[result]"), std::string::npos) << sealed_screen;
    EXPECT_EQ(sealed_screen.find("vi"), std::string::npos) << sealed_screen;

    door.device.type("1\ryx");
    vote_on_topic(door.context, kNumber);
    EXPECT_EQ(door.line.take(), kWorking + screen(kEditors, 0) + kYourChoice + "1\n\r" + kWorking + kResultsYes +
                                    results_of(counted(kEditors, 0, 1)));
}

TEST_F(TopicLifeTest, ACallerBelowTheBoardsTopicLevelMayNotAddATopic) {
    start(kEditors);
    BoardSettings board;
    board.add_topic_level = 11;
    // Only the file is written, and the index is not refreshed, so add_topic has to find the
    // board's level by itself. The refusal takes one key and asks for none of the topic's texts.
    scratch.write("VOTES.EXT", empty_settings_file(board));
    door.device.type("x");
    add_topic(door.context);
    EXPECT_EQ(door.line.take(), color(white) + "\n\rAdding a topic needs security level 11; yours is 10.\n\r" +
                                    color(green) + "Press any key to continue.");
    expect_files(kEditors, 0);
}

TEST_F(TopicLifeTest, TheWalkPassesOverClosedTopicsAndThoseTheCallerMayNotVoteOn) {
    start(kEditors);
    TopicSettings levelled;
    levelled.vote_level = 11;
    // Tabs closes at exactly the present second, and that already counts as closed. The editors
    // need level 11, one above the caller's. The settings are written after the index was built,
    // and the walk still has to respect them, leaving only the closing line.
    scratch.write("VOTES.EXT",
                  testing::settings_file_bytes({{0, kTabs, closed_at(now())}, {kSlot, kEditors, levelled}}));
    door.device.type("x");
    vote_all_unvoted(door.context);
    EXPECT_EQ(door.line.take(), kNoMore);
}

}  // namespace
}  // namespace plebix
