// The door's log as the sysop reads it: PLEBIX_LOG names a file, and every run leaves its
// start, what went wrong and why it ended there, never on the caller's line.

#include "e2e/line_drop.hpp"
#include "e2e/lunch_board.hpp"
#include "e2e/remote_run.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace plebix {
namespace {

namespace fs = std::filesystem;

// The lines of the log without the time and process in front ("2027-01-01 16:34:43 +0000
// plebix[123]: ").
std::vector<std::string> log_events(const fs::path& path) {
    // A path that does not exist gives no lines and so an empty list, which fails the comparisons
    // below instead of throwing.
    std::ifstream in(path);
    std::vector<std::string> events;
    for (std::string line; std::getline(in, line);) {
        // The stamp ends at the first "]: ", and those three characters are skipped too: "...
        // plebix[123]: node 3: end" becomes "node 3: end". A line without a stamp is marked, not
        // dropped, so it cannot match an expected event by chance.
        const std::size_t start = line.find("]: ");
        events.push_back(start == std::string::npos ? "unstamped: " + line : line.substr(start + 3));
    }
    return events;
}

// Runs the door with its log inside the board's own directory. Most checks compare the whole list
// of events, so one additional log line from the door fails them just as a lost one does.
class DoorLogTest : public LunchBoard {
protected:
    fs::path log_path() const { return board.path() / "plebix.log"; }
    std::string log_setting() const { return "PLEBIX_LOG=" + log_path().string(); }

    RemoteCaller caller(LineKind line = LineKind::standard_pty) const {
        RemoteCaller jane;
        jane.line = line;
        jane.console = true;
        jane.console_rows = 26;
        jane.environment.push_back(log_setting());
        return jane;
    }

    // Searches the raw bytes rather than the screen, so log text that a later clear or redraw
    // wiped out still counts.
    static void expect_not_on_the_line(PtySession& door) {
        EXPECT_EQ(door.raw_output().find("start:"), std::string::npos) << door.describe();
        EXPECT_EQ(door.raw_output().find("end:"), std::string::npos) << door.describe();
    }

    // Goes with caller() as it stands: a different node, name, drop file, line or charset there
    // changes this text too.
    const std::string kJaneStarts =
        "node 3: start: caller Jane Caller, DOOR.SYS, line standard input and output, charset cp437";
};

TEST_F(DoorLogTest, AQuitRunLogsItsStartAndItsEnd) {
    RemoteRun run(board, caller());
    quit(run.door());
    expect_not_on_the_line(run.door());
    EXPECT_EQ(log_events(log_path()), (std::vector<std::string>{kJaneStarts, "node 3: end: exit code 0, quit"}));
    // The log did not exist before this run, so these are the permissions the door created it
    // with. The mask drops the file type bits, which st_mode also carries.
    struct stat status {};
    ASSERT_EQ(::stat(log_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0660u) << "every node's user of the group appends to it";
}

TEST_F(DoorLogTest, AHangUpAndASignalAreToldApart) {
    for (const LineDrop& drop : kLineDrops) {
        // Runs append to the log, so each round starts without one; otherwise the count of two
        // events would include the previous round's.
        fs::remove(log_path());
        RemoteRun run(board, caller(drop.line));
        await_prompt(run.door(), kMenuPrompt);
        drop_line_and_expect_no_carrier(run, drop);
        const std::vector<std::string> events = log_events(log_path());
        // Must stop the test on failure, as events[1] is read next. The start line is only
        // counted, because the kind of line differs from drop to drop.
        ASSERT_EQ(events.size(), 2u) << drop.name;
        // A closed pty also sends SIGHUP, whichever the door notices first.
        EXPECT_TRUE(events[1].starts_with("node 3: end: exit code 1, carrier lost")) << drop.name << ": " << events[1];
    }
    fs::remove(log_path());
    RemoteRun run(board, caller());
    await_prompt(run.door(), kMenuPrompt);
    // The line is still up here, so the log must name the signal and not a lost carrier.
    run.door().send_signal(SIGTERM);
    EXPECT_EQ(run.door().wait_exit(kExitTimeout), 1) << run.door().describe();
    EXPECT_EQ(log_events(log_path()),
              (std::vector<std::string>{kJaneStarts, "node 3: end: exit code 1, signal SIGTERM"}));
}

TEST_F(DoorLogTest, ADropFileOfNoMinutesSaysWhyTheRunEndsAtOnce) {
    RemoteCaller jane = caller();
    // Running out of time is an ordinary end with exit code 0, even when there was none to begin
    // with. The same sentence is expected on the terminal after "plebix: " and in the log after
    // "node 3: drop file: ".
    jane.drop.minutes = 0;
    RemoteRun run(board, jane);
    EXPECT_EQ(run.door().wait_exit(kExitTimeout), 0) << run.door().describe();
    EXPECT_NE(run.door().raw_output().find("plebix: DOOR.SYS gives the caller 0 minutes: the run ends at once"),
              std::string::npos)
        << run.door().describe();
    EXPECT_EQ(log_events(log_path()),
              (std::vector<std::string>{kJaneStarts,
                                        "node 3: drop file: DOOR.SYS gives the caller 0 minutes: the run ends at once",
                                        "node 3: end: exit code 0, time up"}));
}

TEST_F(DoorLogTest, RunsThatNeverStartSayWhy) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
        int exit_code;
        std::vector<std::string> events;
    };
    const std::string missing = (board.path() / "node9").string();
    // Only the first case logs a node. In the second "x" gives no number to log, and in the third
    // the setting is refused with no node in the line, although the arguments name node 1. A bad
    // setting also has its own exit code, 2.
    const Case cases[] = {
        {"a missing drop file",
         {"9", "1", missing, "/P"},
         {},
         1,
         {"node 9: end: exit code 1, drop file " + missing + "/DOOR.SYS: No such file or directory"}},
        {"a wrong node",
         {"x", "1", ".", "/P"},
         {},
         1,
         {"end: exit code 1, usage: the node \"x\" is not a number of 0 or more"}},
        {"a bad setting",
         {"1", "10", ".", "/P"},
         {"PLEBIX_TELNET=yes"},
         2,
         {"plebix: PLEBIX_TELNET cannot be \"yes\": it takes 1 or 0",
          "end: exit code 2, a setting the door cannot use"}},
    };
    for (const Case& c : cases) {
        fs::remove(log_path());
        PtyOptions options = board.door_options(c.arguments);
        options.environment.push_back(log_setting());
        // The case's settings are added to the log's, so even a run refused for a bad setting has
        // a file to say so in.
        options.environment.insert(options.environment.end(), c.environment.begin(), c.environment.end());
        PtySession door(options);
        EXPECT_EQ(door.wait_exit(kExitTimeout), c.exit_code) << c.name << door.describe();
        EXPECT_EQ(log_events(log_path()), c.events) << c.name;
    }
}

