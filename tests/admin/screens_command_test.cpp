/*
 * Runs the tool's screens command, and init with --screens, in a scratch directory and compares
 * the files and the printed lines with the screens kept in the source tree. The tests on the
 * command go through the shared admin fixture, so each looks at the exit code, the output and what
 * lies on disk. One test needs no directory: it draws the built-in screens on an emulated terminal
 * and inspects the resulting cells.
 */
#include "admin/screens_command.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "admin/admin_fixture.hpp"
#include "admin/default_screens.hpp"
#include "e2e/screen_reader.hpp"
#include "support/without_root.hpp"
#include "util/file_access.hpp"

namespace plebix::testing {
namespace {

using Screens = AdminFixture;

const char* const kScreenNames[] = {"SYSOP.MNU", "USER.MNU", "LIST.HDR", "RESULT.HDR"};

// A file that cannot be opened reads as an empty string, not as an error, so a caller has to rule
// out an empty result itself.
std::string shipped(const std::string& name) {
    std::ifstream in(std::filesystem::path(PLEBIX_SOURCE_DIR) / "data/screens" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(Screens, WritesTheShippedScreenFilesByteForByte) {
    const AdminRun result = run({"screens"});
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.out, "Wrote SYSOP.MNU\nWrote USER.MNU\nWrote LIST.HDR\nWrote RESULT.HDR\n");
    for (const char* name : kScreenNames) {
        // Without this, a missing source file would read as empty and could pass as equal to an
        // equally empty written one.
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
    // On a file system that tells case apart, a second USER.MNU could lie beside user.mnu; this
    // shows none was made.
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "USER.MNU"));
}

TEST_F(Screens, InitWithScreensMakesAWholeBoard) {
    const AdminRun result = run({"init", "--screens"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out,
              "Created VOTES.DAT with 50 free topic slots.\n"
              "Created USER_IDX.DAT, empty: each caller's record is added on the first call.\n"
              "Created VOTES.JNL, 128 KiB: every change is written to it before the data files.\n"
              "Made with mode 0664 and group " +
                  group_name(getegid()) +
                  ": every node's user needs to be in that group.\n"
                  "Wrote SYSOP.MNU\nWrote USER.MNU\nWrote LIST.HDR\nWrote RESULT.HDR\n"
                  "Next: cd " +
                  scratch.path().string() + " && plebix-admin add \"Your first topic?\" Yes No\n");
    EXPECT_EQ(file_bytes("VOTES.DAT").size(), kMaxTopics * kTopicRecordSize);
}

TEST_F(Screens, InitWithScreensOnAnExistingBoardStillAddsTheMissingScreens) {
    scratch.write("VOTES.DAT", "keep me");
    // 0664 is the mode init reports for the files it makes; setting it here keeps the umask out of
    // the result.
    std::filesystem::permissions(scratch.path() / "VOTES.DAT", std::filesystem::perms(0664));
    const AdminRun result = run({"init", "--screens"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_TRUE(result.out.starts_with("Kept VOTES.DAT as it is.\nCreated USER_IDX.DAT")) << result.out;
    EXPECT_EQ(file_bytes("VOTES.DAT"), "keep me");
    EXPECT_EQ(file_bytes("RESULT.HDR"), shipped("RESULT.HDR"));
}

// A light terminal's reset gives its own white background: the screens set black again
// with every reset, so nothing they draw lands on white, and what follows them (the
// door's prompt) starts on black too.
TEST(DefaultScreens, EveryGlyphHasItsOwnColoursOnATerminalWithAWhiteDefault) {
    for (const DefaultScreenFile& screen : default_screen_files()) {
        ScreenReader terminal(80, 25, ScreenEncoding::cp437);
        terminal.feed(screen.bytes);
        // The X stands for whatever is printed after the screen, so its cell takes the colours the
        // screen leaves in force.
        terminal.feed("X");
        const int after_row = terminal.cursor_row();
        // Writing the X moved the cursor one column on: an X in column 5 leaves it in column 6.
        const int after_column = terminal.cursor_column() - 1;
        for (int row = 1; row <= terminal.rows(); ++row) {
            for (int column = 1; column <= terminal.columns(); ++column) {
                const ScreenCell cell = terminal.cell(column, row);
                // Blank cells are passed over, so only cells with a visible character need colours
                // of their own.
                if (cell.text == " ") continue;
                EXPECT_NE(cell.background, kDefaultColor) << screen.name << " row " << row << " column " << column;
                EXPECT_NE(cell.foreground, kDefaultColor) << screen.name << " row " << row << " column " << column;
                EXPECT_NE(cell.foreground, cell.background) << screen.name << " row " << row << " column " << column;
            }
        }
        EXPECT_EQ(terminal.cell(after_column, after_row).background, kAnsiBlack) << screen.name;
    }
}

TEST_F(Screens, ADirectoryThatCannotBeWrittenIsAProblem) {
    run_without_root(scratch.path(), [&] {
        // Root is not held back by permission bits, hence the run without it. Read and execute let
        // the owner list and enter the directory but create nothing in it.
        std::filesystem::permissions(scratch.path(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        const AdminRun result = run({"screens"});
        // Given back before the checks, so that the scratch directory can be changed and removed
        // again whatever they find.
        std::filesystem::permissions(scratch.path(), std::filesystem::perms::owner_all);
        EXPECT_EQ(result.code, 1);
        // Position 0 means the message begins the error output; text before it would fail too.
        EXPECT_EQ(result.err.find("SYSOP.MNU: cannot be written: Permission denied\n"), 0u) << result.err;
    });
}

}  // namespace
}  // namespace plebix::testing
