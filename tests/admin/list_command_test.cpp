/*
 * Runs the tool's list command on topic files built in a scratch directory and compares exit code,
 * output and error text exactly. The tests set up VOTES.DAT, or leave it out, before calling run,
 * because the command reads what is on disk at that moment.
 */
#include "admin/list_command.hpp"

#include <gtest/gtest.h>

#include "admin/admin_fixture.hpp"

namespace plebix::testing {
namespace {

using List = AdminFixture;

TEST_F(List, NumbersTheTopicsInUseAsCallersSeeThem) {
    TopicRecord deleted = topic_with("Gone", {{"A", 5}});
    deleted.in_use = 0;
    TopicRecord odd_flag = topic_with("Caf\x82 \x1B[5mnow", {{"Yes", 0}});
    // Any value but zero counts as in use, so a flag of 2 is listed like a 1.
    odd_flag.in_use = 2;
    TopicRecord colour = topic_with("Colour", {{"Red", 2}, {"Blue", 1}});
    colour.total_votes = 9;  // the listing adds up the choices, as the door's does
    // Slots 0, 4 and 49 become topics 1, 2 and 3: the deleted slot 2 takes no number.
    write_topics({{0, colour}, {2, deleted}, {4, odd_flag}, {49, topic_with("Last", {{"Z", 12345}})}});
    const AdminRun result = run({"list"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out,
              " No. Slot Votes Topic\n"
              "   1    0     3 Colour\n"
              "   2    4     0 Caf\u00E9 [5mnow\n"
              "   3   49 12345 Last\n");
}

TEST_F(List, SaysSoWhenNoTopicIsInUse) {
    write_topics({});
    const AdminRun result = run({"list"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "No topics in use.\n");
}

TEST_F(List, ReportsAMissingTopicFile) {
    const AdminRun result = run({"list"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "VOTES.DAT: missing (plebix-admin init creates it)\n");
}

TEST_F(List, IgnoresRecordsPastTheFiftiethAndATrailingFragment) {
    // Slot 50 is the fifty-first record, so its topic is not listed although it is in use.
    write_topics({{50, topic_with("Beyond", {{"A", 1}})}}, 52);
    scratch.write("VOTES.DAT", file_bytes("VOTES.DAT") + "partial");
    EXPECT_EQ(run({"list"}).out, "No topics in use.\n");
}

}  // namespace
}  // namespace plebix::testing
