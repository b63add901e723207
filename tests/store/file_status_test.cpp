/*
 * Pins the three forms of a FileStatus: success, a failed call with its errno, and a refusal with
 * a reason in words.
 */
#include "store/file_status.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace plebix {
namespace {

TEST(FileStatus, OkByDefaultWithNoMessage) {
    const FileStatus status;
    EXPECT_TRUE(status.ok());
    EXPECT_EQ(status.error(), 0);
    EXPECT_EQ(status.message(), "");
}

TEST(FileStatus, FailedCallNamesFileActionAndErrno) {
    const FileStatus status("VOTES.DAT", "written", ENOSPC);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.file_name(), "VOTES.DAT");
    EXPECT_EQ(status.error(), ENOSPC);
    // The text after the colon is the system's wording for ENOSPC, so the match depends on the
    // platform's error strings.
    EXPECT_EQ(status.message(), "VOTES.DAT could not be written: No space left on device");
}

TEST(FileStatus, RefusalCarriesItsOwnReason) {
    const FileStatus status("VOTES.DAT", "opened", "not a regular file");
    EXPECT_FALSE(status.ok());
    // Zero does not mean success here: a refusal has no errno, so only ok() tells it from the
    // default status.
    EXPECT_EQ(status.error(), 0);
    EXPECT_EQ(status.message(), "VOTES.DAT could not be opened: not a regular file");
}

}  // namespace
}  // namespace plebix
