/*
 * Tests that deleting a topic frees its slot, clears the votes cast on it and leaves other records
 * alone. SetUp writes matching topic and user files before each test, and the tests then compare
 * decoded records or whole files.
 */
#include "admin/delete_command.hpp"

#include <gtest/gtest.h>

#include "admin/admin_fixture.hpp"

namespace plebix::testing {
namespace {

class Delete : public AdminFixture {
protected:
    void SetUp() override {
        // Slots 1, 4 and 6 are topics 1, 2 and 3, so confusing a number with a slot would hit the
        // wrong record. The users' votes add up to these counts: slot 4 has one vote for each
        // choice, from Bob and Ann.
        write_topics({{1, topic_with("One", {{"A", 1}})},
                      {4, topic_with("Two", {{"A", 1}, {"B", 1}})},
                      {6, topic_with("Three", {{"A", 1}})}});
        write_users({caller("Ann", "A", {{1, 1}, {4, 2}, {6, 1}}), caller("Bob", "B", {{4, 1}})});
    }
};

TEST_F(Delete, FreesTheSlotOfTheNumberCallersSeeAndClearsItsVotes) {
    const TopicRecord before = topic_at(4);
    const AdminRun result = run({"delete", "2"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "Deleted topic 2 (slot 4): Two\n");

    TopicRecord freed = before;
    freed.in_use = 0;
    EXPECT_EQ(topic_at(4), freed);  // only the flag changes
    EXPECT_EQ(user_at(0), caller("Ann", "A", {{1, 1}, {6, 1}}));
    EXPECT_EQ(user_at(1), caller("Bob", "B", {}));
    // Later topics move up: Three was number 3 and is now 2, though it stays in slot 6.
    EXPECT_EQ(run({"list"}).out,
              " No. Slot Votes Topic\n"
              "   1    1     1 One\n"
              "   2    6     1 Three\n");
    // The freed record keeps its old counts, and check must still find nothing wrong.
    EXPECT_EQ(run({"check"}).code, 0);
}

TEST_F(Delete, RefusesANumberWithNoTopic) {
    const std::string topics = file_bytes("VOTES.DAT");
    const std::string users = file_bytes("USER_IDX.DAT");
    // 0 and 4 lie just outside the valid 1 to 3. -1 parses as a number too, so the command refuses
    // it with code 1.
    for (const char* number : {"0", "4", "-1"}) {
        const AdminRun result = run({"delete", number});
        EXPECT_EQ(result.code, 1) << number;
        EXPECT_EQ(result.err, "There is no topic " + std::string(number) + " (3 in use)\n");
    }
    EXPECT_EQ(file_bytes("VOTES.DAT"), topics);
    EXPECT_EQ(file_bytes("USER_IDX.DAT"), users);
}

// A missing topic file counts as a board with no topics, and the refusal must not create the file.
TEST_F(Delete, FindsNoTopicWithoutATopicFile) {
    std::filesystem::remove(scratch.path() / "VOTES.DAT");
    const AdminRun result = run({"delete", "1"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, "There is no topic 1 (0 in use)\n");
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "VOTES.DAT"));
}

}  // namespace
}  // namespace plebix::testing
