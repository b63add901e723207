#include "admin/screens_command.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "admin/admin_fixture.hpp"
#include "support/without_root.hpp"

namespace plebix::testing {
namespace {

using Screens = AdminFixture;

const char* const kScreenNames[] = {"SYSOP.MNU", "USER.MNU", "LIST.HDR", "RESULT.HDR"};

std::string shipped(const std::string& name) {
    std::ifstream in(std::filesystem::path(PLEBIX_SOURCE_DIR) / "data/screens" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(Screens, WritesTheShippedScreenFilesByteForByte) {
    const AdminRun result = run({"screens"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "Wrote SYSOP.MNU\nWrote USER.MNU\nWrote LIST.HDR\nWrote RESULT.HDR\n");
    for (const char* name : kScreenNames) {
        EXPECT_FALSE(shipped(name).empty()) << name;
        EXPECT_EQ(file_bytes(name), shipped(name)) << name;
    }
}

TEST_F(Screens, KeepsTheSysopsOwnUnderAnyCaseOfTheName) {
    scratch.write("user.mnu", "my own menu");
    scratch.write("LIST.HDR", "my own header");
    const AdminRun result = run({"screens"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "Wrote SYSOP.MNU\nKept user.mnu\nKept LIST.HDR\nWrote RESULT.HDR\n");
    EXPECT_EQ(file_bytes("user.mnu"), "my own menu");
    EXPECT_EQ(file_bytes("LIST.HDR"), "my own header");
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "USER.MNU"));
}

TEST_F(Screens, InitWithScreensMakesAWholeBoard) {
    const AdminRun result = run({"init", "--screens"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out,
              "Created VOTES.DAT with 50 free topic slots.\n"
              "Wrote SYSOP.MNU\nWrote USER.MNU\nWrote LIST.HDR\nWrote RESULT.HDR\n");
    EXPECT_EQ(file_bytes("VOTES.DAT").size(), kMaxTopics * kTopicRecordSize);
}

TEST_F(Screens, InitWithScreensOnAnExistingBoardStillAddsTheMissingScreens) {
    scratch.write("VOTES.DAT", "keep me");
    const AdminRun result = run({"init", "--screens"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, "VOTES.DAT already exists; it was left as it is\n");
    EXPECT_EQ(file_bytes("VOTES.DAT"), "keep me");
    EXPECT_EQ(file_bytes("RESULT.HDR"), shipped("RESULT.HDR"));
}

TEST_F(Screens, ADirectoryThatCannotBeWrittenIsAProblem) {
    run_without_root(scratch.path(), [&] {
        std::filesystem::permissions(scratch.path(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        const AdminRun result = run({"screens"});
        std::filesystem::permissions(scratch.path(), std::filesystem::perms::owner_all);
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.err.find("SYSOP.MNU: cannot be written: Permission denied\n"), 0u) << result.err;
    });
}

}  // namespace
}  // namespace plebix::testing
