/*
 * Drives read_user_idx, which finds the caller named by the drop file in USER_IDX.DAT or adds a
 * record for a new one. Each test puts a name into the harness, calls the function, and compares
 * the stored bytes, the current user or the text sent to the caller.
 */
#include "app/caller_record.hpp"

#include <gtest/gtest.h>

#include "store/store_fixture.hpp"
#include "support/door_harness.hpp"
#include "util/end_of_run.hpp"

namespace plebix {
namespace {

using testing::DoorHarness;
using testing::ScratchDirectory;
using testing::user;
using testing::user_bytes;

// The lookup ignores case: JOHN SMITH finds John Smith and takes over the stored spelling and
// votes. The file check at the end covers both calls, since a duplicate added by the first would
// show there too.
TEST(CallerRecord, ANewCallerIsAddedAndAKnownOneFoundInTheStoredSpelling) {
    ScratchDirectory scratch;
    scratch.write("USER_IDX.DAT", user_bytes({user("John", "Smith", {{3, 2}})}));
    DoorHarness door;
    door.runtime.info.caller_first_name = "JOHN";
    door.runtime.info.caller_last_name = "SMITH";
    read_user_idx(door.context);
    EXPECT_EQ(door.context.current_user, user("John", "Smith", {{3, 2}}));

    door.runtime.info.caller_first_name = "Ann";
    door.runtime.info.caller_last_name = "Lee";
    read_user_idx(door.context);
    EXPECT_EQ(scratch.read("USER_IDX.DAT"), user_bytes({user("John", "Smith", {{3, 2}}), user("Ann", "Lee")}));
}

TEST(CallerRecord, ControlBytesOfADropFileNameNeverReachTheFile) {
    ScratchDirectory scratch;
    DoorHarness door;
    // Just the control bytes are dropped. The printable rest of an escape sequence stays, so ESC
    // [2J leaves [2J in the name.
    door.runtime.info.caller_first_name = "Eve\x1B[2J";
    door.runtime.info.caller_last_name = "Ro\x07se";
    read_user_idx(door.context);
    EXPECT_EQ(scratch.read("USER_IDX.DAT"), user_bytes({user("Eve[2J", "Rose")}));
    EXPECT_EQ(door.context.current_user.first_name, "Eve[2J");
}

TEST(CallerRecord, AFileThatCanBeNeitherReadNorWrittenEndsTheRunWithTheReason) {
    ScratchDirectory scratch;
    // A directory under the file's name makes opening it fail for reading and for writing.
    std::filesystem::create_directory(scratch.path() / "USER_IDX.DAT");
    DoorHarness door;
    door.device.type(" ");
    EXPECT_THROW(read_user_idx(door.context), EndOfRun);
    const std::string sent = door.line.take();
    // rfind with position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(sent.rfind("\n\rError creatings USER_IDX.DAT in read_user_idx function.\n\rUSER_IDX.DAT", 0), 0U) << sent;
    EXPECT_NE(
        sent.find("\n\rPlease alert the author of this problem.\n\rPress any key to continue...\n\rExiting...\n\r"),
        std::string::npos)
        << sent;
}

}  // namespace
}  // namespace plebix
