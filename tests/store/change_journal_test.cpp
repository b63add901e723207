// The change journal after a power cut: the page cache is gone, so whatever of a change
// had not reached the disk is missing or torn in the files, and the journal's record,
// written before the machine last started, is what puts it right.

#include "store/change_journal.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "admin/file_check.hpp"
#include "store/records.hpp"
#include "store/store_fixture.hpp"

namespace plebix::testing {
namespace {

class ChangeJournalTest : public StoreTest {
protected:
    void SetUp() override {
        std::filesystem::remove(file(kJournalFileName));
        write(kTopicFileName,
              topic_bytes({topic("Pets?", {{"Cats", 1}, {"Dogs", 0}})}) + free_topic_file(kMaxTopics - 1));
        write(kUserFileName, user_bytes({user("Bo", "Yu", {{0, 1}}), user("Ann", "Lee")}));
        votes_before = read(kTopicFileName);
        users_before = read(kUserFileName);
        ASSERT_EQ(store.store_vote(0, topic("Pets?", {{"Cats", 1}, {"Dogs", 0}}), user("Ann", "Lee"), 2).result,
                  ChangeResult::stored);
        votes_after = read(kTopicFileName);
        users_after = read(kUserFileName);
    }

    // The journal's first record as a machine that has since started again wrote it.
    void written_before_the_last_boot() {
        std::string journal = read(kJournalFileName);
        journal.replace(journal_layout::kBootIdAt, 4, "gone");
        write(kJournalFileName, journal);
    }

    std::string votes_before, users_before, votes_after, users_after;
};

TEST_F(ChangeJournalTest, AChangeLostOrTornInAPowerCutIsFinishedByTheNextNode) {
    const struct {
        const char* name;
        std::string votes;
        std::string users;
    } cuts[] = {
        {"neither write reached the disk", votes_before, users_before},
        {"only the caller's record did", votes_before, users_after},
        {"the topic torn half-way",
         votes_after.substr(0, kTopicRecordSize / 2) + votes_before.substr(kTopicRecordSize / 2), users_after},
    };
    for (const auto& cut : cuts) {
        SetUp();
        written_before_the_last_boot();
        write(kTopicFileName, cut.votes);
        write(kUserFileName, cut.users);
        ASSERT_TRUE(VoteStore(dir.path(), hooks).finish_unfinished_change().ok()) << cut.name;
        EXPECT_TRUE(read(kTopicFileName) == votes_after) << cut.name;
        EXPECT_TRUE(read(kUserFileName) == users_after) << cut.name;
        EXPECT_EQ(check_data_files(dir.path(), hooks), std::vector<std::string>{}) << cut.name;
        EXPECT_EQ(read(kJournalFileName).substr(0, 4), std::string(4, '\0')) << cut.name << ": the journal is cleared";
    }
}

// A record of this boot that is marked done is not written again: the files may have
// moved on without it only through the journal, so nothing here needs it.
TEST_F(ChangeJournalTest, ADoneRecordOfThisBootIsLeftAlone) {
    write(kUserFileName, users_before);  // as a tool that knows no journal would leave it
    ASSERT_TRUE(VoteStore(dir.path(), hooks).finish_unfinished_change().ok());
    EXPECT_TRUE(read(kUserFileName) == users_before);
}

// Many changes keep the journal at its size: it is cleared once its records pass the
// clearing mark, and every change stays whole through it.
TEST_F(ChangeJournalTest, StaysSmallOverManyChanges) {
    for (int round = 0; round < 200; ++round) {
        const TopicRecord shown = store.read_topic(0).value();
        ASSERT_EQ(store.store_vote(0, shown, user("Ann", "Lee"), 1 + round % 2).result, ChangeResult::stored);
    }
    EXPECT_EQ(std::filesystem::file_size(file(kJournalFileName)), ChangeJournal::kCapacity);
    EXPECT_EQ(check_data_files(dir.path(), hooks), std::vector<std::string>{});
    EXPECT_EQ(store.find_or_add_caller("Ann", "Lee").caller.vote[0], 2);
}

// A node whose umask would lock the others out still makes the journal as writable as
// VOTES.DAT.
TEST_F(ChangeJournalTest, IsMadeWithTheModeOfVotesDat) {
    std::filesystem::remove(file(kJournalFileName));
    std::filesystem::permissions(file(kTopicFileName), std::filesystem::perms(0664));
    const mode_t was = ::umask(077);
    const TopicRecord shown = store.read_topic(0).value();
    const ChangeResult result = store.store_vote(0, shown, user("Ann", "Lee"), 1).result;
    ::umask(was);
    ASSERT_EQ(result, ChangeResult::stored);
    EXPECT_EQ(std::filesystem::status(file(kJournalFileName)).permissions(), std::filesystem::perms(0664));
}

}  // namespace
}  // namespace plebix::testing
