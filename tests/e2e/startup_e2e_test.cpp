// The door as a new user meets it: started by hand at a terminal in a fresh board
// directory that holds only the default screen files.

#include "e2e/pty_session.hpp"
#include "e2e/temp_board.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace plebix {
namespace {

using namespace std::chrono_literals;

// Start-up alone pauses for a second; these leave room for a loaded machine.
constexpr auto kScreenTimeout = 10s;
constexpr auto kExitTimeout = 10s;

// The prompt is 14 cells long; the colour checks in StartupQuit count on that length.
constexpr const char* kPrompt = "Menu Command :";

// Takes the glyph as a string because a box-drawing character is several bytes in UTF-8, which the
// count-and-char constructor of std::string cannot repeat.
std::string repeated(const std::string& glyph, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += glyph;
    return text;
}

// googletest builds a new fixture for each test, so each run has its own board, and files removed
// or written in one test do not reach another.
class Startup : public ::testing::Test {
protected:
    PtySession start(std::vector<std::string> arguments) const { return PtySession(options_for(std::move(arguments))); }

    // Kept apart from start() so that a test can change the environment or the inherited
    // descriptors before the door is launched. The board is the working directory, so arguments
    // such as "." and "node1" are relative to it.
    PtyOptions options_for(std::vector<std::string> arguments) const {
        PtyOptions options;
        options.arguments = std::move(arguments);
        options.working_directory = board.path();
        return options;
    }

    // Call this only after gone_text has been seen; otherwise the menu from before the key would
    // satisfy the check at once. Both conditions must hold on one screen, since the old text may
    // be erased before the prompt is drawn.
    static void expect_menu_again(PtySession& session, const std::string& gone_text) {
        const auto menu_is_back = [&](const ScreenReader& screen) {
            return screen.find_row(gone_text) == 0 && screen.find_row(kPrompt) != 0;
        };
        EXPECT_TRUE(session.wait_until(menu_is_back, kScreenTimeout)) << session.describe();
    }

    // Needs the menu prompt with nothing typed yet. The exit is awaited before the modes are
    // compared, because the door may still be restoring them until then.
    static void quit(PtySession& session) {
        session.send("Q\r");
        EXPECT_EQ(session.wait_exit(kExitTimeout), 0) << session.describe();
        EXPECT_EQ(session.modes_now(), session.modes_at_start());
    }

    TempBoard board;
};

using Arguments = std::vector<std::string>;

// Startup already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class StartupWithoutEnoughArguments : public Startup, public ::testing::WithParamInterface<Arguments> {};

TEST_P(StartupWithoutEnoughArguments, LeavesTheUsageScreenReadableAndEndsWithCode1) {
    PtySession session = start(GetParam());
    EXPECT_EQ(session.wait_exit(kExitTimeout), 1);
    const int first = session.screen().find_row("Error - Command Line Parameters Not Specified or Incorrect.");
    ASSERT_NE(first, 0) << session.describe();
    // The nine expected rows run from first to first + 8. If the last were below the screen, the
    // loop would ask for rows that do not exist.
    ASSERT_LE(first + 8, session.screen().rows()) << session.describe();
    const std::vector<std::string> expected = {
        "Error - Command Line Parameters Not Specified or Incorrect.",
        "",
        "PLEBIX.EXE <Node> <Dropfile Type> <Path to Door Drop File> </Program>",
        "",
        "<Dropfile Type> - 1 = DORINFOx.DEF 2 = DOOR.SYS",
        "",
        "</Program> - /S = Status Door /P = Voting Door",
        "",
        "Exiting...",
    };
    // Compares whole rows, so the blank lines between the texts and anything left beside them
    // count too.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(session.screen_row(first + static_cast<int>(i)), expected[i]) << session.describe();
    }
    EXPECT_EQ(session.modes_now(), session.modes_at_start());
}

// No arguments at all, and three: one short of the four that the other tests pass.
INSTANTIATE_TEST_SUITE_P(ArgumentLists, StartupWithoutEnoughArguments,
                         ::testing::Values(Arguments{}, Arguments{"1", "10", "."}));

class StartupQuit : public Startup, public ::testing::WithParamInterface<const char*> {};

