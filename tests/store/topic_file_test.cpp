/*
 * Checks how the store reads and changes VOTES.DAT by writing prepared bytes into a scratch
 * directory, calling the store, then comparing its answers and the bytes left on disk. Two
 * table-driven suites run one body over many files: the first over damaged, short and overlong
 * ones, the second over files whose size is not a whole number of 3409-byte records, where reading
 * goes on but changes are refused. The single tests after them cover the active index, the unvoted
 * count and the slot a new topic takes. The bytes are written past the store, so a result shows
 * what it makes of the file at the time of the call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "store/store_fixture.hpp"
#include "support/case_name.hpp"
#include "support/foreign_files.hpp"

namespace plebix::testing {
namespace {

using TopicFileTest = StoreTest;

// Each topic holds one vote, and topic 0 is named "Topic 0", which is where the 1 and the 7 in the
// case table come from.
std::vector<TopicRecord> in_use_topics(int count) {
    std::vector<TopicRecord> records;
    for (int i = 0; i < count; ++i) records.push_back(topic("Topic " + std::to_string(i), {{"Yes", 1}}));
    return records;
}

// ---- Files the sysop or a broken write may leave -------------------------------------

struct BadTopicFile {
    std::string name;
    std::string bytes;  // VOTES.DAT; "missing" leaves it out
    // Needed beside bytes because a missing file and an empty one both have no bytes, yet only the
    // empty one may exist after the test.
    bool missing = false;
    int active = 0;              // entries of the active index
    bool free_slot = false;      // has_free_topic_slot
    int first_votes = 0;         // votes of the first entry, when there is one
    std::size_t first_text = 0;  // length of its text
};

// Takes the bytes by value, so one good record can serve as the base of several damaged cases.
std::string with_field(std::string bytes, std::size_t offset, int value) {
    put_int16(bytes, offset, value);
    return bytes;
}

std::vector<BadTopicFile> bad_topic_files() {
    const std::string counted = topic_bytes({topic("Three choices", {{"a", 3}, {"b", 0}, {"c", 5}})});
    std::string no_nul = topic_bytes({topic("", {{"a", 1}})});
    // The text field runs from offset 2 up to the choice count at offset 68. Filling all 66 bytes
    // leaves no NUL to end the text, and the reader must stop at 65 characters by itself.
    for (std::size_t i = 2; i < 2 + 66; ++i) no_nul[i] = 'T';
    return {
        {"Missing", "", true, 0, false},
        {"Empty", "", false, 0, false},
        {"TenFree", free_topic_file(10), false, 0, true},
        {"FiftyInUseAndAFragment", topic_bytes(in_use_topics(50)) + std::string(1000, '\x01'), false, 50, false, 1, 7},
        {"SixtyOnlyFiftyCount", topic_bytes(in_use_topics(50)) + free_topic_file(10), false, 50, false, 1, 7},
        {"AllFF", std::string(50 * kTopicRecordSize, '\xFF'), false, 50, false, 0, 65},
        {"ChoiceCount300", with_field(counted, 68, 300), false, 1, false, 8, 13},
        {"ChoiceCountMinus5", with_field(counted, 68, -5), false, 1, false, 0, 13},
        {"TextWithoutNul", no_nul, false, 1, false, 1, 65},
    };
}

// GoogleTest builds a new fixture for each case, so every file gets its own scratch directory and
// store.
class BadTopicFileTest : public StoreTest, public ::testing::WithParamInterface<BadTopicFile> {};

// Whatever the file holds, the store yields whole, bounded records and never grows,
// creates or rewrites the file while reading it.
TEST_P(BadTopicFileTest, ReadsSoundlyAndLeavesTheFileAlone) {
    const BadTopicFile& bad = GetParam();
    if (!bad.missing) write("VOTES.DAT", bad.bytes);

    const std::vector<ActiveIdxEntry> index = store.build_active_idx();
    // An assertion rather than an expectation, so that a wrong size ends the test before the first
    // entry is looked at.
    ASSERT_EQ(static_cast<int>(index.size()), bad.active);
    if (!index.empty()) {
        EXPECT_EQ(index.front().votes, bad.first_votes);
        EXPECT_EQ(index.front().topic_text.size(), bad.first_text);
    }
    EXPECT_EQ(store.has_free_topic_slot(), bad.free_slot);
    // A default user record holds no votes, so every topic in the index counts as unvoted.
    EXPECT_EQ(store.count_unvoted(UserRecord{}), bad.active);
    for (int slot = 0; slot < kMaxTopics; ++slot) {
        // Slots past the end of the file give no record, which is right for the short files. The
        // bounds below apply to whatever does come back, free records included.
        const std::optional<TopicRecord> record = store.read_topic(slot);
        if (!record) continue;
        EXPECT_LE(record->topic_text.size(), 65u);
        EXPECT_LE(record->creator.size(), 34u);
        EXPECT_GE(record->defined_choices(), 0);
        EXPECT_LE(record->defined_choices(), kMaxChoices);
    }
    EXPECT_FALSE(store.read_topic(kMaxTopics)) << "a record past the 50th is no topic";

    // A file of part records is read, but never written.
    const NewTopicOutcome added = store.store_new_topic(topic("New", {{"x", 0}}));
    // The order of the cases matters: a part record is refused before free slots are considered.
    // Missing and empty files have 0 bytes, which passes the size check, and then fail for want of
    // a free slot.
    EXPECT_EQ(added.result, bad.bytes.size() % kTopicRecordSize != 0 ? ChangeResult::file_problem
                            : bad.free_slot                          ? ChangeResult::stored
                                                                     : ChangeResult::no_free_slot);
    if (bad.missing) {
        EXPECT_FALSE(exists("VOTES.DAT"));
    } else {
        // Only the size is compared here because TenFree does store the new topic. It goes over a
        // free record, so the file keeps its ten records.
        EXPECT_EQ(read("VOTES.DAT").size(), bad.bytes.size());
    }
    if (!bad.free_slot && !bad.missing) {
        EXPECT_EQ(read("VOTES.DAT"), bad.bytes);
    }
    // Nobody else holds the file, so a reported wait would mean the store took some other failure
    // for a busy file.
    EXPECT_TRUE(hooks.waited_for.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, BadTopicFileTest, ::testing::ValuesIn(bad_topic_files()), CaseName{});

TEST_F(TopicFileTest, AFragmentIsNeverARecord) {
    // Records 0 and 1 are whole and the 100 bytes after them would begin record 2. Slot 1 is
    // readable although it is free, so the missing slot 2 is due to the fragment alone.
    write("VOTES.DAT", free_topic_file(2) + std::string(100, '\x01'));
    EXPECT_TRUE(store.read_topic(1));
    EXPECT_FALSE(store.read_topic(2));
}

// ---- Files that are no board's VOTES.DAT --------------------------------------------

struct ForeignTopicFile {
    std::string name;
    std::string bytes;  // of the file VOTES.DAT is, or links to
    // When set, the bytes go into another file and VOTES.DAT is a symlink to it.
    bool linked = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the whole file
// contents.
void PrintTo(const ForeignTopicFile& foreign, std::ostream* out) { *out << foreign.name; }

class ForeignTopicFileTest : public StoreTest, public ::testing::WithParamInterface<ForeignTopicFile> {};

// Read as before, but no change goes into it: every one is one line naming the file.
TEST_P(ForeignTopicFileTest, IsReadButNeverWritten) {
    const ForeignTopicFile& foreign = GetParam();
    write(foreign.linked ? "elsewhere" : "VOTES.DAT", foreign.bytes);
    if (foreign.linked) std::filesystem::create_symlink(file("elsewhere"), file("VOTES.DAT"));
    write("USER_IDX.DAT", user_bytes({user("Ann", "Lee")}));
    const std::vector<ActiveIdxEntry> index = store.build_active_idx();
    ASSERT_FALSE(index.empty());
    // The slot comes from the index because the bytes of a foreign file decide which records look
    // in use.
    const std::optional<TopicRecord> shown = store.read_topic(index[0].slot);
    ASSERT_TRUE(shown);

    // All three changes must give this same line. For the board with a part record the size in it
    // is 2 * 3409 + 100 = 6918 bytes.
    const std::string problem = "VOTES.DAT could not be written: its " + std::to_string(foreign.bytes.size()) +
                                " bytes are not a whole number of 3409-byte topic records";
    const VoteOutcome voted = store.store_vote(index[0].slot, *shown, user("Ann", "Lee"), 1);
    EXPECT_EQ(voted.result, ChangeResult::file_problem);
    EXPECT_EQ(voted.status.message(), problem);
    const NewTopicOutcome added = store.store_new_topic(topic("New", {{"x", 0}}));
    EXPECT_EQ(added.result, ChangeResult::file_problem);
    EXPECT_EQ(added.status.message(), problem);
    const DeleteOutcome deleted = store.store_topic_deletion(index[0].slot, *shown);
    EXPECT_EQ(deleted.result, ChangeResult::file_problem);
    EXPECT_EQ(deleted.status.message(), problem);

    EXPECT_EQ(read(foreign.linked ? "elsewhere" : "VOTES.DAT"), foreign.bytes);
    // The refused vote must not reach the caller's record either, or it would be marked as voted
    // with no vote counted in the topic.
    EXPECT_EQ(read("USER_IDX.DAT"), user_bytes({user("Ann", "Lee")}));
    EXPECT_EQ(store.build_active_idx(), index);
}

INSTANTIATE_TEST_SUITE_P(Files, ForeignTopicFileTest,
                         ::testing::Values(ForeignTopicFile{"SymlinkToAPasswdLikeFile", passwd_like(), true},
                                           ForeignTopicFile{"APasswdLikeFile", passwd_like()},
                                           ForeignTopicFile{"ABoardWithAPartRecord",
                                                            topic_bytes({topic("Pets?", {{"Cats", 0}})}) +
                                                                free_topic_file(1) + std::string(100, '\x01')}),
                         CaseName{});

TEST_F(TopicFileTest, ASymlinkToABoardFileIsWrittenThrough) {
    write("board.dat", topic_bytes({topic("Pets?", {{"Cats", 0}})}) + free_topic_file(1));
    std::filesystem::create_symlink(file("board.dat"), file("VOTES.DAT"));
    write("USER_IDX.DAT", user_bytes({user("Ann", "Lee")}));
    const VoteOutcome voted = store.store_vote(0, topic("Pets?", {{"Cats", 0}}), user("Ann", "Lee"), 1);
    ASSERT_EQ(voted.result, ChangeResult::stored) << voted.status.message();
    EXPECT_EQ(store.store_new_topic(topic("New", {{"x", 0}})).slot, 1);
    // The link must still be a link: replacing VOTES.DAT by a new file would leave board.dat
    // without the vote and the topic.
    EXPECT_TRUE(std::filesystem::is_symlink(file("VOTES.DAT")));
    EXPECT_EQ(read("board.dat"), topic_bytes({topic("Pets?", {{"Cats", 1}}), topic("New", {{"x", 0}})}));
}

// ---- The active index ---------------------------------------------------------------

TEST_F(TopicFileTest, TheIndexHoldsTheTopicsInUseInSlotOrder) {
    std::vector<TopicRecord> records(10, free_topic());
    const std::string longest(65, 'Q');
    records[2] = topic(longest, {{"a", 3}, {"b", 0}, {"c", 5}});
    records[7] = topic("Seven", {{"a", 1}});
    // Any value but zero means in use, not just 1.
    records[7].in_use = 2;
    records[9] = topic("Nine", {});
    records[4].choices[0].votes = 9;  // a free slot's contents mean nothing
    write("VOTES.DAT", topic_bytes(records));

    const std::vector<ActiveIdxEntry> expected{{2, 8, longest}, {7, 1, "Seven"}, {9, 0, "Nine"}};
    EXPECT_EQ(store.build_active_idx(), expected);

    ASSERT_EQ(store.store_topic_deletion(7, records[7]).result, ChangeResult::stored);
    const std::vector<ActiveIdxEntry> after{{2, 8, longest}, {9, 0, "Nine"}};
    EXPECT_EQ(store.build_active_idx(), after);
}

TEST_F(TopicFileTest, ChoicesPastTheCountAreNotCounted) {
    TopicRecord record = topic("Two", {{"a", 2}, {"b", 1}});
    // The record defines two choices, so the sum is 2 + 1 = 3. The 40 votes lie in an entry past
    // the count and must stay out.
    record.choices[5].votes = 40;
    write("VOTES.DAT", topic_bytes({record}));
    EXPECT_EQ(store.build_active_idx().at(0).votes, 3);
}

TEST_F(TopicFileTest, CountsTheTopicsInUseTheCallerHasNotVotedOn) {
    std::vector<TopicRecord> records(6, free_topic());
    records[0] = topic("Voted", {{"a", 1}});
    records[1] = topic("Open", {{"a", 0}});
    records[3] = topic("Open too", {{"a", 0}});
    write("VOTES.DAT", topic_bytes(records));
    // Slots 0, 1 and 3 are in use and only slot 0 is voted on, which leaves 2. Taking the caller's
    // two votes from the three topics would wrongly give 1.
    const UserRecord caller = user("Ann", "Lee", {{0, 1}, {2, 1}, {5, 0}});  // slot 2 is free, a stale vote
    EXPECT_EQ(store.count_unvoted(caller), 2);
}

TEST_F(TopicFileTest, ReadTopicDeliversAFreeRecordAsItIs) {
    TopicRecord record = topic("Gone", {{"a", 4}});
    record.in_use = 0;
    write("VOTES.DAT", topic_bytes({record}));
    // The caller of read_topic has to check in_use itself, since a free slot comes back with its
    // old contents. Only a slot outside the file or the valid range gives nothing.
    EXPECT_EQ(store.read_topic(0), record);
    EXPECT_FALSE(store.read_topic(-1));
}

// ---- Adding a topic ------------------------------------------------------------------

TEST_F(TopicFileTest, ANewTopicTakesTheLowestFreeSlot) {
    write("VOTES.DAT", free_topic_file(50));
    EXPECT_EQ(store.store_new_topic(topic("First", {})).slot, 0);
    EXPECT_EQ(store.store_new_topic(topic("Second", {})).slot, 1);

    std::vector<TopicRecord> records = in_use_topics(6);
    records.resize(50, free_topic());
    // Slot 3 is freed between topics in use, while slots 6 to 49 are free as well. The new topic
    // must go into the gap and not after the last topic.
    records[3].in_use = 0;
    write("VOTES.DAT", topic_bytes(records));
    const NewTopicOutcome added = store.store_new_topic(topic("Reused", {{"yes", 0}}));
    EXPECT_EQ(added.result, ChangeResult::stored);
    EXPECT_EQ(added.slot, 3);
    EXPECT_EQ(read("VOTES.DAT").size(), 50 * kTopicRecordSize);
}

TEST_F(TopicFileTest, ANewTopicIsStoredWholeAndFreshOverTheOldRecord) {
    // The old text, choice and creator are all longer than the new ones, so any byte that was not
    // overwritten would show up in the comparison.
    TopicRecord old = topic(std::string(65, 'O'), {{std::string(64, 'L'), 30}}, "Long Gone Creator");
    old.in_use = 0;
    write("VOTES.DAT", topic_bytes({old}));
    TopicRecord added = topic("Short", {{"x", 0}, {"y", 0}}, "Bo Yu", true);
    ASSERT_EQ(store.store_new_topic(added).result, ChangeResult::stored);
    EXPECT_EQ(read("VOTES.DAT"), topic_bytes({added})) << "nothing of the old topic stays behind the NULs";
}

TEST_F(TopicFileTest, AFullFileTakesNoNewTopicAndStaysByteForByte) {
    // Ten records in use are as full as fifty: the store fills free records and does not append,
    // even below the limit of 50.
    for (const int count : {50, 10}) {
        const std::string bytes = topic_bytes(in_use_topics(count));
        write("VOTES.DAT", bytes);
        EXPECT_FALSE(store.has_free_topic_slot());
        EXPECT_EQ(store.store_new_topic(topic("One too many", {})).result, ChangeResult::no_free_slot);
        EXPECT_EQ(read("VOTES.DAT"), bytes);
    }
}

}  // namespace
}  // namespace plebix::testing
