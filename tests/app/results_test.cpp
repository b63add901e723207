/*
 * Checks the topic list, the results screen and the R command by comparing the bytes a caller
 * would receive with strings built here. A test writes topics into a scratch VOTES.DAT, builds the
 * index from that file, queues the caller's keys, calls the function and takes what was sent. The
 * keys must be queued first, because the call itself reads them. Several tests change the file
 * after the index was built, which shows whether a screen follows the file or the index. Later
 * tests add settings in VOTES.EXT and a clock they can move.
 */
#include "app/results.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/settings_file.hpp"
#include "store/store_fixture.hpp"
#include "support/case_name.hpp"
#include "support/door_harness.hpp"

namespace plebix {
namespace {

using testing::DoorHarness;
using testing::ScratchDirectory;
using testing::topic;
using testing::topic_bytes;

const std::string kGreen = "\x1B[0;32m\x1B[40m";
const std::string kLightGreen = "\x1B[1;32m\x1B[40m";
const std::string kWhite = "\x1B[1;37m\x1B[40m";
const std::string kResultsPause = "                         Press any key to continue...";

// ---- the screens ----

class ResultsTest : public ::testing::Test {
protected:
    ResultsTest() {
        scratch.write("LIST.HDR", "[list]");
        scratch.write("RESULT.HDR", "[result]");
    }

    // Writes a 50-record VOTES.DAT with the topics given by slot and builds the index.
    void use_topics(const std::map<int, TopicRecord>& by_slot) {
        // Slots that by_slot leaves out stay default records, so a topic's slot can differ from
        // the number shown to the caller.
        std::vector<TopicRecord> records(kMaxTopics);
        for (const auto& [slot, record] : by_slot) records[static_cast<std::size_t>(slot)] = record;
        votes_file = topic_bytes(records);
        scratch.write("VOTES.DAT", votes_file);
        // The index is read from the file just written, so this must come last. A test that wants
        // a stale index writes VOTES.DAT directly afterwards or trims the index itself.
        door.context.active_idx = door.context.store.build_active_idx();
    }