TEST_P(StartupQuit, ShowsTheSysopMenuAndQuitsWithCode0) {
    PtySession session = start({"1", "10", ".", "/P"});
    ASSERT_TRUE(session.wait_for_text(kPrompt, kScreenTimeout)) << session.describe();
    const ScreenReader& screen = session.screen();

    // The CP437 frame, blocks and shades of the menu come out as Unicode line art.
    const int top = screen.find_row("╔═");
    ASSERT_NE(top, 0) << session.describe();
    // One blank, a corner, 76 bars and a corner make 79 columns, so the frame stops short of the
    // last column of an 80-column row.
    EXPECT_EQ(session.screen_row(top), " ╔" + repeated("═", 76) + "╗");
    EXPECT_NE(screen.find_row("██████╗"), 0) << session.describe();
    EXPECT_NE(screen.find_row("░▒▓"), 0) << session.describe();
    EXPECT_NE(screen.find_row("[D] Delete a topic"), 0) << session.describe();
    EXPECT_NE(screen.find_row("[Q] Quit"), 0) << session.describe();

    const int prompt_row = screen.find_row(kPrompt);
    const int prompt_column = screen.find_column(prompt_row, kPrompt);
    EXPECT_EQ(prompt_column, 29);
    // Covers the prompt's 14 cells, columns 29 to 42, so a colour change partway through is
    // caught.
    for (int column = prompt_column; column < prompt_column + 14; ++column) {
        EXPECT_EQ(screen.cell(column, prompt_row).foreground, kAnsiGreen) << "column " << column;
    }

    // The door has the terminal in raw mode while it runs, so "restored" below means
    // something.
    EXPECT_FALSE(session.modes_now().echo());
    EXPECT_FALSE(session.modes_now().canonical());

    const std::string key = GetParam();
    session.send(key);
    // The key is sent without Enter so that its echo can be checked while the door still waits for
    // the rest of the input.
    ASSERT_TRUE(session.wait_for_text(std::string(kPrompt) + " " + key, kScreenTimeout)) << session.describe();
    // The prompt fills columns 29 to 42 and a blank follows at 43, so the echoed key is at 44,
    // which is prompt_column + 15.
    EXPECT_EQ(screen.cell(prompt_column + 15, prompt_row).foreground, kAnsiBrightWhite);
    session.send("\r");
    EXPECT_EQ(session.wait_exit(kExitTimeout), 0) << session.describe();
    EXPECT_EQ(session.modes_now(), session.modes_at_start());
}

// Both cases of the letter must quit, and each must be echoed as it was typed.
INSTANTIATE_TEST_SUITE_P(EitherCase, StartupQuit, ::testing::Values("Q", "q"));

// A sysop whose locale is not UTF-8 (none set, or an 8-bit one) sees the menu's line art in
// ASCII, and no byte the terminal would show as mojibake.
class StartupLocale : public Startup, public ::testing::WithParamInterface<const char*> {};

TEST_P(StartupLocale, WithoutUtf8TheConsoleDrawsAsciiLineArt) {
    PtyOptions options = options_for({"1", "10", ".", "/P"});
    options.environment = {"TERM=xterm-256color"};
    // With an empty parameter no locale variable is added and the list holds TERM alone.
    if (*GetParam() != '\0') options.environment.push_back(GetParam());
    PtySession session(options);
    ASSERT_TRUE(session.wait_for_text(kPrompt, kScreenTimeout)) << session.describe();
    const ScreenReader& screen = session.screen();
    // The leading blank is part of the search, so a match is the frame's left corner in column 2
    // and not a "+=" further along.
    const int top = screen.find_row(" +=");
    ASSERT_NE(top, 0) << session.describe();
    EXPECT_EQ(session.screen_row(top), " +" + std::string(76, '=') + "+");
    EXPECT_NE(screen.find_row("######+"), 0) << session.describe();
    EXPECT_NE(screen.find_row("[Q] Quit"), 0) << session.describe();
    const std::string bytes = session.raw_output();
    // Looks at the raw bytes rather than the screen, since the reader would already have decoded
    // them. The mask finds the high bit whether char is signed or not. The bytes were copied
    // before quit(), so this covers the output up to the menu.
    EXPECT_TRUE(std::none_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; }));
    quit(session);
}

