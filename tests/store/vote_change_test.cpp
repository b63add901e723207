/*
 * Votes in a board of two topics and two callers, then compares the outcome, the records read back
 * and, where little or nothing may change, the raw bytes of VOTES.DAT and USER_IDX.DAT. The
 * fixture keeps the topics as first shown and mostly passes those copies to the store, so after
 * one change they are out of date and the stored records must decide. Later groups cover added
 * choices, refused votes, topics that went away and files that cannot be opened or written. Slots
 * and user indexes count from 0, choices from 1, and a stored vote of 0 means none.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/store_fixture.hpp"
#include "store/write_limit.hpp"
#include "support/case_name.hpp"

namespace plebix::testing {
namespace {

// Offsets in a file of this test's layout: the topic in slot s, the user at index i.
std::size_t total_at(int slot) { return slot * kTopicRecordSize + 70; }
// Each choice takes 132 bytes, with its int16 count in the last two. Choice 2 of slot 0 starts at
// 109 + 132 = 241, so its count is at 371. Choice 0 would give 107, inside the creator field.
std::size_t votes_at(int slot, int choice) { return slot * kTopicRecordSize + 109 + 132 * (choice - 1) + 130; }
std::size_t count_at(int slot) { return slot * kTopicRecordSize + 68; }
// The votes are int16 fields from byte 72 of a user record, one for each topic slot: slot 1 of the
// user at index 1 is at kUserRecordSize + 74.
std::size_t vote_at(int index, int slot) { return index * kUserRecordSize + 72 + 2 * slot; }

class VoteChangeTest : public StoreTest {
protected:
    // Slot 0: a plain topic; slot 1: one that takes new choices.
    void SetUp() override {
        // Pets? starts with 2 + 1 + 0 = 3 votes and Lunch? with 1; the totals expected below build
        // on these. Neither caller's record holds a vote yet, so a first call counts as a new
        // vote, not a move.
        topics = {topic("Pets?", {{"Cats", 2}, {"Dogs", 1}, {"Fish", 0}}),
                  topic("Lunch?", {{"Soup", 1}}, "Bo Yu", true)};
        write("VOTES.DAT", topic_bytes(topics));
        // Ann must stay at index 1: tests that patch her stored vote address it as vote_at(1,
        // slot).
        write("USER_IDX.DAT", user_bytes({user("Bo", "Yu"), user("Ann", "Lee")}));
    }

    // Passes the topic as SetUp made it, not as an earlier vote left it. A second call thus shows
    // the store old counts, which it accepts as long as the topic is still the same one.
    VoteOutcome vote(int slot, int choice, const UserRecord& caller = user("Ann", "Lee")) {
        return store.store_vote(slot, topics[slot], caller, choice);
    }

    void expect_unchanged(const std::string& votes, const std::string& users) {
        EXPECT_EQ(read("VOTES.DAT"), votes);
        EXPECT_EQ(read("USER_IDX.DAT"), users);
    }

    std::vector<TopicRecord> topics;
};

TEST_F(VoteChangeTest, AFirstVoteAddsToTheChoiceAndTheTotal) {
    const VoteOutcome outcome = vote(0, 3);
    ASSERT_EQ(outcome.result, ChangeResult::stored) << outcome.status.message();
    EXPECT_EQ(outcome.topic.choices[2].votes, 1);
    EXPECT_EQ(outcome.topic.total_votes, 4);
    EXPECT_EQ(outcome.caller.vote[0], 3);
    EXPECT_EQ(store.read_topic(0), outcome.topic);
    EXPECT_EQ(store.find_or_add_caller("Ann", "Lee").caller, outcome.caller);
}

TEST_F(VoteChangeTest, AChangedVoteMovesOneCountAndLeavesTheTotal) {
    ASSERT_EQ(vote(0, 3).result, ChangeResult::stored);
    // A move from Fish to Cats: Fish goes from 1 to 0, Cats from 2 to 3, and the total stays, as
    // Ann is still one voter.
    const VoteOutcome outcome = vote(0, 1);
    ASSERT_EQ(outcome.result, ChangeResult::stored);
    EXPECT_EQ(outcome.topic.choices[0].votes, 3);
    EXPECT_EQ(outcome.topic.choices[2].votes, 0);
    EXPECT_EQ(outcome.topic.total_votes, 4);
    EXPECT_EQ(outcome.caller.vote[0], 1);
}

TEST_F(VoteChangeTest, TheSameChoiceAgainChangesNothing) {
    ASSERT_EQ(vote(0, 2).result, ChangeResult::stored);
    const std::string votes = read("VOTES.DAT");
    const std::string users = read("USER_IDX.DAT");
    // A repeat is reported as stored, not refused, yet no byte may differ from the snapshot.
    EXPECT_EQ(vote(0, 2).result, ChangeResult::stored);
    expect_unchanged(votes, users);
}

// The caller's copy in memory may be stale: another node changed the vote, or a deletion
// cleared it. The stored vote decides, and nothing stale is written back.
TEST_F(VoteChangeTest, TheStoredVoteDecidesNotTheCopyInMemory) {
    ASSERT_EQ(vote(0, 1).result, ChangeResult::stored);  // stored: choice 1 (now 3 votes)
    // Pairs are slot and choice. The name in capitals must still find Ann's record, and the votes
    // disagree with the file: none in slot 0, where 1 is stored, and two that the file lacks.
    const UserRecord stale = user("ANN", "LEE", {{0, 0}, {1, 1}, {7, 4}});
    const VoteOutcome outcome = vote(0, 2, stale);
    ASSERT_EQ(outcome.result, ChangeResult::stored);
    // Had the empty slot 0 in memory been believed, this would be a first vote, with Cats left at
    // 3 and the total at 5.
    EXPECT_EQ(outcome.topic.choices[0].votes, 2) << "a change, though memory said no vote";
    EXPECT_EQ(outcome.topic.total_votes, 4);
    EXPECT_EQ(outcome.caller, user("Ann", "Lee", {{0, 2}})) << "slots 1 and 7 of memory not brought back";
}

TEST_F(VoteChangeTest, AStaleVoteForADeletedTopicIsNotBroughtBack) {
    ASSERT_EQ(vote(0, 1).result, ChangeResult::stored);
    ASSERT_EQ(vote(1, 1).result, ChangeResult::stored);
    const UserRecord in_memory = store.find_or_add_caller("Ann", "Lee").caller;
    ASSERT_EQ(store.store_topic_deletion(0, topics[0]).result, ChangeResult::stored);
    // The copy in memory still says choice 1 in slot 0. Writing that whole record back, even for a
    // vote in another slot, would undo what the deletion cleared.
    ASSERT_EQ(store.store_vote(1, topics[1], in_memory, 1).result, ChangeResult::stored);
    EXPECT_EQ(store.find_or_add_caller("Ann", "Lee").caller.vote[0], 0);
}

// A stored vote that names no defined choice is no vote: counted as a first vote, and
// no count is taken from anywhere.
TEST_F(VoteChangeTest, AStoredVoteOutOfRangeCountsAsNone) {
    for (const int stored : {4, 30, -1}) {
        // The round before stored a vote, so the files are made anew; otherwise Cats would start
        // at 3, not 2.
        SetUp();
        std::string users = read("USER_IDX.DAT");
        put_int16(users, vote_at(1, 0), stored);
        write("USER_IDX.DAT", users);
        const VoteOutcome outcome = vote(0, 1);
        ASSERT_EQ(outcome.result, ChangeResult::stored);
        EXPECT_EQ(outcome.topic.total_votes, 4) << stored;
        EXPECT_EQ(outcome.topic.choices[0].votes, 3) << stored;
        EXPECT_EQ(sum_choice_votes(outcome.topic), 4) << stored;
    }
}

TEST_F(VoteChangeTest, AMoveNeverTakesACountBelowZero) {
    std::string users = read("USER_IDX.DAT");
    put_int16(users, vote_at(1, 0), 3);  // a vote for Fish, which counts none
    write("USER_IDX.DAT", users);
    const VoteOutcome outcome = vote(0, 1);
    ASSERT_EQ(outcome.result, ChangeResult::stored);
    // Taking one from Fish's 0 would leave -1; it is held at 0, while Cats still gets its vote.
    EXPECT_EQ(outcome.topic.choices[2].votes, 0);
    EXPECT_EQ(outcome.topic.choices[0].votes, 3);
}

// ---- Byte-exact rewriting ------------------------------------------------------------

// Fields after their NULs hold junk, and the creator has no NUL at all: re-encoding the
// record would change those bytes. A vote must change only its int16 fields.
TEST_F(VoteChangeTest, AVoteRewritesOnlyTheFieldsItChanges) {
    TopicImage image;
    image.fill(0xAB);
    encode_topic(topic("Junk behind", {{"One", 5}, {"Two", 0}}), image);
    // These 35 bytes fill the creator field up to byte 109, where the first choice begins, leaving
    // no room for a NUL.
    for (std::size_t i = 74; i < 74 + 35; ++i) image[i] = 'C';
    std::string votes = topic_bytes({topics[0]}) + std::string(image.begin(), image.end());
    UserImage user_image;
    user_image.fill(0xCD);
    encode_user(user("Ann", "Lee"), user_image);
    std::string users = user_bytes({user("Bo", "Yu")}) + std::string(user_image.begin(), user_image.end());
    write("VOTES.DAT", votes);
    write("USER_IDX.DAT", users);

    const std::optional<TopicRecord> shown = store.read_topic(1);
    ASSERT_TRUE(shown);
    ASSERT_EQ(store.store_vote(1, *shown, user("Ann", "Lee"), 2).result, ChangeResult::stored);
    // A first vote touches three int16 fields: the total from 5 to 6, Two from 0 to 1, and Ann's
    // vote in slot 1. The expected images are patched to match and compared whole, so a stray byte
    // anywhere fails.
    put_int16(votes, total_at(1), 6);
    put_int16(votes, votes_at(1, 2), 1);
    put_int16(users, vote_at(1, 1), 2);
    expect_unchanged(votes, users);

    ASSERT_EQ(store.store_vote(1, *shown, user("Ann", "Lee"), 1).result, ChangeResult::stored);
    // A move leaves the total alone: One goes from 5 to 6, Two from 1 to 0. The images carry over
    // from the first vote, so the order of the two halves matters.
    put_int16(votes, votes_at(1, 1), 6);
    put_int16(votes, votes_at(1, 2), 0);
    put_int16(users, vote_at(1, 1), 1);
    expect_unchanged(votes, users);
}

// ---- Added choices -------------------------------------------------------------------

TEST_F(VoteChangeTest, ANewChoiceIsAddedAfterTheDefinedOnesWithTheVote) {
    // The 7 votes given here must be ignored: a new choice starts with the caller's vote alone.
    const ChoiceEntry pizza{"Pizza", "with olives", 7};
    const VoteOutcome outcome = store.store_vote(1, topics[1], user("Ann", "Lee"), 2, &pizza);
    ASSERT_EQ(outcome.result, ChangeResult::stored);
    EXPECT_EQ(outcome.topic.choice_count, 2);
    EXPECT_EQ(outcome.topic.choices[1], (ChoiceEntry{"Pizza", "with olives", 1}));
    EXPECT_EQ(outcome.topic.total_votes, 2);
    EXPECT_EQ(outcome.caller.vote[1], 2);
}

// Another node added a choice after the screen opened: the caller's lands after it, and
// neither is lost.
TEST_F(VoteChangeTest, ANewChoiceLandsAfterOneAddedMeanwhile) {
    const ChoiceEntry first{"Pizza", "", 0};
    ASSERT_EQ(store.store_vote(1, topics[1], user("Bo", "Yu"), 2, &first).result, ChangeResult::stored);
    const ChoiceEntry second{"Salad", "", 0};
    // Ann's screen still shows one choice, so she too asks for number 2. Pizza holds it by now, so
    // Salad becomes 3 and her stored vote must be 3, not the 2 passed.
    const VoteOutcome outcome = store.store_vote(1, topics[1], user("Ann", "Lee"), 2, &second);
    ASSERT_EQ(outcome.result, ChangeResult::stored);
    EXPECT_EQ(outcome.topic.choice_count, 3);
    EXPECT_EQ(outcome.topic.choices[1].line1, "Pizza");
    EXPECT_EQ(outcome.topic.choices[2].line1, "Salad");
    EXPECT_EQ(outcome.caller.vote[1], 3);
    EXPECT_EQ(outcome.topic.total_votes, 3);
}

TEST_F(VoteChangeTest, ANewChoiceMovesTheCallersEarlierVote) {
    ASSERT_EQ(vote(1, 1).result, ChangeResult::stored);
    const ChoiceEntry pizza{"Pizza", "", 0};
    const VoteOutcome outcome = store.store_vote(1, topics[1], user("Ann", "Lee"), 2, &pizza);
    ASSERT_EQ(outcome.result, ChangeResult::stored);
    EXPECT_EQ(outcome.topic.choices[0].votes, 1);
    EXPECT_EQ(outcome.topic.choices[1].votes, 1);
    EXPECT_EQ(outcome.topic.total_votes, 2);
}

// One vote that must be refused; with adds set it brings a new choice along. A choice_count
// changes the record in the file only, so the topic passed to the store still shows its own count.
struct Refusal {
    std::string name;
    int slot;
    int choice;
    bool adds;
    std::optional<int> choice_count = {};  // stored over the topic's own
};

class RefusedVoteTest : public VoteChangeTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedVoteTest, IsRefusedAndStoresNothing) {
    const Refusal& refusal = GetParam();
    std::string votes = read("VOTES.DAT");
    if (refusal.choice_count) put_int16(votes, count_at(refusal.slot), *refusal.choice_count);
    write("VOTES.DAT", votes);
    const std::string users = read("USER_IDX.DAT");
    const ChoiceEntry added{"More", "", 0};
    const VoteOutcome outcome = store.store_vote(refusal.slot, topics[refusal.slot], user("Ann", "Lee"), refusal.choice,
                                                 refusal.adds ? &added : nullptr);
    // With 25 or -5 stored, the topic passed still claims one choice, so the refusal has to come
    // from the stored count.
    EXPECT_EQ(outcome.result, ChangeResult::choice_refused);
    expect_unchanged(votes, users);
}

// Slot 0 has 3 choices and takes no new ones, so 4 fails both as a plain vote and as an addition.
// Slot 1 does take them, yet not past 25, and with a count of -5 even its choice 1 is undefined.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedVoteTest,
                         ::testing::Values(Refusal{"ChoiceZero", 0, 0, false}, Refusal{"PastTheChoices", 0, 4, false},
                                           Refusal{"AddingNotAllowed", 0, 4, true},
                                           Refusal{"AlreadyTwentyFive", 1, 26, true, 25},
                                           Refusal{"NoChoicesDefined", 1, 1, false, -5}),
                         CaseName{});

// ---- The topic is no longer the one shown ---------------------------------------------

struct GoneTopic {
    std::string name;
    std::function<void(std::vector<TopicRecord>&)> change;
};

class GoneTopicTest : public VoteChangeTest, public ::testing::WithParamInterface<GoneTopic> {};

TEST_P(GoneTopicTest, NothingIsStored) {
    std::vector<TopicRecord> now = topics;
    GetParam().change(now);
    write("VOTES.DAT", topic_bytes(now));
    const std::string votes = read("VOTES.DAT");
    const std::string users = read("USER_IDX.DAT");
    EXPECT_EQ(vote(0, 1).result, ChangeResult::topic_gone);
    // A deletion that went by the slot number alone would remove a topic the caller never saw.
    EXPECT_EQ(store.store_topic_deletion(0, topics[0]).result, ChangeResult::topic_gone);
    expect_unchanged(votes, users);
}

INSTANTIATE_TEST_SUITE_P(Changes, GoneTopicTest,
                         ::testing::Values(GoneTopic{"Deleted", [](auto& records) { records[0].in_use = 0; }},
                                           GoneTopic{"ReplacedText",
                                                     [](auto& records) {
                                                         // Choice 1 is still Cats with 2 votes, so a vote by
                                                         // number alone would look valid and count for
                                                         // another question.
                                                         records[0] = topic("Birds?", {{"Cats", 2}});
                                                     }},
                                           GoneTopic{"ReplacedCreator",
                                                     [](auto& records) { records[0].creator = "Cy Ng"; }},
                                           GoneTopic{"FileShrunk", [](auto& records) { records.clear(); }}),
                         CaseName{});

TEST_F(VoteChangeTest, AMissingTopicFileIsAGoneTopic) {
    std::filesystem::remove(file("VOTES.DAT"));
    EXPECT_EQ(vote(0, 1).result, ChangeResult::topic_gone);
    // The attempt to vote must not create the file as a by-product of opening it.
    EXPECT_FALSE(exists("VOTES.DAT"));
}

// ---- Files that let the change down ---------------------------------------------------

TEST_F(VoteChangeTest, AFileThatCannotBeOpenedIsAFileProblemNamingIt) {
    std::filesystem::remove(file("USER_IDX.DAT"));
    // A directory in the file's place cannot be opened for writing even by root, whom file
    // permissions would not stop.
    std::filesystem::create_directory(file("USER_IDX.DAT"));
    const VoteOutcome outcome = vote(0, 1);
    EXPECT_EQ(outcome.result, ChangeResult::file_problem);
    EXPECT_NE(outcome.status.message().find("USER_IDX.DAT"), std::string::npos) << outcome.status.message();
    EXPECT_TRUE(hooks.waited_for.empty());
}

TEST_F(VoteChangeTest, ACallerWithoutARecordIsAFileProblem) {
    const std::string votes = read("VOTES.DAT");
    const std::string users = read("USER_IDX.DAT");
    // Voting does not add a caller, as find_or_add_caller does; Cy Ng would need a record first.
    const VoteOutcome outcome = vote(0, 1, user("Cy", "Ng"));
    EXPECT_EQ(outcome.result, ChangeResult::file_problem);
    EXPECT_NE(outcome.status.message().find("USER_IDX.DAT"), std::string::npos);
    expect_unchanged(votes, users);
}

// A file-size limit stops the journal's record, the first thing a change writes: neither
// file claims a vote that was not stored.
TEST_F(VoteChangeTest, AJournalThatCannotBeWrittenLeavesBothFilesAsTheyWere) {
    make_journal(dir.path());  // before the limit
    const std::string votes = read("VOTES.DAT");
    const std::string users = read("USER_IDX.DAT");
    EXPECT_TRUE(with_write_limit(2000, [this] {
        const VoteOutcome outcome = vote(1, 1);
        return outcome.result == ChangeResult::file_problem && outcome.status.message().find("VOTES.JNL") == 0;
    }));
    expect_unchanged(votes, users);
}

TEST_F(VoteChangeTest, ACallerRecordThatCannotBeWrittenStoresNothing) {
    std::vector<UserRecord> many(20, user("Bo", "Yu"));
    many.push_back(user("Ann", "Lee"));
    write("USER_IDX.DAT", user_bytes(many));
    const std::string votes = read("VOTES.DAT");
    const std::string users = read("USER_IDX.DAT");
    EXPECT_TRUE(with_write_limit(3000, [this] {
        const VoteOutcome outcome = vote(0, 1);
        // The journal's record of the two records is the first write past the limit.
        return outcome.result == ChangeResult::file_problem && outcome.status.message().find("VOTES.JNL") == 0;
    }));
    expect_unchanged(votes, users);
}

TEST_F(VoteChangeTest, ANewTopicOrCallerThatCannotBeWrittenIsAProblem) {
    // Slot 1 is the one free slot for the new topic, and Cy Ng is in none of the 20 records, so
    // both calls have to write.
    write("VOTES.DAT", topic_bytes({topics[0]}) + free_topic_file(1));
    std::vector<UserRecord> many(20, user("Bo", "Yu"));
    write("USER_IDX.DAT", user_bytes(many));
    EXPECT_TRUE(with_write_limit(3000, [this] {
        const NewTopicOutcome added = store.store_new_topic(topic("New", {}));
        // Adding a caller names USER_IDX.DAT itself, where the new topic already fails at the
        // journal.
        const UserLookup lookup = store.find_or_add_caller("Cy", "Ng");
        return added.result == ChangeResult::file_problem && added.status.message().find("VOTES.JNL") == 0 &&
               lookup.status.message().find("USER_IDX.DAT") == 0;
    }));
}

}  // namespace
}  // namespace plebix::testing
