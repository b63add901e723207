/*
 * Checks that the init command creates an empty topic file and leaves an existing one alone, and
 * that the -C option moves a command into another directory. The tests start without data files,
 * run the command and look at the directory afterwards.
 */
#include "admin/init_command.hpp"

#include <gtest/gtest.h>

#include "admin/admin_fixture.hpp"

namespace plebix::testing {
namespace {

using Init = AdminFixture;

TEST_F(Init, CreatesFiftyFreeRecordsOfZeroBytes) {
    const AdminRun result = run({"init"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "Created VOTES.DAT with 50 free topic slots.\n");
    EXPECT_EQ(result.err, "");
    // 50 records of 3409 bytes.
    EXPECT_EQ(file_bytes("VOTES.DAT"), std::string(170'450, '\0'));
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "USER_IDX.DAT"));
    // A new board passes the check although it has no user file yet.
    EXPECT_EQ(run({"check"}).out, "No problems found.\n");
}

TEST_F(Init, RefusesToTouchAnExistingFile) {
    scratch.write("VOTES.DAT", "keep me");
    const AdminRun result = run({"init"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "VOTES.DAT already exists; it was left as it is\n");
    EXPECT_EQ(file_bytes("VOTES.DAT"), "keep me");
}

TEST_F(Init, RefusesAnExistingFileUnderAnyCaseOfItsName) {
    // The door would open this one, so a second file beside it would never be read.
    scratch.write("votes.dat", "keep me");
    // The names are compared without regard to case, so init must refuse here as well.
    EXPECT_EQ(run({"init"}).code, 1);
    EXPECT_EQ(file_bytes("votes.dat"), "keep me");
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "VOTES.DAT"));
}

TEST_F(Init, DashCWorksInTheNamedDirectoryAsIfStartedThere) {
    std::filesystem::create_directory(scratch.path() / "board");
    // The relative name is resolved against the scratch directory; the list call below gives the
    // absolute path instead.
    const AdminRun result = run({"-C", "board", "init"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(file_bytes("board/VOTES.DAT").size(), kMaxTopics * kTopicRecordSize);
    // Nothing may be created in the starting directory.
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "VOTES.DAT"));
    EXPECT_EQ(run({"-C", "board", "add", "Lunch"}).code, 0);
    EXPECT_EQ(run({"-C", (scratch.path() / "board").string(), "list"}).out,
              " No. Slot Votes Topic\n   1    0     0 Lunch\n");
}

TEST_F(Init, DashCOfADirectoryThatIsNotThereIsAUsageError) {
    const AdminRun result = run({"-C", "nowhere", "init"});
    // Usage errors exit with 2, a refused init with 1.
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, "plebix-admin: -C nowhere: no such directory\n");
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "nowhere"));
}

}  // namespace
}  // namespace plebix::testing