INSTANTIATE_TEST_SUITE_P(Locales, StartupLocale, ::testing::Values("", "LANG=C", "LC_ALL=POSIX"));

TEST_F(Startup, HelpExplainsHowToVoteAndAKeyReturnsToTheMenu) {
    PtySession session = start({"1", "10", ".", "/P"});
    ASSERT_TRUE(session.wait_for_text(kPrompt, kScreenTimeout)) << session.describe();
    session.send("#\r");
    ASSERT_TRUE(session.wait_for_text("Enter the number of the topic to vote on.", kScreenTimeout))
        << session.describe();
    EXPECT_TRUE(session.wait_for_text("Press any key to continue...", kScreenTimeout)) << session.describe();
    // No Enter follows: a single key must be enough to leave the help.
    session.send("x");
    expect_menu_again(session, "Enter the number of the topic to vote on.");
    quit(session);
}

// A board without topics has no valid topic number.
class StartupInvalidNumber : public Startup, public ::testing::WithParamInterface<const char*> {};

TEST_P(StartupInvalidNumber, SaysSoAndAKeyReturnsToTheMenu) {
    PtySession session = start({"1", "10", ".", "/P"});
    ASSERT_TRUE(session.wait_for_text(kPrompt, kScreenTimeout)) << session.describe();
    session.send(std::string(GetParam()) + "\r");
    ASSERT_TRUE(session.wait_for_text("Invalid number.  Press any key to continue...", kScreenTimeout))
        << session.describe();
    session.send(" ");
    // Waits for the start of the message to go; the prompt must also be back before quit() types
    // into it.
    expect_menu_again(session, "Invalid number.");
    quit(session);
}

// A number above the range, zero, and a character that is no digit all have to give the same
// message.
INSTANTIATE_TEST_SUITE_P(Numbers, StartupInvalidNumber, ::testing::Values("7", "0", "!"));

TEST_F(Startup, TheMenuTakesAtMostThreeCharacters) {
    PtySession session = start({"1", "10", ".", "/P"});
    ASSERT_TRUE(session.wait_for_text(kPrompt, kScreenTimeout)) << session.describe();
    session.send("qxyz");
    ASSERT_TRUE(session.wait_for_text(std::string(kPrompt) + " qxy", kScreenTimeout)) << session.describe();
    // Nothing on the screen marks a dropped key, so the test waits a short while for the fourth
    // character and expects the wait to fail. It comes after "qxy" has appeared, so the time is
    // not spent waiting for the first three keys.
    EXPECT_FALSE(session.wait_for_text("qxyz", 300ms)) << session.describe();
    session.send("\r");
    // The input is "qxy" at this point, and the run is still expected to end with code 0, as it
    // does for Q alone.
    EXPECT_EQ(session.wait_exit(kExitTimeout), 0) << session.describe();
}

TEST_F(Startup, AMissingMenuFileIsReportedAndThePromptStillWorks) {
    // Removed before the door starts, so the first menu it shows already lacks the file.
    board.remove_file("SYSOP.MNU");
    PtySession session = start({"1", "10", ".", "/P"});
    ASSERT_TRUE(session.wait_for_text("File:  SYSOP.MNU was not found.  Please inform Sysop.", kScreenTimeout))
        << session.describe();
    EXPECT_TRUE(session.wait_for_text(kPrompt, kScreenTimeout)) << session.describe();
    session.send("#\r");
    ASSERT_TRUE(session.wait_for_text("Enter the number of the topic to vote on.", kScreenTimeout))
        << session.describe();
    session.send("x");
    // Looks for the prompt and not the menu's text, so it also works on a board without the menu
    // file.
    expect_menu_again(session, "Enter the number of the topic to vote on.");
    quit(session);
}

TEST_F(Startup, AMissingDropFileEndsWithCode1) {
    PtySession session = start({"1", "1", (board.path() / "no-such-directory").string(), "/P"});
    EXPECT_EQ(session.wait_exit(kExitTimeout), 1) << session.describe();
    EXPECT_NE(session.screen().find_row("Cannot open input file."), 0) << session.describe();
    // Searched in the raw output because a long temporary path can wrap across rows on the screen.
    // Only the end of the path is compared, since the board's directory differs from run to run.
    EXPECT_NE(session.raw_output().find("no-such-directory/DOOR.SYS: No such file or directory"), std::string::npos)
        << session.describe();
    EXPECT_EQ(session.modes_now(), session.modes_at_start());
}

