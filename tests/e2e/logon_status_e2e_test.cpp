// The logon-status sample as a BBS runs it from a logon script, with no PATH: it finds the
// door beside its share directory, tells the caller whether topics wait, and says the
// door could not run (never that topics wait) when it could not.

#include "e2e/lunch_board.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace plebix {
namespace {

namespace fs = std::filesystem;

// An installed tree: PREFIX/bin/plebix and PREFIX/share/plebix/samples/logon-status.
class LogonStatus : public LunchBoard {
protected:
    // The tree starts with the script alone; a test that wants the door calls install_door()
    // itself. The directories come first because copy_file makes no parents, and the copy takes
    // over the source's permissions, which matter since the script is executed directly.
    LogonStatus() {
        fs::create_directories(prefix.path() / "share/plebix/samples");
        fs::copy_file(fs::path(PLEBIX_SOURCE_DIR) / "data/samples/logon-status", script());
    }

    fs::path script() const { return prefix.path() / "share/plebix/samples/logon-status"; }
    void install_door() const {
        fs::create_directories(prefix.path() / "bin");
        fs::create_symlink(PLEBIX_BINARY, prefix.path() / "bin/plebix");
    }

    // The same 3 goes into the drop file and the script's second argument, so change them
    // together. A PtySession can be neither copied nor moved, and its user_ may refer to its own
    // terminal_: returning a temporary builds it straight in the caller's variable.
    PtySession run_for(const std::string& full_name) const {
        const std::string directory = board.write_drop_file(3, "DOOR.SYS", door_sys_text({3, full_name, 60, 0}));
        PtyOptions options;
        options.binary = script().string();
        options.arguments = {board.path().string(), "3", (board.path() / directory).string()};
        options.environment = {"TERM=xterm-256color", "LANG=C.UTF-8", "PLEBIX_LOG=none"};
        return PtySession(options);
    }

    // A second temporary directory apart from the inherited board; just its path is used, as the
    // install prefix.
    TempBoard prefix;
};

// USER_IDX.DAT holds Jane Caller's record alone, so this name has no vote for "Lunch".
TEST_F(LogonStatus, TellsACallerWithoutAVoteThatTopicsWait) {
    install_door();
    PtySession script = run_for("Fresh Caller");
    // The key has to come before wait_exit: a script still waiting at its pause would be killed at
    // the timeout.
    answer(script, "Press any key to continue...", " ");
    EXPECT_EQ(script.wait_exit(kExitTimeout), 0) << script.describe();
    EXPECT_NE(script.raw_output().find("New topics wait for your vote"), std::string::npos) << script.describe();
}

// Jane's stored vote for Soup covers slot 0, the one topic on the board, which leaves nothing new.
TEST_F(LogonStatus, TellsACallerWhoVotedThatNothingIsNew) {
    install_door();
    PtySession script = run_for("Jane Caller");
    answer(script, "Press any key to continue...", " ");
    EXPECT_EQ(script.wait_exit(kExitTimeout), 0) << script.describe();
    EXPECT_NE(script.raw_output().find("No new topics to vote on."), std::string::npos) << script.describe();
}

// No key is sent here, so the script must end without a pause, and still with exit code 0.
TEST_F(LogonStatus, WithoutTheDoorItSaysSoAndNeverThatTopicsWait) {
    if (fs::exists("/usr/bin/plebix")) GTEST_SKIP() << "a plebix is installed in /usr/bin, where the script looks";
    PtySession script = run_for("Fresh Caller");
    EXPECT_EQ(script.wait_exit(kExitTimeout), 0) << script.describe();
    EXPECT_NE(script.raw_output().find("The voting booth could not be started; please tell the sysop."),
              std::string::npos)
        << script.describe();
    EXPECT_EQ(script.raw_output().find("New topics wait"), std::string::npos) << script.describe();
}

// The options are spelled out because run_for() would write a drop file; here the directory does
// not exist.
TEST_F(LogonStatus, ADoorThatCannotReadItsDropFileIsNoTopicWaiting) {
    install_door();
    PtyOptions options;
    options.binary = script().string();
    options.arguments = {board.path().string(), "3", (board.path() / "no-such-node").string()};
    options.environment = {"TERM=xterm-256color", "LANG=C.UTF-8", "PLEBIX_LOG=none"};
    PtySession script(options);
    EXPECT_EQ(script.wait_exit(kExitTimeout), 0) << script.describe();
    EXPECT_NE(script.raw_output().find("could not be started"), std::string::npos) << script.describe();
    EXPECT_NE(script.raw_output().find("Cannot open input file."), std::string::npos) << script.describe();
}

}  // namespace
}  // namespace plebix
