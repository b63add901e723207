/*
 * Checks the banner and the status report that counts the questions a caller has not voted on. The
 * expected bytes are composed from named colours; the report test writes VOTES.DAT and
 * USER_IDX.DAT first, then queues one key for the final pause and runs the mode. Both the text
 * sent and the returned exit code are compared.
 */
#include "app/status_mode.hpp"

#include <gtest/gtest.h>

#include "store/store_fixture.hpp"
#include "support/case_name.hpp"
#include "support/colors.hpp"
#include "support/door_harness.hpp"

namespace plebix {
namespace {

using testing::color;
using testing::DoorHarness;
using testing::ScratchDirectory;
using testing::topic;
using testing::topic_bytes;
using testing::user;
using testing::user_bytes;
// The colours of the expected bytes by name.
using enum PcColor;

std::string rule() {
    // The parts make 5 + 5 + 58 + 5 + 5 = 78 characters, two short of the 80 columns of the
    // console row.
    const std::string five(5, '\xC4');
    return color(dark_grey) + five + color(light_grey) + five + color(white) + std::string(58, '\xC4') +
           color(light_grey) + five + color(dark_grey) + five + "\n\r";
}

std::string banner() {
    return "\x1B[2J\x1B[H" + rule() + color(green) + "   Plebix v1.0 " + color(light_green) + "\xC4" + color(green) +
           " by the Plebix developers " + color(light_green) + "\xC4" + color(green) + " Every vote counted\n\r" +
           rule();
}

TEST(StatusMode, BannerIsThreeRowsOf78BoxCharactersAndText) {
    DoorHarness door;
    show_banner(door.context);
    EXPECT_EQ(door.line.take(), banner());
    EXPECT_EQ(door.device.sleeps, (std::vector<int>{500}));
    EXPECT_EQ(door.runtime.console.row_text(1), std::string(78, '\xC4') + "  ");
    EXPECT_EQ(door.runtime.console.frame().at(1, 1).foreground, 8);
    // Columns count from 1: 1 to 5 are dark grey and 6 to 10 light grey, so column 11 is the first
    // white one.
    EXPECT_EQ(door.runtime.console.frame().at(11, 1).foreground, 15);
}

struct StatusCase {
    const char* name;
    int topics_in_use;  // slots 0 .. n-1 of a 50-record VOTES.DAT; -1: no VOTES.DAT
    int voted;          // how many of them the caller (local mode: "Sysop") voted on
    const char* line;
    int exit_code;
};

class StatusReportTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusReportTest, TellsTheCountAndExitsForTheLogonScript) {
    const StatusCase& c = GetParam();
    ScratchDirectory scratch;
    if (c.topics_in_use >= 0) {
        std::vector<TopicRecord> records(kMaxTopics);
        for (int slot = 0; slot < c.topics_in_use; ++slot) records[slot] = topic("Topic", {{"Yes", 0}, {"No", 0}});
        scratch.write("VOTES.DAT", topic_bytes(records));
        std::vector<std::pair<int, int>> votes;
        for (int slot = 0; slot < c.voted; ++slot) votes.emplace_back(slot, 1);
        // The record has to carry the local caller's name, or its votes would not count for this
        // run.
        scratch.write("USER_IDX.DAT", user_bytes({user("Sysop", "", votes)}));
    }
    DoorHarness door;
    door.device.type("x");
    EXPECT_EQ(run_status_mode(door.context), c.exit_code);
    EXPECT_EQ(door.line.take(), banner() + color(white) + c.line + color(green) +
                                    "                         Press any key to continue...");
}

// A missing topic file and one without topics both mean nothing left to vote on, with exit code 0.
// The columns fit 39 minus half the length: 46 characters give 39 - 23 = 16, and 36 or 37 give 39
// - 18 = 21.
INSTANTIATE_TEST_SUITE_P(
    Counts, StatusReportTest,
    ::testing::Values(StatusCase{"no_topic_file", -1, 0, "\x1B[4;16HYou have voted on all the available questions.\n\r",
                                 0},
                      StatusCase{"no_topics", 0, 0, "\x1B[4;16HYou have voted on all the available questions.\n\r", 0},
                      StatusCase{"all_voted", 3, 3, "\x1B[4;16HYou have voted on all the available questions.\n\r", 0},
                      StatusCase{"one_left", 3, 2, "\x1B[4;21HYou have not voted on 1 question(s).\n\r", 1},
                      StatusCase{"twelve_left", 12, 0, "\x1B[4;21HYou have not voted on 12 question(s).\n\r", 1}),
    testing::CaseName());

TEST(StatusMode, FirstRunAddsTheCallersRecord) {
    ScratchDirectory scratch;
    DoorHarness door;
    door.device.type("x");
    run_status_mode(door.context);
    // Neither file was written before the run, so the caller's record is the whole of USER_IDX.DAT
    // afterwards.
    EXPECT_EQ(scratch.read("USER_IDX.DAT"), user_bytes({user("Sysop", "")}));
}

}  // namespace
}  // namespace plebix
