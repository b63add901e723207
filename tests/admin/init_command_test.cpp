/*
 * Runs the init command in scratch directories and checks which of VOTES.DAT, USER_IDX.DAT and
 * VOTES.JNL it creates, with what content, mode and group, and what it tells the sysop to do next.
 * Existing files are planted with short marker texts, so that any overwriting shows as a changed
 * text. Several tests finish with another command, such as check or add, to show that the new
 * board is usable. The umask and the directory's mode and group are set before init runs, since
 * they decide what a newly created file gets.
 */
#include "admin/init_command.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/file_access.hpp"

#include "admin/admin_fixture.hpp"

namespace plebix::testing {
namespace {

using Init = AdminFixture;

// The sysop's umask for the test's length.
class Umask {
public:
    // umask sets the new mask and returns the old one in the same call, which is the only portable
    // way to read it. The mask belongs to the whole process, so the destructor has to put it back
    // for later tests. The object needs a name: an unnamed temporary would restore the mask before
    // init runs.
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }

private:
    mode_t previous_;
};

mode_t mode_of(const std::filesystem::path& path) {
    // Zeroed so that a failed stat, which EXPECT reports without leaving the function, gives mode
    // 0 and not a random value.
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    // Drops the file type but keeps the setuid, setgid and sticky bits, so a comparison with 0664
    // also demands that none of those is set.
    return status.st_mode & 07777;
}

gid_t group_of(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_gid;
}

TEST_F(Init, MakesTheThreeFilesGroupWritableWhateverTheUmask) {
    // This mask would turn a requested 0664 into 0644 and shut out the other nodes' users, so init
    // cannot rely on the mode it passes when creating a file.
    const Umask usual(022);
    const AdminRun result = run({"init"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out,
              "Created VOTES.DAT with 50 free topic slots.\n"
              "Created USER_IDX.DAT, empty: each caller's record is added on the first call.\n"
              "Created VOTES.JNL, 128 KiB: every change is written to it before the data files.\n"
              "Made with mode 0664 and group " +
                  group_name(::getegid()) +
                  ": every node's user needs to be in that group.\n"
                  "Next: cd " +
                  scratch.path().string() + " && plebix-admin screens\n");
    EXPECT_EQ(result.err, "");
    // 50 records of 3409 bytes, all zero: a free slot is a record of zeros.
    EXPECT_EQ(file_bytes("VOTES.DAT"), std::string(170'450, '\0'));
    EXPECT_EQ(file_bytes("USER_IDX.DAT"), "");
    EXPECT_EQ(mode_of(scratch.path() / "VOTES.DAT"), 0664u);
    EXPECT_EQ(mode_of(scratch.path() / "USER_IDX.DAT"), 0664u);
    // As the first change would have made it: its full length, no records.
    EXPECT_EQ(file_bytes("VOTES.JNL"), std::string(128 * 1024, '\0'));
    EXPECT_EQ(mode_of(scratch.path() / "VOTES.JNL"), 0664u);
    EXPECT_EQ(run({"check"}).out, "No problems found.\n");
}

TEST_F(Init, InASetgidDirectoryAllThreeFilesTakeItsGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving the directory another group takes root";
    constexpr gid_t kBoardGroup = 4242;
    // An owner of -1 leaves the owner unchanged; only the group is set.
    ASSERT_EQ(::chown(scratch.path().c_str(), static_cast<uid_t>(-1), kBoardGroup), 0);
    // The leading 2 is the setgid bit, which makes files created in the directory take its group
    // instead of the process's group.
    std::filesystem::permissions(scratch.path(), std::filesystem::perms(02775));
    const AdminRun result = run({"init"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(group_of(scratch.path() / "VOTES.DAT"), kBoardGroup);
    EXPECT_EQ(group_of(scratch.path() / "USER_IDX.DAT"), kBoardGroup);
    EXPECT_EQ(group_of(scratch.path() / "VOTES.JNL"), kBoardGroup);
    // The group is expected as a bare number, so the test needs a system on which group 4242 has
    // no name.
    EXPECT_NE(result.out.find("Made with mode 0664 and group 4242:"), std::string::npos) << result.out;
    EXPECT_EQ(run({"check"}).out, "No problems found.\n");
}

TEST_F(Init, NextIsWhatTheBoardStillNeedsForItsNodes) {
    // Group-writable but not setgid: a file made there later would get its maker's group.
    std::filesystem::permissions(scratch.path(), std::filesystem::perms(0775));
    // The missing setgid bit is not an error: init still succeeds, and the chmod takes the place
    // of the screens command as the next step. Only the end of the output is compared, as the
    // lines before it are covered by the first test.
    const AdminRun result = run({"init"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_TRUE(result.out.ends_with(
        "the board directory is group-writable but not setgid: a file made in it "
        "later gets its maker's group, not " +
        group_name(group_of(scratch.path())) + "\nNext: cd " + scratch.path().string() + " && chmod g+s .\n"))
        << result.out;
}

TEST_F(Init, MakesOnlyWhatIsMissingAndKeepsTheRest) {
    // The journal takes the board's mode even beside a kept VOTES.DAT of another one.
    const Umask usual(022);
    struct Case {
        const char* name;
        std::vector<const char*> existing;
        // Just the start of the output is compared, so it has to reach as far as the first file
        // created.
        std::string out_start;
        std::vector<const char*> made;
    };
    const Case cases[] = {
        {"a topic file",
         {"VOTES.DAT"},
         "Kept VOTES.DAT as it is.\nCreated USER_IDX.DAT, empty",
         {"USER_IDX.DAT", "VOTES.JNL"}},
        {"both data files of a board from before the journal",
         {"VOTES.DAT", "USER_IDX.DAT"},
         "Kept VOTES.DAT as it is.\nKept USER_IDX.DAT as it is.\nCreated VOTES.JNL, 128 KiB",
         {"VOTES.JNL"}},
    };
    for (const Case& c : cases) {
        // A new directory for each case; the files init made for the first would otherwise count
        // as existing in the second. The fixture's own directory stays out of it, hence -C.
        const ScratchDirectory board;
        // Seven bytes are no valid topic file, yet init succeeds: it goes by a file's presence and
        // does not judge its content.
        for (const char* name : c.existing) board.write(name, "keep me");
        const AdminRun result = run({"-C", board.path().string(), "init"});
        EXPECT_EQ(result.code, 0) << c.name << ": " << result.err;
        EXPECT_TRUE(result.out.starts_with(c.out_start)) << c.name << ": " << result.out;
        for (const char* name : c.existing) EXPECT_EQ(board.read(name), "keep me") << c.name << ": " << name;
        for (const char* name : c.made) EXPECT_EQ(mode_of(board.path() / name), 0664u) << c.name << ": " << name;
    }
}

TEST_F(Init, RefusesWhenAllThreeFilesExist) {
    scratch.write("VOTES.DAT", "keep me");
    // The lower-case name counts as USER_IDX.DAT. If case mattered, init would find one file
    // missing and create it instead of refusing.
    scratch.write("user_idx.dat", "and me");
    scratch.write("VOTES.JNL", "and me too");
    const AdminRun result = run({"init"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "VOTES.DAT, USER_IDX.DAT and VOTES.JNL already exist; they were left as they are\n");
    EXPECT_EQ(file_bytes("VOTES.DAT"), "keep me");
    EXPECT_EQ(file_bytes("user_idx.dat"), "and me");
    EXPECT_EQ(file_bytes("VOTES.JNL"), "and me too");
}

TEST_F(Init, RefusesAJournalWhoseTopicFileIsGone) {
    // Its records name VOTES.DAT's offsets: written into a fresh file they would be
    // counts in free slots.
    for (const std::vector<const char*>& existing : {std::vector<const char*>{}, {"USER_IDX.DAT"}}) {
        // The loop covers a board with the journal alone and one that also has its user file.
        // Neither has a VOTES.DAT, and that alone decides the refusal.
        const ScratchDirectory board;
        board.write("votes.jnl", "a change");
        for (const char* name : existing) board.write(name, "keep me");
        const AdminRun result = run({"-C", board.path().string(), "init"});
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.out, "");
        // The message gives the journal's name as it is spelled on disk, so the rm command works
        // as printed where file names are case-sensitive.
        EXPECT_EQ(result.err,
                  "votes.jnl may hold changes to a VOTES.DAT that is gone, and a node would write them into a new "
                  "one; nothing was created (to start the board afresh: rm votes.jnl)\n");
        EXPECT_EQ(board.read("votes.jnl"), "a change");
        EXPECT_FALSE(std::filesystem::exists(board.path() / "VOTES.DAT"));
        // USER_IDX.DAT must be there only if the test put it there: the refusal comes before any
        // file is created, not just before VOTES.DAT.
        EXPECT_EQ(std::filesystem::exists(board.path() / "USER_IDX.DAT"), !existing.empty());
    }
}

TEST_F(Init, KeepsAnExistingFileUnderAnyCaseOfItsName) {
    // The door would open this one, so a second file beside it would never be read.
    scratch.write("votes.dat", "keep me");
    EXPECT_EQ(run({"init"}).code, 0);
    EXPECT_EQ(file_bytes("votes.dat"), "keep me");
    // Means something only on a case-sensitive file system; elsewhere this name would find
    // votes.dat.
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "VOTES.DAT"));
}

TEST_F(Init, DashCWorksInTheNamedDirectoryAsIfStartedThere) {
    std::filesystem::create_directory(scratch.path() / "board");
    // The relative name is resolved against the scratch directory, where the run starts. The list
    // command further down gives the same directory by its full path and must find the topic that
    // add stored.
    const AdminRun result = run({"-C", "board", "init"});
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(file_bytes("board/VOTES.DAT").size(), kMaxTopics * kTopicRecordSize);
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "VOTES.DAT"));
    EXPECT_EQ(run({"-C", "board", "add", "Lunch"}).code, 0);
    EXPECT_EQ(run({"-C", (scratch.path() / "board").string(), "list"}).out,
              " No. Slot Votes Topic\n   1    0     0 Lunch\n");
}

TEST_F(Init, DashCOfADirectoryThatIsNotThereIsAUsageError) {
    const AdminRun result = run({"-C", "nowhere", "init"});
    // A usage error exits with 2, whereas a refusal over the state of the board's files exits with
    // 1, so a script can tell them apart.
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, "plebix-admin: -C nowhere: no such directory\n");
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "nowhere"));
}

}  // namespace
}  // namespace plebix::testing
