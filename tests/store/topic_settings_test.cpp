// VOTES.EXT as the store reads it beside VOTES.DAT: what a missing, empty, damaged or
// stale file means, and the rules it sets, which a change checks under the lock.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "store/fixed_wide_int.hpp"
#include "store/settings_file.hpp"
#include "store/store_fixture.hpp"
#include "support/case_name.hpp"
#include "support/fakes.hpp"

namespace plebix::testing {
namespace {

// The fake clock starts here and the cases set their times relative to it, so results do not
// depend on the day the tests run.
constexpr std::int64_t kNow = 1'800'000'000;

// Leaves the other settings at their defaults, so the closing time is the only rule in force.
TopicSettings closes_at(std::int64_t when) {
    TopicSettings settings;
    settings.closes_at = when;
    return settings;
}

// Fixes the byte layout, which has to stay as it is for existing VOTES.EXT files to be read. Each
// value has distinct bytes or a sign, so a swapped order or a shifted field shows.
TEST(SlotSettingsCodec, FieldsLieAtTheirOffsetsLittleEndian) {
    TopicSettings settings;
    settings.guard = 0x01020304;
    settings.results_rule = ResultsRule::after_close;
    settings.vote_level = 20;
    settings.add_level = -2;
    settings.opens_at = 0x0102030405060708;
    settings.closes_at = -1;
    settings.closed_at = 1;
    settings.closed_by = std::string(50, 'S');  // cut to its field
    const SlotSettingsImage image = encode_slot_settings(settings);
    // Guard 0x01020304 is stored as 4, 3, 2, 1. Then come three int16 fields: the rule as 2, 0,
    // the vote level as 20, 0 and the add level -2, which is 0xFFFE, as FE, FF. Two zero bytes
    // fill up to offset 12.
    EXPECT_EQ(std::vector<int>(image.begin(), image.begin() + 12),
              (std::vector<int>{4, 3, 2, 1, 2, 0, 20, 0, 0xFE, 0xFF, 0, 0}));
    EXPECT_EQ(image_int64(image, 12), 0x0102030405060708);
    EXPECT_EQ(image[12], 8);
    EXPECT_EQ(image_int64(image, 20), -1);
    EXPECT_EQ(image_int64(image, 28), 1);
    // The name has 36 bytes, from 36 to 71, and the last is kept for the NUL. Of the 50 characters
    // given, 35 are stored.
    EXPECT_EQ(std::string(image.begin() + 36, image.begin() + 71), std::string(35, 'S'));
    EXPECT_EQ(image[71], 0);
    EXPECT_TRUE(std::all_of(image.begin() + 72, image.end(), [](std::uint8_t b) { return b == 0; }));
    // Decoding returns the name as it was cut, so the expected value is cut too before the
    // comparison.
    settings.closed_by.resize(35);
    EXPECT_EQ(decode_slot_settings(image), settings);
}

TEST(SlotSettingsCodec, AnUnknownResultsRuleSealsToTheSysop) {
    SlotSettingsImage image{};
    // The rest of the image is zero, so the int16 reads as 9, which is no known rule. Falling back
    // to the strictest rule keeps counts hidden that a looser default would show.
    image[slot_settings_offset::kResultsRule] = 9;
    EXPECT_EQ(decode_slot_settings(image).results_rule, ResultsRule::sysop_only);
}

// Both limits include their own moment: with an opening of 10 the topic is open at 10, and with a
// closing of 20 it is closed at 20. Zero means that no time is set. A close by hand counts
// whenever it is not zero and is not compared with the clock, so 3 closes the topic even at time
// 1, and also before its opening.
TEST(TopicPhase, OpensAtItsOpeningAndClosesAtItsClosingOrByHand) {
    struct Case {
        std::int64_t opens, closes, closed_by_hand;
        std::int64_t now;
        TopicPhase phase;
    };
    for (const Case& c : std::vector<Case>{{0, 0, 0, 5, TopicPhase::open},
                                           {10, 0, 0, 9, TopicPhase::not_yet_open},
                                           {10, 0, 0, 10, TopicPhase::open},
                                           {0, 20, 0, 19, TopicPhase::open},
                                           {0, 20, 0, 20, TopicPhase::closed},
                                           {0, 0, 3, 1, TopicPhase::closed},
                                           {10, 20, 3, 5, TopicPhase::closed}}) {
        TopicSettings settings;
        settings.opens_at = c.opens;
        settings.closes_at = c.closes;
        settings.closed_at = c.closed_by_hand;
        EXPECT_EQ(topic_phase(settings, c.now), c.phase) << c.opens << " " << c.closes << " " << c.now;
    }
}

TEST(ResultsRules, WhoSeesTheCounts) {
    const CallerRights caller{10, false};
    // Default rights are those of the sysop, so a store that was never given a caller's rights
    // applies no levels.
    const CallerRights sysop{};
    struct Case {
        ResultsRule rule;
        TopicPhase phase;
        bool voted;
        bool caller_sees;
    };
    // Under after_vote either a vote or the close is enough. Under after_close the caller's own
    // vote does not help while the topic is open.
    for (const Case& c : std::vector<Case>{{ResultsRule::always, TopicPhase::open, false, true},
                                           {ResultsRule::after_vote, TopicPhase::open, false, false},
                                           {ResultsRule::after_vote, TopicPhase::open, true, true},
                                           {ResultsRule::after_vote, TopicPhase::closed, false, true},
                                           {ResultsRule::after_close, TopicPhase::open, true, false},
                                           {ResultsRule::after_close, TopicPhase::closed, false, true},
                                           {ResultsRule::sysop_only, TopicPhase::closed, true, false}}) {
        TopicSettings settings;
        settings.results_rule = c.rule;
        EXPECT_EQ(may_see_counts(settings, c.phase, caller, c.voted), c.caller_sees) << static_cast<int>(c.rule);
        // The sysop sees the counts in every row, including those where the caller does not.
        EXPECT_TRUE(may_see_counts(settings, c.phase, sysop, c.voted));
    }
}

const TopicRecord kPets = topic("Pets?", {{"Cats", 1}, {"Dogs", 0}});
// This topic lets callers add choices, so a refused new choice in the tests below comes from the
// add level and not from the topic itself.
const TopicRecord kLunch = topic("Lunch?", {{"Soup", 0}}, "Bo Yu", true);

class SettingsStoreTest : public StoreTest {
protected:
    // Fills all 50 slots, with Pets in slot 0, Lunch in slot 1 and the rest free. Ann has voted on
    // Pets and Cy on nothing.
    SettingsStoreTest() {
        write(kTopicFileName, topic_bytes({kPets, kLunch}) + free_topic_file(kMaxTopics - 2));
        write(kUserFileName, user_bytes({user("Ann", "Lee", {{0, 1}}), user("Cy", "Ng")}));
    }
    // A topic that is not yet open is left out of the index, so the result can be shorter than the
    // number of topics in use.
    std::vector<TopicPhase> phases() {
        std::vector<TopicPhase> seen;
        for (const ActiveIdxEntry& entry : timed.build_active_idx()) seen.push_back(entry.phase);
        return seen;
    }

