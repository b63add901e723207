/*
 * Runs short shell scripts on a pty through PtySession and checks what the session reports: screen
 * text, raw bytes, exit codes, terminal modes and the traffic on further line ends. Constructing
 * the session starts the script, which then runs at its own pace, so tests wait for text that
 * proves how far it has got before they send keys, a signal or a hang-up. The timeouts are upper
 * limits, not delays.
 */
#include "e2e/pty_session.hpp"
#include "e2e/temp_board.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

namespace plebix {
namespace {

using namespace std::chrono_literals;

// The helper's own checks run a shell script in place of the door.
PtyOptions shell(std::string script) {
    PtyOptions options;
    options.binary = "/bin/sh";
    options.arguments = {"-c", std::move(script)};
    return options;
}

TEST(PtySession, ShowsTheOutputAndReturnsTheExitCode) {
    // The script moves the cursor to row 2, column 3, which leaves two blank cells before "hello";
    // the octal bytes are the UTF-8 form of ─.
    PtySession session(shell("printf '\\033[2;3Hhello \\342\\224\\200'; exit 3"));
    ASSERT_TRUE(session.wait_for_text("hello", 5s)) << session.describe();
    EXPECT_EQ(session.screen_row(2), "  hello ─");
    EXPECT_EQ(session.wait_exit(5s), 3);
    EXPECT_NE(session.raw_output().find("\x1b[2;3H"), std::string::npos);
}

TEST(PtySession, KeysReachTheProgram) {
    PtySession session(shell("read line; echo \"got $line\"; read rest"));
    // The last read keeps the shell alive until the second Return, so "got abc" is seen from a
    // running program.
    session.send("abc\r");
    EXPECT_TRUE(session.wait_for_text("got abc", 5s)) << session.describe();
    session.send("\r");
    EXPECT_EQ(session.wait_exit(5s), 0);
}

TEST(PtySession, RunsInTheChosenDirectoryWithOnlyTheChosenEnvironment) {
    TempBoard board;
    PtyOptions options = shell("echo \"[$PWD] [$GREETING] [$HOME]\"");
    options.working_directory = board.path();
    options.environment = {"GREETING=hi"};
    PtySession session(options);
    EXPECT_TRUE(session.wait_for_text("[" + board.path().string() + "] [hi] []", 5s)) << session.describe();
    EXPECT_EQ(session.wait_exit(5s), 0);
}

TEST(PtySession, ReportsTheSignalThatEndedTheProgram) {
    PtySession session(shell("echo ready; sleep 30"));
    ASSERT_TRUE(session.wait_for_text("ready", 5s));
    session.send_signal(SIGTERM);
    // Death by a signal is reported as a shell does it, 128 plus the number: SIGTERM is 15, so
    // 143.
    EXPECT_EQ(session.wait_exit(5s), 128 + SIGTERM);
}

TEST(PtySession, AProgramThatDoesNotEndIsKilledAndTheWaitFails) {
    PtySession session(shell("sleep 30"));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(session.wait_exit(200ms), std::runtime_error);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    // The timed-out wait has already killed the program, so a second wait gets its status, 128 + 9
    // = 137, instead of throwing again.
    EXPECT_EQ(session.wait_exit(1ms), 128 + SIGKILL);
}

TEST(PtySession, WaitingForTextEndsWhenTheProgramHasEnded) {
    PtySession session(shell("echo something else"));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(session.wait_for_text("never shown", 10s));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    // Text drawn before the exit is still found, even with no time to wait.
    EXPECT_TRUE(session.wait_for_text("something else", 0ms));
}

TEST(PtySession, SeesTerminalModesThatWereNotRestored) {
    PtySession restoring(shell("saved=$(stty -g); stty raw -echo; stty \"$saved\""));
    EXPECT_EQ(restoring.wait_exit(5s), 0);
    EXPECT_EQ(restoring.modes_now(), restoring.modes_at_start());

    PtySession leaving_raw(shell("stty raw -echo"));
    EXPECT_EQ(leaving_raw.wait_exit(5s), 0);
    EXPECT_NE(leaving_raw.modes_now(), leaving_raw.modes_at_start());
    EXPECT_TRUE(leaving_raw.modes_at_start().echo());
    EXPECT_FALSE(leaving_raw.modes_now().echo());
}

// The door's console and a line it opens by name are ptys of their own, read along.
TEST(PtySession, ReadsTheProgramsOtherTerminalsAndWaitsOnEach) {
    TerminalPty side(ScreenEncoding::cp437);
    // Octal 311 315 273 are the bytes C9 CD BB, which CP437 shows as ╔═╗; raw_output() keeps them
    // undecoded.
    PtyOptions options = shell("printf 'side \\311\\315\\273' > " + side.device_path() + "; echo own; read x");
    options.other_ends = {&side};
    PtySession session(options);
    EXPECT_TRUE(session.wait_for_text(side, "side ╔═╗", 5s)) << session.describe();
    EXPECT_TRUE(session.wait_for_text("own", 5s)) << session.describe();
    EXPECT_EQ(side.raw_output(), "side \xC9\xCD\xBB");
    session.send("\r");
    EXPECT_EQ(session.wait_exit(5s), 0);
}

TEST(PtySession, ASocketAsStandardIoIsTheUsersEndAndHangingUpIsEndOfInput) {
    SocketLine line;
    // Exit code 7 is reached only when the second read fails at end of input; another line would
    // give 0.
    PtyOptions options = shell("read a; echo \"got $a\"; echo on-the-terminal >&2; if read b; then exit 0; fi; exit 7");
    options.standard_io = line.program_end();
    options.other_ends = {&line};
    options.user_end = &line;
    PtySession session(options);
    session.send("abc\n");
    EXPECT_TRUE(session.wait_for_text("got abc", 5s)) << session.describe();
    EXPECT_TRUE(session.wait_for_text(session.terminal(), "on-the-terminal", 5s)) << session.describe();
    // A socket neither echoes the input nor turns the line feed into CR LF, as a terminal would.
    EXPECT_EQ(line.raw_output(), "got abc\n");
    line.hang_up();
    EXPECT_EQ(session.wait_exit(5s), 7) << session.describe();
}

TEST(PtySession, HangingUpAPtyEndsTheReadOnItsTerminalSide) {
    TerminalPty line;
    PtyOptions options = shell("cat " + line.device_path() + " > /dev/null; echo \"cat ended\"; read x");
    options.other_ends = {&line};
    PtySession session(options);
    // This wait has to run out: it shows that cat is still blocked on the line, so that its end
    // below can be put down to the hang-up.
    ASSERT_FALSE(session.wait_for_text("cat ended", 300ms)) << session.describe();
    line.hang_up();
    EXPECT_TRUE(session.wait_for_text("cat ended", 5s)) << session.describe();
    session.send("\r");
    EXPECT_EQ(session.wait_exit(5s), 0);
}

}  // namespace
}  // namespace plebix