TEST_F(DoorLogTest, ALogThatCannotBeOpenedIsOneLineAndTheRunGoesOn) {
    PtyOptions options = board.door_options({"1", "10", ".", "/P"});
    // The parent directory is what does not exist, so the door cannot simply create the file.
    options.environment.push_back("PLEBIX_LOG=" + (board.path() / "no-such-dir/plebix.log").string());
    PtySession door(options);
    ASSERT_TRUE(door.wait_for_text(kMenuPrompt, kScreenTimeout)) << door.describe();
    quit(door);
    EXPECT_NE(door.raw_output().find("plebix: no log in " + (board.path() / "no-such-dir/plebix.log").string() +
                                     ": No such file or directory"),
              std::string::npos)
        << door.describe();
}

// A node that runs as a user of its own, on a board whose VOTES.DAT only its maker can
// write: the caller is told the vote was not stored, and the log says who could not
// write what, so the sysop can mend it; plebix-admin check names it too.
TEST_F(DoorLogTest, AVoteANodeUserCannotStoreNamesTheFileItsOwnerAndTheUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "running the door as another user takes root";
    if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv (util-linux) is not installed";
    // VOTES.DAT stays readable to the node's user, so the menu and the topic still work and only
    // storing fails. USER_IDX.DAT and the directory are opened to all, which leaves VOTES.DAT as
    // the one possible cause of the refusal.
    fs::permissions(board.path() / "VOTES.DAT", fs::perms(0644));
    fs::permissions(board.path() / "USER_IDX.DAT", fs::perms(0666));
    fs::permissions(board.path(), fs::perms(0777));
    // Created here by root and then opened to all, so that the node's user can append to it.
    std::ofstream(log_path()).close();
    fs::permissions(log_path(), fs::perms(0666));
    // COM0: the sysop's own terminal, which the node's user can use as it is.
    const std::string directory = board.write_drop_file(3, "DOOR.SYS", door_sys_text({3, "Jane Caller", 60, 0}));
    fs::permissions(board.path() / directory / "DOOR.SYS", fs::perms(0644));
    // The node's user owns its terminal, as a BBS gives each node's pty to its user.
    PtyOptions options = board.door_options(
        {"-c",
         "chown 65534 \"$(tty)\" && exec /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" 3 1 " +
             directory + " /P",
         PLEBIX_BINARY});
    // With sh -c, the argument after the script becomes $0, here the door's binary. Both execs
    // keep the process number, so the SIGTERM below reaches the door itself and not a shell around
    // it.
    options.binary = "/bin/sh";
    options.environment.push_back(log_setting());
    PtySession door(options);
    answer(door, kMenuPrompt, "1\r");
    // This prompt comes first because Jane already has a vote on the lunch topic; the refused
    // store is a change of it.
    answer(door, "Change your vote?", "Y");
    answer(door, "Your choice :", "2\r");
    await_text(door, "VOTES.DAT could not be opened: Permission denied; nothing was stored.");
    const std::vector<std::string> events = log_events(log_path());
    // The names rely on the machine's accounts calling user and group 65534 nobody and nogroup.
    // Clearing the supplementary groups is what leaves nogroup alone in the list.
    const std::string refused =
        "node 3: change not stored: VOTES.DAT could not be opened: Permission denied; nothing "
        "was stored. (VOTES.DAT: owner root, group root, mode 0644; the door runs as nobody "
        "(groups nogroup))";
    // Looked for among the events rather than compared with all of them, as the door is still
    // running and has not logged its end.
    EXPECT_NE(std::find(events.begin(), events.end(), refused), events.end()) << door.describe();
    door.send_signal(SIGTERM);
    door.wait_exit(kExitTimeout);
    // VOTES.DAT still has mode 0644 here, so the tool judges the same state that the door met.
    const AdminRun check = board.admin({"check"});
    EXPECT_NE(check.output.find("VOTES.DAT is mode 0644 (owner root, group root): the other nodes' users cannot "
                                "write it; run: chmod g+w VOTES.DAT"),
              std::string::npos)
        << check.output;
}

}  // namespace
}  // namespace plebix