    // Decodes the bytes on disk without comparing the guard. The index would hide a stale record
    // as well as a cleared one, and only this tells them apart. The file must be long enough to
    // hold the slot.
    TopicSettings decode_settings_of(int slot) const {
        const std::string bytes = read(kSettingsFileName);
        SlotSettingsImage image{};
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(slot_settings_position(slot)), kSlotSettingsSize,
                    image.begin());
        return decode_slot_settings(image);
    }

    // Must stay above the store that uses it, since members are built in the order they are
    // declared. Advancing it changes what the store takes for the present.
    FakeClock clock{kNow};
    VoteStore timed{dir.path(), hooks, system_file_calls(), clock};
};

// What the index makes of each kind of VOTES.EXT: the settings count only where the
// file is sound and the guard is the topic's own.
struct FileCase {
    std::string name;
    std::function<std::string()> file;  // empty: no file at all
    TopicSettings pets;                 // what the index gives slot 0
};

void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class SettingsFileCases : public SettingsStoreTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(SettingsFileCases, IndexTakesTheSettingsOnlyFromASoundMatchingRecord) {
    // An empty function writes no file, while a function that returns an empty string writes a
    // file of no bytes. Both have to give default settings.
    if (GetParam().file) write(kSettingsFileName, GetParam().file());
    const std::vector<ActiveIdxEntry> index = timed.build_active_idx();
    ASSERT_EQ(index.size(), 2u);
    TopicSettings expected = GetParam().pets;
    // The table gives only the closing time, but settings taken from the file carry their guard
    // with them. Default settings have none to add.
    if (!expected.is_default()) expected.guard = settings_guard(kPets);
    EXPECT_EQ(index[0].settings, expected);
    EXPECT_EQ(index[1].settings, TopicSettings{});
}

std::string with_pets_closing() { return settings_file_bytes({{0, kPets, closes_at(kNow + 60)}}); }

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFileCases,
    ::testing::Values(
        FileCase{"Missing", {}, {}}, FileCase{"EmptyRecords", [] { return empty_settings_file(); }, {}},
        FileCase{"EmptyFile", [] { return std::string(); }, {}},
        FileCase{"Sound", with_pets_closing, closes_at(kNow + 60)},
        FileCase{"GuardOfAnotherTopic",
                 [] {
                     // The text is the same as that of Pets but the creator and the choices
                     // differ, so the text alone must not make the guard match.
                     return settings_file_bytes({{0, topic("Pets?", {{"Cats", 1}}, "Someone Else"), closes_at(1)}});
                 },
                 {}},
        FileCase{"WrongMagic",
                 [] {
                     std::string bytes = with_pets_closing();
                     bytes[0] = 'X';
                     return bytes;
                 },
                 {}},
        FileCase{"WrongVersion",
                 [] {
                     std::string bytes = with_pets_closing();
                     bytes[settings_header_offset::kVersion] = 2;
                     return bytes;
                 },
                 {}},
        FileCase{"CutShort", [] { return with_pets_closing().substr(0, 1000); }, {}},
        FileCase{"TooLong", [] { return with_pets_closing() + "x"; }, {}}),
    CaseName{});

