// What check says about a board whose nodes could not all write it.

#include "admin/board_access.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "admin/admin_fixture.hpp"
#include "util/file_access.hpp"

namespace plebix::testing {
namespace {

namespace fs = std::filesystem;

// Replaces the whole mode, the setgid bit included: 0755 takes that bit off a directory that had
// 02775.
void set_mode(const fs::path& path, unsigned mode) { fs::permissions(path, fs::perms(mode)); }

// Each case starts from a board with nothing to report, does one kind of damage and compares the
// full list of problems, so an extra report fails as much as a missing one.
class BoardAccess : public AdminFixture {
protected:
    void SetUp() override {
        // A board as init makes it: the three files 0664 in a directory of their group.
        write_topics({});
        write_users({});
        write_board_file("VOTES.JNL", "");
        // The base class made the directory 02775; here the group cannot write it. That is no
        // problem as long as VOTES.JNL exists, which is why cases about a missing journal set a
        // directory mode of their own.
        fs::permissions(scratch.path(), fs::perms(0755));
    }

    // Read from the directory itself, because the scratch directory's group depends on the machine
    // and on who runs the test.
    std::string board_group() const {
        struct stat status {};
        ::stat(scratch.path().c_str(), &status);
        return group_name(status.st_gid);
    }

    std::vector<std::string> problems() const {
        std::vector<std::string> lines;
        for (const AccessProblem& problem : board_access_problems(scratch.path())) {
            // Joins the problem and its remedy, so one string comparison covers both.
            lines.push_back(problem.line + " | " + problem.fix);
        }
        return lines;
    }
};

TEST_F(BoardAccess, ABoardAsInitMakesItHasNone) {
    EXPECT_EQ(problems(), std::vector<std::string>{});
    EXPECT_EQ(run({"check"}).out, "No problems found.\n");
}

TEST_F(BoardAccess, EachThingANodeNeedsIsNamedWithWhatMendsIt) {
    // The test's own process makes the files, so its effective user is the owner the messages
    // name.
    const std::string owner = "(owner " + user_name(::geteuid()) + ", group " + board_group() + ")";
    // Returns a damage function for the table. The mode is captured by value because the parameter
    // is gone by the time the inner lambda runs.
    const auto without_journal_in = [](unsigned directory_mode) {
        return [directory_mode](const fs::path& b) {
            fs::remove(b / "VOTES.JNL");
            set_mode(b, directory_mode);
        };
    };
    const std::string no_journal = "VOTES.JNL is missing and the board directory is mode ";
    const std::string cannot_create =
        " " + owner + ": the other nodes' users cannot create it, so their changes are refused | plebix-admin init";
    struct Case {
        const char* name;
        std::function<void(const fs::path& board)> damage;
        std::vector<std::string> problems;
    };
    // The remedy adds just the group bits that are missing: 0644 needs g+w, 0624 needs g+r and
    // 0600 needs g+rw, though its line speaks only of writing. Mode 0666 passes, as everyone may
    // write. To create the journal, a user needs both write and search permission on the
    // directory: 02765 gives the group 6, which lacks search, so it is reported, while 02757
    // passes through the 7 for others.
    const Case cases[] = {
        {"made by a node with umask 022",
         [](const fs::path& b) { set_mode(b / "USER_IDX.DAT", 0644); },
         {"USER_IDX.DAT is mode 0644 " + owner + ": the other nodes' users cannot write it | chmod g+w USER_IDX.DAT"}},
        {"owner only",
         [](const fs::path& b) { set_mode(b / "VOTES.DAT", 0600); },
         {"VOTES.DAT is mode 0600 " + owner + ": the other nodes' users cannot write it | chmod g+rw VOTES.DAT"}},
        {"not readable by the group",
         [](const fs::path& b) { set_mode(b / "VOTES.DAT", 0624); },
         {"VOTES.DAT is mode 0624 " + owner + ": the other nodes' users cannot read it | chmod g+r VOTES.DAT"}},
        {"missing USER_IDX.DAT",
         [](const fs::path& b) { fs::remove(b / "USER_IDX.DAT"); },
         {"USER_IDX.DAT is missing: the first caller's node would make it with that node's own user and mode, and "
          "other nodes could not write it | plebix-admin init"}},
        {"shared with everyone", [](const fs::path& b) { set_mode(b / "USER_IDX.DAT", 0666); }, {}},
        {"directory group-writable without setgid",
         [](const fs::path& b) { set_mode(b, 0775); },
         {"the board directory is group-writable but not setgid: a file made in it later gets its maker's group, "
          "not " +
          board_group() + " | chmod g+s ."}},
        {"setgid directory", [](const fs::path& b) { set_mode(b, 02775); }, {}},
        {"journal made by a node with umask 022",
         [](const fs::path& b) { set_mode(b / "VOTES.JNL", 0644); },
         {"VOTES.JNL is mode 0644 " + owner + ": the other nodes' users cannot write it | chmod g+w VOTES.JNL"}},
        {"journal owner only",
         [](const fs::path& b) { set_mode(b / "VOTES.JNL", 0600); },
         {"VOTES.JNL is mode 0600 " + owner + ": the other nodes' users cannot write it | chmod g+rw VOTES.JNL"}},
        {"journal shared with everyone", [](const fs::path& b) { set_mode(b / "VOTES.JNL", 0666); }, {}},
        {"no journal, setgid directory the group cannot write",
         without_journal_in(02755),
         {no_journal + "2755" + cannot_create}},
        {"no journal, directory of the owner only", without_journal_in(0700), {no_journal + "0700" + cannot_create}},
        {"no journal, group may write but not search",
         without_journal_in(02765),
         {no_journal + "2765" + cannot_create}},
        {"no journal, the group may create it", without_journal_in(02775), {}},
        {"no journal, everyone may create it", without_journal_in(02757), {}},
    };
    for (const Case& c : cases) {
        // Undoes the previous case's damage by writing the three files again and resetting all the
        // modes. gtest has already called it once, so for the first case this is only a repeat.
        SetUp();
        c.damage(scratch.path());
        EXPECT_EQ(problems(), c.problems) << c.name;
    }
}

TEST_F(BoardAccess, AFileOfAnotherGroupThanTheBoard) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file another group takes root";
    // An owner of -1 leaves the owner as it is, so only the group changes. The file keeps mode
    // 0664, and the group is the one problem expected.
    ASSERT_EQ(::chown((scratch.path() / "USER_IDX.DAT").c_str(), static_cast<uid_t>(-1), 4242), 0);
    EXPECT_EQ(problems(), (std::vector<std::string>{"USER_IDX.DAT has group 4242, the board directory " +
                                                    board_group() + " | chgrp " + board_group() + " USER_IDX.DAT"}));
}

// Follows one problem through the whole command: it makes the exit code 1, and its remedy is
// printed after a cd to the board, because the chmod names the file without its directory.
TEST_F(BoardAccess, CheckCountsThemAsProblemsAndSaysWhatToRunInTheBoard) {
    set_mode(scratch.path() / "USER_IDX.DAT", 0644);
    const AdminRun result = run({"check"});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "USER_IDX.DAT is mode 0644 (owner " + user_name(::geteuid()) + ", group " + board_group() +
                              "): the other nodes' users cannot write it; run: cd " + scratch.path().string() +
                              " && chmod g+w USER_IDX.DAT\n");
}

}  // namespace
}  // namespace plebix::testing