// A DOOR32.SYS whose handle names the BBS's log file: the door once wrote its screens
// into it; now it refuses at start and the file keeps every byte.
TEST_F(Startup, ADoor32HandleThatIsARegularFileIsRefusedAndTheFileLeftAlone) {
    board.write_file("bbs.log", "the log\n");
    // Opened for reading and writing, so a door that did use the handle could really change the
    // file.
    const int log = ::open((board.path() / "bbs.log").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(log, 0);
    std::filesystem::create_directory(board.path() / "node1");
    // In DOOR32.SYS the first line is the comm type, here 2 for telnet, and the second the handle.
    // The ninth is the time left in minutes, 30 here, so the run cannot end for lack of time
    // instead.
    board.write_file("node1/DOOR32.SYS", "2\r\n" + std::to_string(log) +
                                             "\r\n38400\r\nBBS\r\n1\r\nJane Caller\r\nJC\r\n10\r\n30\r\n1\r\n1\r\n");
    PtyOptions options = options_for({"1", "32", "node1", "/P"});
    // The drop file names the descriptor by its number, so the door has to receive it open under
    // that same number.
    options.inherited.push_back(log);
    PtySession session(options);
    EXPECT_EQ(session.wait_exit(kExitTimeout), 1) << session.describe();
    EXPECT_NE(session.screen().find_row("Cannot open input file."), 0) << session.describe();
    EXPECT_NE(session.raw_output().find("DOOR32.SYS: comm handle " + std::to_string(log) +
                                        " is a regular file, not a connected socket"),
              std::string::npos)
        << session.describe();
    ::close(log);
    // Read only after the door has exited, so a late write would show; binary mode compares the
    // bytes as they are.
    std::ifstream in(board.path() / "bbs.log", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the log\n");
}

// A BBS that runs the door locally (DOOR32.SYS comm type 0) for a caller with no time
// left: the sysop sees why the door ended, on the terminal it ran in.
TEST_F(Startup, TimeUpInALocalRunLeavesItsNoticeReadable) {
    std::filesystem::create_directory(board.path() / "node1");
    // Comm type 0 with handle -1 means there is no connection, and the 0 on the ninth line is the
    // time left. Running out of time is a normal end, hence exit code 0 below.
    board.write_file("node1/DOOR32.SYS", "0\r\n-1\r\n38400\r\nBBS\r\n1\r\nJane Caller\r\nJC\r\n10\r\n0\r\n1\r\n1\r\n");
    PtySession session = start({"1", "32", "node1", "/P"});
    EXPECT_EQ(session.wait_exit(kExitTimeout), 0) << session.describe();
    const int row = session.screen().find_row("Sorry Your Time is Up!");
    ASSERT_NE(row, 0) << session.describe();
    // find() counts from 0, so the notice starts in column 30. Its 22 characters have 29 blanks on
    // either side, which centres it in 80 columns.
    EXPECT_EQ(session.screen_row(row).find("Sorry Your Time is Up!"), 29u) << session.describe();
    EXPECT_EQ(session.modes_now(), session.modes_at_start());
}

TEST_F(Startup, SigtermAtTheMenuEndsTheRunAndRestoresTheTerminal) {
    PtySession session = start({"1", "10", ".", "/P"});
    // Waits for the prompt so that the signal comes while the door has the terminal in raw mode;
    // earlier, there might be nothing to restore.
    ASSERT_TRUE(session.wait_for_text(kPrompt, kScreenTimeout)) << session.describe();
    session.send_signal(SIGTERM);
    // Code 1 shows that the door ended through its own exit path, which is what gives it the
    // chance to put the modes back.
    EXPECT_EQ(session.wait_exit(kExitTimeout), 1) << session.describe();
    EXPECT_EQ(session.modes_now(), session.modes_at_start());
}

}  // namespace
}  // namespace plebix