TEST_F(SettingsStoreTest, ARawRewriteOfTheTopicOrphansItsSettings) {
    // Closed one unit before the present, so Pets starts out closed and a later change to open can
    // only come from the guard no longer matching.
    write(kSettingsFileName, settings_file_bytes({{0, kPets, closes_at(kNow - 1)}}));
    EXPECT_EQ(phases(), (std::vector<TopicPhase>{TopicPhase::closed, TopicPhase::open}));
    // A tool that knows nothing of VOTES.EXT puts another topic into slot 0.
    std::string votes = read(kTopicFileName);
    const TopicImage replaced = encode_topic(topic("Cars?", {{"Red", 0}}));
    votes.replace(0, kTopicRecordSize, std::string(replaced.begin(), replaced.end()));
    write(kTopicFileName, votes);
    EXPECT_EQ(phases(), (std::vector<TopicPhase>{TopicPhase::open, TopicPhase::open}));
}

TEST_F(SettingsStoreTest, ATopicNotYetOpenIsNeitherIndexedNorCountedUntilItOpens) {
    TopicSettings later;
    later.opens_at = kNow + 100;
    write(kSettingsFileName, settings_file_bytes({{1, kLunch, later}}));
    ASSERT_EQ(timed.build_active_idx().size(), 1u);
    EXPECT_EQ(timed.count_unvoted(user("Cy", "Ng")), 1);
    // Only the clock moves and no file is written, so the phase must be worked out at each call.
    // The topic opens at exactly kNow + 100.
    clock.advance(100);
    EXPECT_EQ(timed.build_active_idx().size(), 2u);
    EXPECT_EQ(timed.count_unvoted(user("Cy", "Ng")), 2);
}

TEST_F(SettingsStoreTest, StatusCountsOnlyOpenTopicsTheCallerMayVoteOn) {
    TopicSettings levelled;
    levelled.vote_level = 20;
    const UserRecord cy = user("Cy", "Ng");
    // Pets closes at the present moment and so is already closed. Only Lunch can be counted, and
    // it needs level 20: a caller at 19 gets 0 and one at 20 gets 1.
    write(kSettingsFileName, settings_file_bytes({{0, kPets, closes_at(kNow)}, {1, kLunch, levelled}}));
    timed.set_caller_rights({19, false});
    EXPECT_EQ(timed.count_unvoted(cy), 0);
    timed.set_caller_rights({20, false});
    EXPECT_EQ(timed.count_unvoted(cy), 1);
    // The sysop passes the level, not the close.
    timed.set_caller_rights({});
    EXPECT_EQ(timed.count_unvoted(cy), 1);
}

