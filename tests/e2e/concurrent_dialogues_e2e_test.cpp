// Callers on two nodes of one board at the same moment: two votes stored together, and a
// vote for a topic the sysop deleted while its screen stood open.

#include "e2e/voting_board.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plebix {
namespace {

const TypedTopic kLunchTopic{"Lunch", false, {"Soup\r\r", "Salad\r\r"}};

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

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
    EXPECT_EQ(exported.output,
              "number,slot,text,creator,allow_add,total_votes,choice,line1,line2,votes,percent\n"
              "1,0,Lunch,Ann Able,0,2,1,Soup,,1,50\n"
              "1,0,Lunch,Ann Able,0,2,2,Salad,,1,50\n");
    const AdminRun check = board.admin({"check"});
    EXPECT_EQ(check.exit_code, 0) << check.output;
    EXPECT_EQ(check.output, "No problems found.\n");
    const std::string users = board.file_bytes("USER_IDX.DAT");
    ASSERT_EQ(users.size(), 2u * 172u);
    EXPECT_EQ(stored_text(users, 0, 36) + " " + std::to_string(stored_int16(users, 72)), "Ann 1");
    EXPECT_EQ(stored_text(users, 172, 36) + " " + std::to_string(stored_int16(users, 172 + 72)), "Bob 2");
}

TEST(TwoNodes, AVoteForATopicDeletedMeanwhileIsToldAndNotStored) {
    VotingBoard board;
    PtySession ann = board.start_caller(1, "Ann Able");
    add_topic_by_menu(ann, kLunchTopic);
    answer(ann, kMenuPrompt, "1\r");
    await_prompt(ann, "Your choice :");

    const AdminRun deleted = board.admin({"delete", "1"});
    ASSERT_EQ(deleted.exit_code, 0) << deleted.output;

    ann.send("1\r");
    await_text(ann, "This topic was changed or deleted meanwhile; nothing was stored.");
    answer(ann, "See results?", "N");
    quit(ann);
    EXPECT_EQ(occurrences(ann.raw_output(), "nothing was stored"), 1u) << ann.describe();

    const AdminRun check = board.admin({"check"});
    EXPECT_EQ(check.exit_code, 0) << check.output;
    EXPECT_EQ(check.output, "No problems found.\n");
    EXPECT_EQ(board.admin({"list"}).output, "No topics in use.\n");
    const std::string topics = board.file_bytes("VOTES.DAT");
    ASSERT_EQ(topics.size(), 50u * 3409u);
    EXPECT_EQ(stored_int16(topics, 0), 0) << "in use";
    EXPECT_EQ(stored_int16(topics, 70), 0) << "total votes";
    EXPECT_EQ(stored_int16(topics, 109 + 130), 0) << "votes of choice 1";
    const std::string users = board.file_bytes("USER_IDX.DAT");
    ASSERT_EQ(users.size(), 172u);
    EXPECT_EQ(stored_int16(users, 72), 0) << "Ann's vote in slot 0";
}

}  // namespace
}  // namespace plebix
