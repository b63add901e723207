/*
 * Passes three outcomes of a change to report_unstored_change and compares the exact bytes the
 * caller is sent, one white line unless the change was stored.
 */
#include "app/unstored_change.hpp"

#include <gtest/gtest.h>

#include "support/door_harness.hpp"

namespace plebix {
namespace {

using testing::DoorHarness;

TEST(UnstoredChange, OneWhiteLineSaysWhyAndStoredSaysNothing) {
    DoorHarness door;
    report_unstored_change(door.context, ChangeResult::stored, FileStatus());
    EXPECT_EQ(door.line.take(), "");
    report_unstored_change(door.context, ChangeResult::topic_gone, FileStatus());
    EXPECT_EQ(door.line.take(),
              "\x1B[1;37m\x1B[40m\n\rThis topic was changed or deleted meanwhile; nothing was stored.\n\r");
    // The status gives file, failed action and reason, which the sentence takes in that order.
    report_unstored_change(door.context, ChangeResult::file_problem,
                           FileStatus("VOTES.DAT", "written", "No space left"));
    EXPECT_EQ(door.line.take(),
              "\x1B[1;37m\x1B[40m\n\rVOTES.DAT could not be written: No space left; nothing was stored.\n\r");
}

}  // namespace
}  // namespace plebix
