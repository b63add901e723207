/*
 * Runs the door's whole entry point, plebix_main, against a scripted platform and a fake clock.
 * The order of its stages is the main subject: the command line is checked first, then the drop
 * file is read, and only then are the console and line set up and the chosen mode run. A refused
 * command line returns an exit code, while a run cut short leaves by the EndOfRun exception.
 * Recorded sleeps, line openings, standard error and log lines show how far a run got.
 */
#include "app/plebix_main.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/door_help.hpp"
#include "support/door_harness.hpp"
#include "support/fake_line.hpp"
#include "util/end_of_run.hpp"

namespace plebix {
namespace {

using testing::FakeClock;
using testing::ScratchDirectory;
using testing::ScriptedPlatform;

class PlebixMainTest : public ::testing::Test {
protected:
    // Uses the fixture's one platform, so its records add up over calls; tests that loop over
    // cases make a fresh platform for each.
    int run(std::vector<const char*> arguments) { return plebix_main(arguments, platform, clock); }

    // Reads the screen as last shown, with columns and rows counted from 1, and cuts trailing
    // blanks. On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, which gives
    // an empty string.
    std::string screen_row(int row) const {
        std::string text;
        for (int column = 1; column <= kScreenColumns; ++column) {
            text.push_back(static_cast<char>(device.last_shown.at(column, row).glyph));
        }
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    ScratchDirectory scratch;
    FakeClock clock;
    ScriptedPlatform platform;
    // Refers into platform, so it must stay declared after it.
    testing::ScriptedConsole& device = platform.device;
};

TEST_F(PlebixMainTest, ThreeArgumentsShowTheUsageScreenAndReadNothing) {
    EXPECT_EQ(run({"1", "1", "/no/such/dir"}), 1);
    EXPECT_EQ(screen_row(1), "");
    EXPECT_EQ(screen_row(2), "Error - Command Line Parameters Not Specified or Incorrect.");
    EXPECT_EQ(screen_row(4), "PLEBIX.EXE <Node> <Dropfile Type> <Path to Door Drop File> </Program>");
    EXPECT_EQ(screen_row(6), "<Dropfile Type> - 1 = DORINFOx.DEF 2 = DOOR.SYS");
    EXPECT_EQ(screen_row(8), "</Program> - /S = Status Door /P = Voting Door");
    EXPECT_EQ(screen_row(10), "Exiting...");
    // Bright white text on black.
    EXPECT_EQ(device.last_shown.at(1, 2).foreground, 15);
    EXPECT_EQ(device.last_shown.at(1, 2).background, 0);
    EXPECT_TRUE(device.sleeps.empty());  // the door never started
}

// On a terminal the usage screen is enough and standard error stays empty; otherwise one line
// there is what tells the user.
TEST_F(PlebixMainTest, AWrongCommandLineAlsoGoesToStandardErrorWhenTheConsoleIsNoTerminal) {
    for (const bool terminal : {true, false}) {
        ScriptedPlatform usage_platform;
        usage_platform.device.terminal = terminal;
        ::testing::internal::CaptureStderr();
        // Named, not passed as a temporary, to keep the argument array alive for the whole call.
        const std::vector<const char*> arguments = {"1"};
        EXPECT_EQ(plebix_main(arguments, usage_platform, clock), 1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), terminal ? "" : std::string(kUsageErrorLine) + "\n")
            << "terminal " << terminal;
    }
}

TEST_F(PlebixMainTest, ALocalRunWithoutATerminalIsRefusedBeforeTheDoorStarts) {
    // Makes the run with type 32 a local one; type 10 is local mode by itself and needs no drop
    // file.
    scratch.write("DOOR32.SYS", "0\r\n-1\r\n38400\r\nBBS\r\n1\r\nAnn Lee\r\nann\r\n100\r\n30\r\n1\r\n1\r\n");
    for (const char* type : {"10", "32"}) {
        ScriptedPlatform headless;
        headless.device.terminal = false;
        ::testing::internal::CaptureStderr();
        const std::vector<const char*> arguments = {"1", type, scratch.path().c_str(), "/P"};
        EXPECT_EQ(plebix_main(arguments, headless, clock), 1) << type;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string(kNoLocalTerminalLine) + "\n") << type;
        EXPECT_TRUE(headless.device.sleeps.empty()) << type;
        EXPECT_EQ(headless.device.shows, 0) << type;
        // A refused run must leave no trace in the data directory either.
        EXPECT_FALSE(std::filesystem::exists(scratch.path() / "USER_IDX.DAT")) << type;
    }
}

TEST_F(PlebixMainTest, LocalVotingRunPausesOnceAndEndsOnQ) {
    scratch.write("SYSOP.MNU", "menu");
    device.type("Q\r");
    EXPECT_EQ(run({"3", "10", ".", "/P"}), 0);
    // The single sleep of 1000 belongs to the start of the door. Status mode adds one of 500,
    // which is how the tests tell the two modes apart.
    EXPECT_EQ(device.sleeps, (std::vector<int>{1000}));
    EXPECT_EQ(screen_row(1), "");  // the door's end clears the local screen
}

// The type stays 10 throughout, so only the last argument can cause the second sleep.
TEST_F(PlebixMainTest, StatusModeIsChosenBySecondCharacterS) {
    for (const char* mode : {"/S", "/s", "-S", "xs"}) {
        ScriptedPlatform status_platform;
        status_platform.device.type(" ");
        const std::vector<const char*> arguments = {"1", "10", ".", mode};
        EXPECT_EQ(plebix_main(arguments, status_platform, clock), 0) << mode;
        EXPECT_EQ(status_platform.device.sleeps, (std::vector<int>{1000, 500})) << mode;
    }
}

// A BBS entry gone wrong must not start a run on a guessed node or in a guessed mode.
TEST_F(PlebixMainTest, AWrongNodeOrProgramIsTheUsageScreenAndSaysWhyInTheLog) {
    struct Case {
        std::vector<const char*> arguments;
        const char* why;
    };
    const Case cases[] = {
        {{"x", "10", ".", "/P"}, "usage: the node \"x\" is not a number of 0 or more"},
        {{"-1", "10", ".", "/P"}, "usage: the node \"-1\" is not a number of 0 or more"},
        {{"1", "10", ".", "/X"}, "usage: the program \"/X\" is neither /P nor /S"},
        {{"1", "10", ".", "S"}, "usage: the program \"S\" is neither /P nor /S"},
    };
    for (const Case& c : cases) {
        ScriptedPlatform usage_platform;
        std::vector<std::string> lines;
        // The log hands each line to this callback, which keeps a reference to lines; lines is
        // therefore declared first and outlives the log.
        DoorLog log([&lines](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(plebix_main(c.arguments, usage_platform, clock, {}, log), 1) << c.why;
        EXPECT_TRUE(usage_platform.device.sleeps.empty()) << c.why;  // the door never started
        EXPECT_EQ(usage_platform.line_openings, 0) << c.why;
        // The reason is held back until the end line is written. The comparison below expects that
        // one line alone, so a usage error must not log a start.
        log.write_end(1);
        EXPECT_EQ(lines, (std::vector<std::string>{std::string("end: exit code 1, ") + c.why}));
    }
}

// The run fails on a short drop file whose warnings must reach both standard error and the log.
TEST_F(PlebixMainTest, TheLogHasTheStartAndWhyTheRunEnded) {
    std::filesystem::create_directory(scratch.path() / "node2");
    scratch.write("node2/DOOR.SYS", "COM0:\r\n\r\n\r\n7\r\n38400\r\n\r\n\r\n\r\n\r\nJane Doe\r\n");
    std::vector<std::string> lines;
    DoorLog log([&lines](std::string_view line) { lines.emplace_back(line); });
    ::testing::internal::CaptureStderr();
    // Kept in a variable because the argument list stores just a pointer to its characters.
    const std::string directory = (scratch.path() / "node2").string();
    const std::vector<const char*> arguments = {"2", "1", directory.c_str(), "/P"};
    // A try block, unlike EXPECT_THROW, lets the test inspect the exception; reaching ADD_FAILURE
    // means that nothing was thrown.
    try {
        plebix_main(arguments, platform, clock, {}, log);
        ADD_FAILURE() << "a drop file without minutes left time";
    } catch (const EndOfRun& end) {
        // Running out of time is a normal end, so the code is 0, unlike the 1 for a missing drop
        // file.
        EXPECT_EQ(end.exit_code, 0);
        EXPECT_EQ(end.reason, "time up");
    }
    // The time is up at once, so the sysop trying the entry sees why where the door ran.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "plebix: DOOR.SYS line 19 (minutes left) is missing\n"
              "plebix: DOOR.SYS gives the caller 0 minutes: the run ends at once\n");
    // No end line is expected, because it comes from write_end, which this test does not call.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "node 7: start: caller Jane Doe, DOOR.SYS, line the console, charset cp437",
                         "node 7: drop file: DOOR.SYS line 19 (minutes left) is missing",
                         "node 7: drop file: DOOR.SYS gives the caller 0 minutes: the run ends at once",
                     }));
}

// The drop file is read before any console is requested or line opened, so this failure can be
// reported on standard error alone.
TEST_F(PlebixMainTest, MissingDropFileEndsTheRunBeforeTheDoorStarts) {
    ::testing::internal::CaptureStderr();
    try {
        run({"1", "1", (scratch.path() / "missing").c_str(), "/P"});
        ADD_FAILURE() << "the run went on without its drop file";
    } catch (const EndOfRun& end) {
        EXPECT_EQ(end.exit_code, 1);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Cannot open input file.\nplebix: drop file " +
                                                            (scratch.path() / "missing/DOOR.SYS").string() +
                                                            ": No such file or directory\n");
    EXPECT_TRUE(device.sleeps.empty());
    EXPECT_TRUE(platform.console_requests.empty());
    EXPECT_EQ(platform.line_openings, 0);
}

TEST_F(PlebixMainTest, TerminationSignalEndsTheRunAtTheNextCheck) {
    // Set before the run begins, so the first check that looks at it ends the run; no keys are
    // queued.
    device.terminated = true;
    EXPECT_THROW(run({"1", "10", ".", "/P"}), EndOfRun);
}

}  // namespace
}  // namespace plebix