    ScratchDirectory scratch;
    DoorHarness door;
    std::string votes_file;
};

// Expects position and votes already padded to three characters, such as "  1" and "123"; the
// helper adds no padding of its own.
std::string list_row(const std::string& position, const std::string& votes, const std::string& text) {
    return kLightGreen + " " + position + "  " + " " + votes + "   " + kGreen + text + "\n\r";
}

TEST_F(ResultsTest, ListShowsTheTopicsAsTheFileHoldsThemNowNumberedFromOne) {
    use_topics({{0, topic("Best pet?", {{"Cat", 2}, {"Dog", 1}})}, {4, topic("Gone", {{"Yes", 0}})}});
    // Another node deletes one topic and adds two after this node built its index.
    use_topics({{0, topic("Best pet?", {{"Cat", 2}, {"Dog", 1}})},
                {4, topic("Tea\x07 or\x1B coffee?", {{"Tea", 0}})},
                {7, topic("Big vote", {{"Yes", 1000}, {"No", 234}})}});
    // use_topics has just rebuilt the index with three entries. Cutting it to two restores the
    // stale state of slots 0 and 4, so the third row has to come from the file.
    door.context.active_idx.resize(2);
    door.device.type("x");
    list_topics(door.context);
    EXPECT_EQ(door.line.take(), "\x1B[2J\x1B[H[list]" + list_row("  1", "  3", "Best pet?") +
                                    list_row("  2", "  0", "Tea or coffee?") +
                                    // 1234 votes: the field keeps the first three digits.
                                    list_row("  3", "123", "Big vote") + kGreen +
                                    "\n\r                     Press any key to continue...");
    EXPECT_FALSE(door.runtime.in.key_waiting());
}

TEST_F(ResultsTest, ListWithNoTopicsIsTheHeaderAndThePause) {
    use_topics({});
    door.device.type("x");
    list_topics(door.context);
    EXPECT_EQ(door.line.take(),
              "\x1B[2J\x1B[H[list]" + kGreen + "\n\r                     Press any key to continue...");
}

TEST_F(ResultsTest, ListWithoutItsHeaderFileSaysSoAndGoesOn) {
    std::filesystem::remove(scratch.path() / "LIST.HDR");
    use_topics({{2, topic("Only", {{"Yes", 0}})}});
    door.device.type("x");
    list_topics(door.context);
    EXPECT_EQ(door.line.take(), "\x1B[2J\x1B[HFile:  LIST.HDR was not found.  Please inform Sysop.\n\r" +
                                    list_row("  1", "  0", "Only") + kGreen +
                                    "\n\r                     Press any key to continue...");
}

std::string result_row(const std::string& votes, const std::string& percent, const std::string& number,
                       const std::string& line1, const std::string& line2 = "") {
    // The green code after the line break belongs to the row even without a second line. Votes and
    // percent must come padded to three characters and number to two.
    std::string row =
        kLightGreen + votes + "   " + percent + kWhite + "  " + number + "." + kGreen + " " + line1 + "\n\r" + kGreen;
    if (!line2.empty()) row += "              " + line2 + "\n\r";
    return row;
}

// Has to stay below kGreen and kResultsPause: constants at namespace scope in one source file are
// initialised in the order they are written, and an earlier place would read strings not yet
// constructed.
const std::string kClosingPause = kGreen + "\n\r" + kResultsPause + "\n\r";

TEST_F(ResultsTest, ResultsShowCountsPercentagesAndSecondLines) {
    TopicRecord record = topic("Best pet?", {{"Cat", 1}, {"Dog", 1}, {"Fish", 1}});
    record.choices[1].line2 = "or a puppy";
    door.device.type("x");
    show_results(door.context, record);
    // One vote of three is 33.3 percent and is shown as 33, so the rows add up to 99. The title of
    // 19 characters starts in column 30, which fits 39 - 19 / 2 in whole numbers.
    EXPECT_EQ(door.line.take(), "\x1B[2J\x1B[H" + kWhite + "\x1B[1;30HBest pet?  -Ann Lee\n\r[result]" +
                                    result_row("  1", " 33", " 1", "Cat") +
                                    result_row("  1", " 33", " 2", "Dog", "or a puppy") +
                                    result_row("  1", " 33", " 3", "Fish") + kClosingPause);
    EXPECT_FALSE(door.runtime.in.key_waiting());
}

TEST_F(ResultsTest, PercentagesComeFromTheTotalFieldNotTheSumOfCounts) {
    TopicRecord record = topic("Best pet?", {{"Cat", 1}, {"Dog", 3}});
    // The counts add up to 4, which would give 25 and 75 percent. Against the stored total of 8
    // they give 12.5 and 37.5, shown as 12 and 37 because the fraction is dropped.
    record.total_votes = 8;
    door.device.type("x");
    show_results(door.context, record);
    EXPECT_EQ(door.line.take(), "\x1B[2J\x1B[H" + kWhite + "\x1B[1;30HBest pet?  -Ann Lee\n\r[result]" +
                                    result_row("  1", " 12", " 1", "Cat") + result_row("  3", " 37", " 2", "Dog") +
                                    kClosingPause);
}

TEST_F(ResultsTest, CountsTooWideOrDamagedStayWithinTheirFields) {
    TopicRecord record = topic("Best pet?", {{"Cat", 1500}, {"Dog", -5}, {"Fish", 32767}});
    // 1500 of 3000 is a true 50 percent, though its count is cut to 150. The count of -5 keeps its
    // sign but gets 0 percent. 32767 of 3000 would be 1092 percent and is held at 100, which still
    // fits three characters.
    record.total_votes = 3000;
    door.device.type("x");
    show_results(door.context, record);
    EXPECT_EQ(door.line.take(), "\x1B[2J\x1B[H" + kWhite + "\x1B[1;30HBest pet?  -Ann Lee\n\r[result]" +
                                    result_row("150", " 50", " 1", "Cat") + result_row(" -5", "  0", " 2", "Dog") +
                                    result_row("327", "100", " 3", "Fish") + kClosingPause);
}

TEST_F(ResultsTest, TextsFromTheFileAreShownWithoutControlBytes) {
    // \x7F counts as a control byte too. The title still starts in column 30, so it is placed by
    // its cleaned length of 19; the raw 22 characters would give 39 - 22 / 2 = 28.
    TopicRecord record = topic("Best\x1B pet?\x07", {{"Cat\x7F", 0}, {"Dog", 0}}, "Ann\r Lee");
    record.choices[0].line2 = "small\x1B";
    // Nothing but control bytes: shown as no second line at all.
    record.choices[1].line2 = "\x1B\x1B";
    door.device.type("x");
    show_results(door.context, record);
    EXPECT_EQ(door.line.take(), "\x1B[2J\x1B[H" + kWhite + "\x1B[1;30HBest pet?  -Ann Lee\n\r[result]" +
                                    result_row("  0", "  0", " 1", "Cat", "small") +
                                    result_row("  0", "  0", " 2", "Dog") + kClosingPause);
}

TEST_F(ResultsTest, ResultsWithoutTheirHeaderFileSaySoAndGoOn) {
    std::filesystem::remove(scratch.path() / "RESULT.HDR");
    door.device.type("x");
    show_results(door.context, topic("Best pet?", {{"Cat", 0}}));
    EXPECT_EQ(door.line.take(), "\x1B[2J\x1B[H" + kWhite +
                                    "\x1B[1;30HBest pet?  -Ann Lee\n\r"
                                    "File:  RESULT.HDR was not found.  Please inform Sysop.\n\r" +
                                    result_row("  0", "  0", " 1", "Cat") + kClosingPause);
}

// ---- page breaks ----

struct PageCase {
    const char* name;
    int filled;  // choices with text, all one-line or all two-line
    bool two_lines;
    std::optional<int> stored_count;  // the record's choice count when not the filled count
    std::vector<int> pauses;          // the choices after which the caller is asked to go on
    int shown;                        // the rows on the screen
};

class PageBreakTest : public ResultsTest, public ::testing::WithParamInterface<PageCase> {};

// The expected breaks fit a count that starts at 4, grows by the lines of each choice and pauses
// once it is above 20. One-line choices reach 4 + 17 = 21 after the 17th, two-line choices 4 + 18
// = 22 after the 9th. The second page then takes ten two-line choices, up to the 19th.
TEST_P(PageBreakTest, PausesWhenThePagePassesTwentyLines) {
    const PageCase& c = GetParam();
    TopicRecord record = topic("Best pet?", {});
    for (int k = 0; k < c.filled; ++k) {
        record.choices[static_cast<std::size_t>(k)].line1 = "First " + std::to_string(k + 1);
        if (c.two_lines) record.choices[static_cast<std::size_t>(k)].line2 = "Second";
    }
    // With a stored count of 99 the 25 filled choices are shown and no more; with -3 none is
    // shown, although 25 have text.
    record.choice_count = static_cast<std::int16_t>(c.stored_count.value_or(c.filled));
    std::string expected = "\x1B[2J\x1B[H" + kWhite + "\x1B[1;30HBest pet?  -Ann Lee\n\r[result]";
    for (int number = 1; number <= c.shown; ++number) {
        const std::string two_digits = (number < 10 ? " " : "") + std::to_string(number);
        expected +=
            result_row("  0", "  0", two_digits, "First " + std::to_string(number), c.two_lines ? "Second" : "");
        // A pause between pages lacks the line break that starts the closing pause. When the page
        // fills on the last choice, as in nine_two_line, both pauses follow one another directly.
        if (std::find(c.pauses.begin(), c.pauses.end(), number) != c.pauses.end()) {
            expected += kGreen + kResultsPause + "\n\r";
        }
    }
    expected += kClosingPause;
    // One key for each page pause and one for the closing pause: with pauses after 9 and 19 that
    // makes three. A key left over at the end would show that a pause was missed.
    door.device.type(std::string(c.pauses.size() + 1, 'x'));
    show_results(door.context, record);
    EXPECT_EQ(door.line.take(), expected);
    EXPECT_FALSE(door.runtime.in.key_waiting());
}

INSTANTIATE_TEST_SUITE_P(Choices, PageBreakTest,
                         ::testing::Values(PageCase{"fourteen_one_line", 14, false, {}, {}, 14},
                                           PageCase{"twenty_two_one_line", 22, false, {}, {17}, 22},
                                           PageCase{"twenty_five_one_line", 25, false, {}, {17}, 25},
                                           PageCase{"nine_two_line", 9, true, {}, {9}, 9},
                                           PageCase{"twenty_five_two_line", 25, true, {}, {9, 19}, 25},
                                           PageCase{"no_choices", 0, false, {}, {}, 0},
                                           // Damaged choice counts: never past the 25 a record holds.
                                           PageCase{"count_above_twenty_five", 25, false, 99, {17}, 25},
                                           PageCase{"negative_count", 25, false, -3, {}, 0}),
                         testing::CaseName());

// ---- the R command ----

std::string results_prompt(const std::string& count) {
    return kGreen + "\n\rResults of which topic (" + kWhite + "1" + kGreen + "-" + kWhite + count + kGreen + "," +
           kWhite + "?" + kGreen + "=List) : ";
}

// The results of one of the three topics below: one choice, no votes.
std::string results_of(const std::string& text) {
    // Column 32 holds for topic texts of four or five letters: with the creator the titles have 14
    // or 15 characters, and half of either is 7 in whole numbers, so 39 - 7 = 32. A text of six
    // letters would start one column earlier.
    return "\x1B[2J\x1B[H" + kWhite + "\x1B[1;32H" + text + "  -Ann Lee\n\r[result]" +
           result_row("  0", "  0", " 1", "Yes") + kClosingPause;
}

const std::string kTopicRows =
    list_row("  1", "  0", "Alpha") + list_row("  2", "  0", "Beta") + list_row("  3", "  0", "Gamma");

struct CommandCase {
    const char* name;
    std::int16_t number;  // typed with the R
    // Holds the lines for the prompt, ended by \r, then one key for the closing pause if results
    // are shown. The list shown for ? takes no key of its own.
    const char* keys;
    std::string shown;
};

class ResultsCommandTest : public ResultsTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ResultsCommandTest, ShowsTheTopicAskedFor) {
    use_topics(
        {{0, topic("Alpha", {{"Yes", 0}})}, {4, topic("Beta", {{"Yes", 0}})}, {7, topic("Gamma", {{"Yes", 0}})}});
    door.device.type(GetParam().keys);
    results_command(door.context, GetParam().number);
    EXPECT_EQ(door.line.take(), GetParam().shown);
    EXPECT_FALSE(door.runtime.in.key_waiting());
    EXPECT_EQ(scratch.read("VOTES.DAT"), votes_file);
}

// A number outside 1 to 3 given with the command leads to the prompt, as 0 does, but the same
// number typed at the prompt ends the command without a message. A ! before the number is
// accepted, so !3 shows topic 3. After ? the prompt comes back below the list, and this can be
// repeated.
INSTANTIATE_TEST_SUITE_P(
    Lines, ResultsCommandTest,
    ::testing::Values(
        // Topic 3 is the record in slot 7.
        CommandCase{"number_with_the_command", 3, "x", results_of("Gamma")},
        CommandCase{"first_topic_with_the_command", 1, "x", results_of("Alpha")},
        CommandCase{"no_number_then_typed", 0, "2\rx", results_prompt("3") + "2\n\r" + results_of("Beta")},
        CommandCase{"bang_number_at_the_prompt", 0, "!3\rx", results_prompt("3") + "!3\n\r" + results_of("Gamma")},
        CommandCase{"number_out_of_range_prompts", 4, "\r", results_prompt("3") + "\n\r"},
        CommandCase{"negative_number_prompts", -1, "\r", results_prompt("3") + "\n\r"},
        CommandCase{"empty_line_returns", 0, "\r", results_prompt("3") + "\n\r"},
        CommandCase{"letter_returns", 0, "q\r", results_prompt("3") + "q\n\r"},
        CommandCase{"number_out_of_range_returns_quietly", 0, "4\r", results_prompt("3") + "4\n\r"},
        CommandCase{"zero_returns_quietly", 0, "0\r", results_prompt("3") + "0\n\r"},
        CommandCase{"list_then_number", 0, "?\r1\rx",
                    results_prompt("3") + "?\n\r\x1B[2J\x1B[H[list]" + kTopicRows + results_prompt("3") + "1\n\r" +
                        results_of("Alpha")},
        CommandCase{"list_twice_then_empty_line", 0, "?\r?\r\r",
                    results_prompt("3") + "?\n\r\x1B[2J\x1B[H[list]" + kTopicRows + results_prompt("3") +
                        "?\n\r\x1B[2J\x1B[H[list]" + kTopicRows + results_prompt("3") + "\n\r"}),
    testing::CaseName());

TEST_F(ResultsTest, NoTopicsMeansNoMoreQuestions) {
    use_topics({});
    door.device.type("x");
    // Topic 1 is asked for and still gets no prompt: without topics the message comes at once, and
    // the one key answers it.
    results_command(door.context, 1);
    EXPECT_EQ(door.line.take(), kWhite + "\n\r\n\r            No more questions left.  Press any key to continue...");
    EXPECT_FALSE(door.runtime.in.key_waiting());
}

TEST_F(ResultsTest, TheCountInThePromptIsTheTopicsInUse) {
    std::map<int, TopicRecord> topics;
    // Uses slots 0, 4, 8 up to 44, so neither the highest slot nor the 50 records of the file can
    // be mistaken for the count of 12.
    for (int slot = 0; slot < 12; ++slot) topics[slot * 4] = topic("T", {{"Yes", 0}});
    use_topics(topics);
    door.device.type("\r");
    results_command(door.context, 0);
    EXPECT_EQ(door.line.take(), results_prompt("12") + "\n\r");
}

TEST_F(ResultsTest, ATopicTheFileNoLongerHoldsIsNoNumberToShow) {
    use_topics({{0, topic("Alpha", {{"Yes", 0}})}, {7, topic("Gamma", {{"Yes", 0}})}});
    // Keeps records 0 to 2, so slot 7 lies past the end of the file while the index built before
    // still names it as topic 2. The command then prompts instead of showing results, and the
    // empty line ends it.
    scratch.write("VOTES.DAT", votes_file.substr(0, 3 * kTopicRecordSize));
    door.device.type("\r");
    results_command(door.context, 2);
    const std::string shown = door.line.take();
    EXPECT_NE(shown.find("Results of which topic"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Gamma"), std::string::npos) << shown;
}

TEST_F(ResultsTest, TheSlotIsReadAsItStandsNow) {
    use_topics({{0, topic("Alpha", {{"Yes", 0}})}, {7, topic("Gamma", {{"Yes", 0}})}});
    std::vector<TopicRecord> records(kMaxTopics);
    records[0] = topic("Alpha", {{"Yes", 0}});
    records[7] = topic("Delta", {{"Yes", 0}});
    // Written directly and not through use_topics, so the index keeps its entry for Gamma while
    // slot 7 already holds Delta.
    scratch.write("VOTES.DAT", topic_bytes(records));
    door.device.type("x");
    results_command(door.context, 2);
    EXPECT_EQ(door.line.take(), results_of("Delta"));
}

// ---- the life of a topic: rows and results as its settings allow ----

const std::string kCyan = "\x1B[0;36m\x1B[40m";

class TopicStateTest : public ResultsTest {
protected:
    TopicStateTest() {
        // The screens print local times, so the zone is fixed before a test runs; tzset makes the
        // C library take up the new value. With local_mode off the caller does not get the sysop's
        // view of sealed counts.
        setenv("TZ", "UTC", 1);
        tzset();
        door.runtime.info.local_mode = false;
        door.runtime.info.security_level = 10;
    }
    ~TopicStateTest() override {
        // The variable belongs to the whole process, so it is taken out again; otherwise tests run
        // afterwards would inherit UTC.
        unsetenv("TZ");
        tzset();
    }
    // Times come from the harness clock, which makes the expected texts constant: now() stands at
    // 22:13, as now() - 3600 prints 21:13 and now() + 60 prints 22:14.
    std::int64_t now() const { return door.clock.now_seconds(); }
};

const TopicRecord kPets = topic("Best pet?", {{"Cat", 2}, {"Dog", 1}});
const TopicRecord kTea = topic("Tea or coffee?", {{"Tea", 4}});
const TopicRecord kLater = topic("Not yet", {{"Yes", 0}});
const TopicRecord kVote = topic("Big vote", {{"Yes", 5}});

TEST_F(TopicStateTest, ListRowsShowEachTopicsStateAndHideWhatIsSealedOrNotYetOpen) {
    TopicSettings closed;
    closed.closes_at = now() - 3600;
    TopicSettings closing;
    closing.closes_at = now() + 2 * 86400 + 60;
    closing.results_rule = ResultsRule::after_close;
    TopicSettings later;
    later.opens_at = now() + 1;
    use_topics({{0, kPets}, {1, kTea}, {2, kLater}, {3, kVote}});
    // The index was built before VOTES.EXT was written, so the states shown come from settings
    // read after that.
    scratch.write("VOTES.EXT",
                  testing::settings_file_bytes({{0, kPets, closed}, {1, kTea, closing}, {2, kLater, later}}));
    door.device.type("x");
    list_topics(door.context);
    // The topic that opens a second from now has no row and takes no number, so the record in slot
    // 3 is listed as 3. The sealed row has the layout of list_row with a dash right-aligned in the
    // votes field. Big vote has no settings and gets no line about its state.
    EXPECT_EQ(door.line.take(), "\x1B[2J\x1B[H[list]" + list_row("  1", "  3", "Best pet?") + kCyan +
                                    "             closed Tue 14 Nov 21:13, final results\n\r" + kLightGreen +
                                    "   2     -   " + kGreen + "Tea or coffee?\n\r" + kCyan +
                                    "             closes Thu 16 Nov 22:14, in 2 days\n\r" +
                                    list_row("  3", "  5", "Big vote") + kGreen +
                                    "\n\r                     Press any key to continue...");
}

TEST_F(TopicStateTest, ResultsAreSealedUntilTheCloseThenShownAsFinal) {
    TopicSettings sealed;
    sealed.closes_at = now() + 60;
    sealed.results_rule = ResultsRule::after_close;
    use_topics({{0, kPets}});
    scratch.write("VOTES.EXT", testing::settings_file_bytes({{0, kPets, sealed}}));
    door.device.type("x");
    results_command(door.context, 1);
    const std::string sealed_screen = door.line.take();
    EXPECT_NE(sealed_screen.find(kCyan + "\n\rThe results are sealed until the topic closes, Tue 14 Nov 22:14.\n\r" +
                                 kGreen + "\n\r" + kResultsPause),
              std::string::npos)
        << sealed_screen;
    EXPECT_EQ(sealed_screen.find("[result]"), std::string::npos);

    // This brings the clock exactly to closes_at, so the closing second itself already counts as
    // closed. Neither files nor index are touched in between, so the state is judged anew when the
    // command runs again.
    door.clock.advance(60);
    door.device.type("x");
    results_command(door.context, 1);
    const std::string final_screen = door.line.take();
    EXPECT_NE(final_screen.find("[result]"), std::string::npos);
    EXPECT_NE(final_screen.find(kCyan + "\n\rFinal results: the topic closed Tue 14 Nov 22:14.\n\r"), std::string::npos)
        << final_screen;
}

TEST_F(TopicStateTest, TheSysopSeesSealedCountsAndATopicForTheSysopOnlyIsSealedToCallers) {
    TopicSettings sysop_only;
    sysop_only.results_rule = ResultsRule::sysop_only;
    use_topics({{0, kPets}});
    scratch.write("VOTES.EXT", testing::settings_file_bytes({{0, kPets, sysop_only}}));
    door.device.type("x");
    results_command(door.context, 1);
    EXPECT_NE(door.line.take().find("The results of this topic are for the sysop only."), std::string::npos);
    // The same files and index now serve a local session: changing local_mode alone lifts the
    // seal.
    door.runtime.info.local_mode = true;
    door.device.type("x");
    results_command(door.context, 1);
    EXPECT_NE(door.line.take().find("[result]"), std::string::npos);
}

TEST_F(TopicStateTest, FullResultsDrawBarsMarkTheCallersChoiceAndCountTheTurnout) {
    use_topics({{0, kPets}, {1, topic("Long", {{"A choice whose first line is longer than thirty", 0}})}});
    scratch.write("VOTES.EXT", empty_settings_file(BoardSettings{ResultsStyle::full, 0}));
    scratch.write("USER_IDX.DAT",
                  testing::user_bytes({testing::user("A", "", {{0, 1}}), testing::user("B", "", {{0, 1}}),
                                       testing::user("C", "", {{0, 2}}), testing::user("D", "")}));
    // This caller's vote for choice 2 in slot 0 is what turns Dog yellow and adds the mark at the
    // end of its row.
    door.context.current_user = testing::user("C", "", {{0, 2}});
    const std::string kYellow = "\x1B[1;33m\x1B[40m";
    const std::string kDarkGrey = "\x1B[1;30m\x1B[40m";
    door.device.type("x");
    results_command(door.context, 1);
    const std::string shown = door.line.take();
    // Labels are padded to 30 characters and bars are 20 cells wide. Two votes of three are 13.33
    // cells, drawn as 13, and one of three is 6.67, drawn as 7, so bars round to the nearest cell,
    // while 66.7 percent is cut to 66.
    const std::string rows = "\n\r" + kWhite + "  1. " + kGreen + "Cat" + std::string(27, ' ') + " " + kLightGreen +
                             std::string(13, '\xDB') + kDarkGrey + std::string(7, '\xB0') + kLightGreen +
                             "    2  66%\n\r" + kWhite + "  2. " + kYellow + "Dog" + std::string(27, ' ') + " " +
                             kLightGreen + std::string(7, '\xDB') + kDarkGrey + std::string(13, '\xB0') + kLightGreen +
                             "    1  33%" + kYellow + " \xAE yours\n\r" + kWhite +
                             "\n\r3 of 4 callers have voted (75%)\n\r" + kGreen + "\n\r" + kResultsPause + "\n\r";
    // Must stop the test here: if the title were missing, find would return npos, and npos + 10
    // wraps round to 9, so the comparison would start at an unrelated place. The 10 is the length
    // of the searched text.
    ASSERT_NE(shown.find("-Ann Lee\n\r"), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(shown.find("-Ann Lee\n\r") + 10), rows);

    door.device.type("x");
    results_command(door.context, 2);
    const std::string long_label = door.line.take();
    // A label of more than 30 characters is printed whole and the bar moves to the next line. The
    // indent of 5 + 30 spaces matches the number and label columns, which keeps the bar in its
    // usual column.
    EXPECT_NE(long_label.find("A choice whose first line is longer than thirty\n\r     " + std::string(30, ' ')),
              std::string::npos)
        << long_label;
}

}  // namespace
}  // namespace plebix
