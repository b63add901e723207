#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store/store_fixture.hpp"
#include "store/write_limit.hpp"

namespace plebix::testing {
namespace {

class TopicDeletionTest : public StoreTest {
protected:
    void SetUp() override {
        topics = {topic("Keep", {{"a", 1}}), topic("Delete me", {{"a", 1}, {"b", 1}})};
        write("VOTES.DAT", topic_bytes(topics));
    }
    std::vector<TopicRecord> topics;
};

// Only in_use and the cleared votes change; everything else stays byte for byte, a part
// record at the end of USER_IDX.DAT included.
TEST_F(TopicDeletionTest, FreesTheSlotAndClearsEveryCallersVoteThere) {
    const std::string users_before =
        user_bytes({user("Ann", "Lee", {{0, 1}, {1, 2}}), user("Bo", "Yu", {{1, 1}}), user("Cy", "Ng")}) +
        std::string(40, '\x07');
    write("USER_IDX.DAT", users_before);
    ASSERT_EQ(store.store_topic_deletion(1, topics[1]).result, ChangeResult::stored);

    std::string votes = topic_bytes(topics);
    put_int16(votes, kTopicRecordSize + 0, 0);
    EXPECT_EQ(read("VOTES.DAT"), votes);
    std::string users = users_before;
    put_int16(users, 72 + 2, 0);
    put_int16(users, kUserRecordSize + 72 + 2, 0);
    EXPECT_EQ(read("USER_IDX.DAT"), users);
}

TEST_F(TopicDeletionTest, WithoutAUserFileTheTopicIsStillFreed) {
    ASSERT_EQ(store.store_topic_deletion(1, topics[1]).result, ChangeResult::stored);
    EXPECT_EQ(store.build_active_idx().size(), 1u);
    EXPECT_FALSE(exists("USER_IDX.DAT"));
}

// The votes are cleared before the slot is freed, so a user file that cannot be written
// leaves the topic where it was rather than a free slot with votes still held in it.
TEST_F(TopicDeletionTest, AUserFileThatCannotBeWrittenKeepsTheTopic) {
    std::filesystem::create_directory(file("USER_IDX.DAT"));
    const DeleteOutcome outcome = store.store_topic_deletion(1, topics[1]);
    EXPECT_EQ(outcome.result, ChangeResult::file_problem);
    EXPECT_NE(outcome.status.message().find("USER_IDX.DAT"), std::string::npos);
    EXPECT_EQ(read("VOTES.DAT"), topic_bytes(topics));

    std::filesystem::remove(file("USER_IDX.DAT"));
    std::vector<UserRecord> many(20, user("Bo", "Yu", {{1, 1}}));
    write("USER_IDX.DAT", user_bytes(many));
    EXPECT_TRUE(with_write_limit(
        2000, [this] { return store.store_topic_deletion(1, topics[1]).result == ChangeResult::file_problem; }));
    EXPECT_EQ(read("VOTES.DAT"), topic_bytes(topics));
}

}  // namespace
}  // namespace plebix::testing
