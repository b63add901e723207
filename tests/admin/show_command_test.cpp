/*
 * Runs the show command on small topic files and compares the whole page it prints for one topic.
 * The number given is the caller's count of topics in use, not the slot. A number outside that
 * count must give exit code 1, an empty output and a message on the error stream.
 */
#include "admin/show_command.hpp"

#include <gtest/gtest.h>

#include "admin/admin_fixture.hpp"

namespace plebix::testing {
namespace {

using Show = AdminFixture;

TEST_F(Show, OneTopicWithItsChoicesCountsAndShares) {
    TopicRecord lunch = topic_with("Lunch", {{"Soup", 2}, {"Salad", 1}});
    lunch.choices[0].line2 = "with bread";
    lunch.creator = "Jane Caller";
    // Topics in slots 2 and 5 are numbers 1 and 2, so "show 2" prints slot 5. Shares are cut, not
    // rounded: 2 of 3 votes is 66 and 1 of 3 is 33, which add up to 99.
    write_topics({{2, topic_with("Other", {})}, {5, lunch}});
    const AdminRun result = run({"show", "2"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "Topic 2 (slot 5): Lunch\n"
              "Creator: Jane Caller\n"
              "Callers may add choices: yes\n"
              "Votes: 3\n"
              " No. Votes    % Choice\n"
              "   1     2   66 Soup\n"
              "                with bread\n"
              "   2     1   33 Salad\n");
}

TEST_F(Show, ATopicWithoutChoicesSaysSo) {
    TopicRecord empty = topic_with("Nothing yet", {});
    empty.allow_add = 0;
    write_topics({{0, empty}});
    EXPECT_EQ(run({"show", "1"}).out,
              "Topic 1 (slot 0): Nothing yet\nCreator: Sysop\nCallers may add choices: no\nVotes: 0\nNo choices.\n");
}

TEST_F(Show, ANumberNoTopicHasIsRefused) {
    write_topics({{0, topic_with("Only", {})}});
    // With one topic in use only 1 is valid; the cases lie just below, just above and below zero.
    for (const char* number : {"0", "2", "-1"}) {
        const AdminRun result = run({"show", number});
        EXPECT_EQ(result.code, 1) << number;
        EXPECT_EQ(result.out, "") << number;
        EXPECT_EQ(result.err, "There is no topic " + std::string(number) + " (1 in use)\n") << number;
    }
}

TEST_F(Show, TextsComeWithoutControlBytes) {
    write_topics({{0, topic_with("Evil\x1b[2J", {{"Red\x1b[31m", 0}})}});
    const AdminRun result = run({"show", "1"});
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Evil[2J"), std::string::npos);
}

}  // namespace
}  // namespace plebix::testing
