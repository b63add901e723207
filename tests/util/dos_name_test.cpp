/*
 * Checks how a DOS name in any case finds its file where the file system tells cases apart.
 * resolve_dos_name always gives a path and falls back to the name as given, while find_dos_name
 * gives std::nullopt without a match; resolve_dos_path applies the lookup to the last part of a
 * path, and file_exists reports whether there is an entry. The tests use real files, and two of
 * them need names that differ only in case to exist side by side.
 */
#include "util/dos_name.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/door_harness.hpp"
#include "support/without_root.hpp"

namespace plebix {
namespace {

namespace fs = std::filesystem;

class DosNameTest : public ::testing::Test {
protected:
    testing::ScratchDirectory scratch;
    // Bound to the path of scratch, so scratch has to be declared first: members are initialised
    // in the order of their declaration.
    const fs::path& dir = scratch.path();
};

TEST_F(DosNameTest, TheExactNameWinsWhenItExists) {
    scratch.write("DOOR.SYS", "upper");
    scratch.write("door.sys", "lower");
    EXPECT_EQ(resolve_dos_name(dir, "DOOR.SYS"), dir / "DOOR.SYS");
    // This is the line that proves the preference: a lookup that only ignored case and took the
    // first name in sorted order would answer DOOR.SYS here as well.
    EXPECT_EQ(resolve_dos_name(dir, "door.sys"), dir / "door.sys");
}

TEST_F(DosNameTest, OtherwiseTheNameIsMatchedIgnoringCase) {
    scratch.write("dorinfo1.def", "");
    scratch.write("Votes.Dat", "");
    fs::create_directory(dir / "screens");
    EXPECT_EQ(resolve_dos_name(dir, "DORINFO1.DEF"), dir / "dorinfo1.def");
    EXPECT_EQ(resolve_dos_name(dir, "VOTES.DAT"), dir / "Votes.Dat");
    EXPECT_EQ(resolve_dos_name(dir, "SCREENS"), dir / "screens");
}

TEST_F(DosNameTest, OfSeveralMatchesTheFirstInSortedOrderIsTaken) {
    scratch.write("door.SYS", "");
    scratch.write("Door.sys", "");
    scratch.write("dOOR.sys", "");
    // Upper-case letters sort before lower-case ones in byte order, so the D of "Door.sys" beats
    // the two names that begin with d. Sorting makes the answer independent of the order in which
    // the directory lists its entries.
    EXPECT_EQ(resolve_dos_name(dir, "DOOR.SYS"), dir / "Door.sys");
}

TEST_F(DosNameTest, WithoutAMatchTheNameIsKeptAsGiven) {
    // One name merely begins with the wanted name and the other is its tail; only a match of the
    // whole name counts.
    scratch.write("DOOR.SYS.BAK", "");
    scratch.write("OOR.SYS", "");
    EXPECT_EQ(resolve_dos_name(dir, "DOOR.SYS"), dir / "DOOR.SYS");
    EXPECT_EQ(find_dos_name(dir, "DOOR.SYS"), std::nullopt);
    EXPECT_EQ(find_dos_name(dir, "door.sys.bak"), dir / "DOOR.SYS.BAK");
}

TEST_F(DosNameTest, OnlyAsciiLettersFoldTheirCase) {
    scratch.write(
        "\x8e"
        "BC.TXT",
        "");  // CP437 upper-case A with diaeresis
    // 0x84 is the lower-case form of that letter in CP437, yet the two bytes do not match, since
    // bytes from 0x80 up are compared as they are.
    EXPECT_EQ(find_dos_name(dir,
                            "\x84"
                            "bc.txt"),
              std::nullopt);
    // With the same first byte on both sides the ASCII letters after it still fold, and the path
    // returned has the spelling on disk.
    EXPECT_EQ(find_dos_name(dir,
                            "\x8e"
                            "bc.txt"),
              dir / ("\x8e"
                     "BC.TXT"));
}

TEST_F(DosNameTest, AMissingOrUnreadableDirectoryGivesTheNameAsGiven) {
    EXPECT_EQ(resolve_dos_name(dir / "missing", "DOOR.SYS"), dir / "missing" / "DOOR.SYS");
    scratch.write("plain", "");
    // A plain file in the place of the directory cannot be listed, and this is treated like a
    // missing directory.
    EXPECT_EQ(resolve_dos_name(dir / "plain", "X"), dir / "plain" / "X");

    fs::create_directory(dir / "locked");
    scratch.write("locked/door.sys", "");
    // Root passes over permission bits and would find door.sys in spite of mode 0, so the check
    // has to run without root. The mode is set back to 0700 afterwards so that the directory can
    // be entered and cleared again.
    testing::run_without_root(dir, [&] {
        ::chmod((dir / "locked").c_str(), 0);
        EXPECT_EQ(resolve_dos_name(dir / "locked", "DOOR.SYS"), dir / "locked" / "DOOR.SYS");
        ::chmod((dir / "locked").c_str(), 0700);
    });
}

TEST_F(DosNameTest, AnEmptyDirectoryIsTheCurrentOneAndStaysRelative) {
    scratch.write("chain.txt", "");  // the scratch directory is the current one
    // The result must not become "./chain.txt": fs::path compares part by part, so the two would
    // differ.
    EXPECT_EQ(resolve_dos_name("", "CHAIN.TXT"), fs::path("chain.txt"));
    EXPECT_EQ(resolve_dos_name("", "DOOR.SYS"), fs::path("DOOR.SYS"));
}

TEST_F(DosNameTest, APathIsResolvedInItsOwnParentDirectory) {
    fs::create_directory(dir / "Nodes");
    scratch.write("Nodes/door.sys", "");
    scratch.write("result.hdr", "");
    EXPECT_EQ(resolve_dos_path(dir / "Nodes" / "DOOR.SYS"), dir / "Nodes" / "door.sys");
    // A path without a parent is looked up in the current directory, by the same rule as the empty
    // directory above.
    EXPECT_EQ(resolve_dos_path("RESULT.HDR"), fs::path("result.hdr"));
    // Directories above the last part are taken as written.
    EXPECT_EQ(resolve_dos_path(dir / "NODES" / "DOOR.SYS"), dir / "NODES" / "DOOR.SYS");
}

TEST(FileExists, FindsFilesAndDirectoriesInAnyCase) {
    testing::ScratchDirectory directory;
    directory.write("VOTES.DAT", "");
    std::filesystem::create_directory(directory.path() / "SCREENS");
    const std::string base = directory.path().string() + "/";

    EXPECT_TRUE(file_exists(base + "VOTES.DAT"));
    EXPECT_TRUE(file_exists(base + "votes.dat"));
    EXPECT_TRUE(file_exists(base + "screens"));
    EXPECT_TRUE(file_exists("Votes.Dat"));  // relative to the current directory
    EXPECT_FALSE(file_exists(base + "USER_IDX.DAT"));
    EXPECT_FALSE(file_exists(base + "VOTES.DA"));
    // A missing parent directory is a plain false and not an error.
    EXPECT_FALSE(file_exists(base + "nowhere/VOTES.DAT"));
}

}  // namespace
}  // namespace plebix