TEST_F(SettingsStoreTest, AVoteIsRefusedUnderTheLockAsTheSettingsNowStand) {
    ASSERT_EQ(timed.find_or_add_caller("Cy", "Ng").status.ok(), true);
    TopicSettings levelled;
    levelled.vote_level = 20;
    levelled.add_level = 50;
    struct Case {
        TopicSettings settings;
        CallerRights rights;
        bool new_choice;
        ChangeResult result;
    };
    const ChoiceEntry pizza{"Pizza", "", 0};
    // A close at the present moment refuses the vote and one a unit later lets it through. Level
    // 19 is below the vote level of 20. Level 20 may vote but not add a choice, which takes 50.
    // The last caller has only level 5, but the sysop flag passes both.
    for (const Case& c : std::vector<Case>{{closes_at(kNow), {10, false}, false, ChangeResult::topic_closed},
                                           {closes_at(kNow + 1), {10, false}, false, ChangeResult::stored},
                                           {levelled, {19, false}, false, ChangeResult::level_too_low},
                                           {levelled, {20, false}, true, ChangeResult::choice_refused},
                                           {levelled, {5, true}, true, ChangeResult::stored}}) {
        // Both files are written anew in each round, because a stored vote changes the topic and
        // the next round again votes on Lunch as it was at first.
        write(kTopicFileName, topic_bytes({kPets, kLunch}) + free_topic_file(kMaxTopics - 2));
        write(kSettingsFileName, settings_file_bytes({{1, kLunch, c.settings}}));
        const std::string votes_before = read(kTopicFileName);
        timed.set_caller_rights(c.rights);
        // A null pointer votes for an existing choice, numbered from 1.
        const VoteOutcome outcome = timed.store_vote(1, kLunch, user("Cy", "Ng"), 1, c.new_choice ? &pizza : nullptr);
        EXPECT_EQ(outcome.result, c.result) << c.rights.security_level;
        if (c.result != ChangeResult::stored) {
            EXPECT_EQ(read(kTopicFileName), votes_before);
        }
    }
}

TEST_F(SettingsStoreTest, AStoredVoteBringsTheIndexOfTheSameHold) {
    ASSERT_TRUE(timed.find_or_add_caller("Cy", "Ng").status.ok());
    // Another node added a topic since this caller's index was built.
    write(kTopicFileName, topic_bytes({kPets, kLunch, topic("New?", {{"Yes", 0}})}) + free_topic_file(47));
    // The vote for choice 2 raises Dogs from 0 to 1, so Pets goes from 1 vote to 2. The index that
    // comes back must also hold the third topic, which this store had not read before.
    const VoteOutcome outcome = timed.store_vote(0, kPets, user("Cy", "Ng"), 2);
    ASSERT_EQ(outcome.result, ChangeResult::stored);
    EXPECT_EQ(outcome.index, timed.build_active_idx());
    ASSERT_EQ(outcome.index.size(), 3u);
    EXPECT_EQ(outcome.index[0].votes, 2);
    EXPECT_EQ(outcome.topic.choices[1].votes, 1);
}

TEST_F(SettingsStoreTest, DeletionClearsTheSlotsSettingsAndANewTopicClearsWhatWasLeft) {
    TopicSettings stale = closes_at(kNow - 5);
    // The second record sits in free slot 2 and is guarded for Pets, so it would take effect as
    // soon as the same topic was stored there.
    write(kSettingsFileName, settings_file_bytes({{0, kPets, closes_at(kNow + 5)}, {2, kPets, stale}}));
    ASSERT_EQ(timed.store_topic_deletion(0, kPets).result, ChangeResult::stored);
    EXPECT_EQ(decode_settings_of(0), TopicSettings{});
    ASSERT_EQ(timed.store_new_topic(topic("Pets?", {{"Cats", 0}, {"Dogs", 0}})).slot, 0);
    EXPECT_EQ(timed.build_active_idx()[0].phase, TopicPhase::open);
    // The third slot's record, orphaned by some earlier tool, goes when a topic comes.
    ASSERT_EQ(timed.store_new_topic(kPets).slot, 2);
    // Slots 0 and 1 are taken, so Pets lands in slot 2, where the old guard matches it. Had the
    // record stayed, the new topic would be closed from the start, its closing time being 5 units
    // past.
    EXPECT_EQ(decode_settings_of(2), TopicSettings{});
}

}  // namespace
}  // namespace plebix::testing
