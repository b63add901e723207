// A caller on a line of the door's own, as a BBS package hands one over: the door's
// standard input and output on a pty, a pty named by PLEBIX_LINE, or a socket; the sysop
// watching on a console pty named by PLEBIX_CONSOLE, or nobody (headless). What the caller
// receives byte for byte, the status line and its clock on the console, the sysop's time
// keys, the end of the caller's time, the caller hanging up at a prompt, a line that
// cannot be opened, the line's modes, and a vote stored from a remote line.

#include "e2e/line_drop.hpp"
#include "e2e/lunch_board.hpp"
#include "e2e/remote_run.hpp"
#include "e2e/status_clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace plebix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kStatusRow = 25;
constexpr int kAnsiLightGrey = 7;

// The sysop's keys as xterm sends them.
constexpr const char* kAltF5 = "\x1b[15;3~";
constexpr const char* kAltF6 = "\x1b[17;3~";

RemoteCaller caller_on(LineKind line, std::string full_name = "Jane Caller") {
    RemoteCaller caller;
    caller.line = line;
    caller.drop.full_name = std::move(full_name);
    return caller;
}

// --- What reaches the caller ---------------------------------------------------------

// Every byte a PC glyph table has above 0x7F, a lone line feed and a tab: a line left in
// its cooked modes, or output turned into UTF-8 on the way, changes them.
std::string menu_fixture() {
    std::string menu = "\x1b[0;1;33m";
    for (int byte = 0x80; byte <= 0xFF; ++byte) menu += static_cast<char>(byte);
    return menu + "\n\rlone line feed\ntab\there\n\r\x1b[0m";
}

class CallerBytes : public LunchBoard, public ::testing::WithParamInterface<LineKind> {};

TEST_P(CallerBytes, ScreenFilesAndLineEndsArriveExactlyAsSent) {
    const std::string menu = menu_fixture();
    board.write_file("USER.MNU", menu);
    RemoteRun run(board, caller_on(GetParam()));
    PtySession& door = run.door();
    const std::string& received = run.caller_end().raw_output();

    await_prompt(door, kMenuPrompt);
    EXPECT_NE(received.find(menu), std::string::npos) << door.describe();
    // The console draws the same bytes as the glyphs they stand for.
    EXPECT_TRUE(door.wait_for_text(run.console(), "ÇüéâäàåçêëèïîìÄÅ", kScreenTimeout)) << door.describe();
    EXPECT_EQ(run.console().screen().find_row(kMenuPrompt), door.screen().find_row(kMenuPrompt)) << door.describe();

    door.send("#\r");
    await_text(door, "Press any key to continue...");
    EXPECT_NE(received.find("#\n\r\n\rEnter the number of the topic to vote on.\n\r"), std::string::npos)
        << door.describe();
    door.send(" ");
    quit(door);
}

INSTANTIATE_TEST_SUITE_P(Lines, CallerBytes,
                         ::testing::Values(LineKind::standard_pty, LineKind::named_pty, LineKind::socket),
                         [](const auto& test) { return line_name(test.param); });

// --- The status line -----------------------------------------------------------------

struct StatusCase {
    const char* name;
    bool dorinfo;
    int node;
    int minutes;
    const char* status_text;
    int status_column;  // 40 - length / 2
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

class StatusLine : public LunchBoard, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusLine, ShowsNameTitleAndNodeWithAClockThatCountsDown) {
    const StatusCase& c = GetParam();
    RemoteCaller caller = caller_on(LineKind::standard_pty);
    caller.drop_file = c.dorinfo ? DropKind::dorinfo : DropKind::door_sys;
    caller.drop.node = c.node;
    caller.drop.minutes = c.minutes;
    RemoteRun run(board, caller);
    PtySession& door = run.door();
    await_prompt(door, kMenuPrompt);

    const int allowed = c.minutes * 60;
    const int shown = await_clock(run, allowed - 30, allowed);
    const ScreenReader& console = run.console().screen();
    EXPECT_EQ(console.find_column(kStatusRow, "Jane Caller"), 5) << door.describe();
    EXPECT_EQ(console.find_column(kStatusRow, c.status_text), c.status_column) << door.describe();
    for (int column = 1; column <= 80; ++column) {
        const ScreenCell& cell = console.cell(column, kStatusRow);
        EXPECT_EQ(cell.background, kAnsiLightGrey) << "column " << column;
        if (cell.text != " ") {
            EXPECT_EQ(cell.foreground, kAnsiBlack) << "column " << column;
        }
    }

    // The clock goes on counting down while the door waits at the menu. That it turns
    // exactly once a second is a unit test's on a fake clock; a loaded machine may show
    // the seconds late here, so only the direction is asserted.
    const int ticked = await_clock(run, shown - 3, shown - 1);
    await_clock(run, ticked - 3, ticked - 1);

    // The status line is the console's alone.
    EXPECT_EQ(door.raw_output().find(c.status_text), std::string::npos);
    quit(door);
}

INSTANTIATE_TEST_SUITE_P(DropFiles, StatusLine,
                         ::testing::Values(StatusCase{"DoorSysNode3", false, 3, 60, "Plebix - V1.0 - Node 3", 29},
                                           StatusCase{"DorinfoNode123TenHours", true, 123, 600,
                                                      "Plebix - V1.0 - Node 123", 28}),
                         [](const auto& test) { return std::string(test.param.name); });

// --- The sysop's time keys and the end of the caller's time --------------------------

TEST_F(LunchBoard, AltF5TakesFiveMinutesOffAndAltF6GivesThemBack) {
    RemoteRun run(board, caller_on(LineKind::standard_pty));
    PtySession& door = run.door();
    await_prompt(door, kMenuPrompt);
    const int start = await_clock(run, 0, 3600);

    door.send(run.console(), kAltF5);
    await_clock(run, start - 300 - 5, start - 300);
    door.send(run.console(), kAltF6);
    await_clock(run, start - 10, start);

    // The keys typed nothing: the menu line holds what the caller types, and Q quits.
    door.send("q");
    await_prompt(door, "Menu Command : q");
    door.send("\r");
    EXPECT_EQ(door.wait_exit(kExitTimeout), 0) << door.describe();
}

struct TimeUpCase {
    const char* name;
    const char* caller;
    int minutes;
    bool alt_f5_at_the_menu;
};

void PrintTo(const TimeUpCase& c, std::ostream* out) { *out << c.name; }

class TimeUp : public LunchBoard, public ::testing::WithParamInterface<TimeUpCase> {};

TEST_P(TimeUp, TellsTheCallerAndEndsWithCode0LeavingTheFilesAlone) {
    const TimeUpCase& c = GetParam();
    const StoredFiles before = board.files();
    RemoteCaller caller = caller_on(LineKind::standard_pty, c.caller);
    caller.drop.minutes = c.minutes;
    RemoteRun run(board, caller);
    PtySession& door = run.door();

    Clock::time_point pressed{};
    if (c.alt_f5_at_the_menu) {
        await_prompt(door, kMenuPrompt);
        pressed = Clock::now();
        door.send(run.console(), kAltF5);
    }
    EXPECT_EQ(door.wait_exit(kExitTimeout), 0) << door.describe();
    if (c.alt_f5_at_the_menu) {
        EXPECT_LT(door.ended_at() - pressed, kCarrierLossLimit);
    }
    EXPECT_NE(door.raw_output().find("Sorry Your Time is Up!"), std::string::npos) << door.describe();
    EXPECT_EQ(door.screen().find_column(13, "Sorry Your Time is Up!"), 30) << door.describe();
    expect_same_bytes(before, board.files());
}

INSTANTIATE_TEST_SUITE_P(Limits, TimeUp,
                         ::testing::Values(TimeUpCase{"NoMinutesLeftForANewCaller", "Tim Late", 0, false},
                                           TimeUpCase{"AltF5WithFourMinutesLeft", "Jane Caller", 4, true}),
                         [](const auto& test) { return std::string(test.param.name); });

// --- The caller hanging up -----------------------------------------------------------

// A prompt of the voting dialogues, reached from the menu by Jane, who has voted on
// Lunch before.
struct OpenPrompt {
    const char* name;
    void (*reach)(PtySession& door);
};

void PrintTo(const OpenPrompt& prompt, std::ostream* out) { *out << prompt.name; }

const OpenPrompt kOpenPrompts[] = {
    {"AtTheMenu", [](PtySession& door) { await_prompt(door, kMenuPrompt); }},
    {"AtChangeYourVote",
     [](PtySession& door) {
         answer(door, kMenuPrompt, "1\r");
         await_prompt(door, "Change your vote?");
     }},
    // Enter would store the changed vote.
    {"WhileTypingTheChoice",
     [](PtySession& door) {
         answer(door, kMenuPrompt, "1\r");
         answer(door, "Change your vote?", "Y");
         answer(door, "Your choice :", "2");
         await_text(door, "Your choice : 2");
     }},
};

class CarrierLoss : public LunchBoard, public ::testing::WithParamInterface<std::tuple<OpenPrompt, LineDrop>> {};

TEST_P(CarrierLoss, EndsWithCode1WithinASecondShowingNoCarrierAndWritesNothing) {
    const auto& [prompt, drop] = GetParam();
    RemoteCaller caller = caller_on(drop.line);
    // At its end the door leaves the cursor below its picture; one row more keeps the
    // picture where it was drawn.
    caller.console_rows = 26;
    RemoteRun run(board, caller);
    PtySession& door = run.door();
    prompt.reach(door);
    const StoredFiles before = board.files();

    drop_line_and_expect_no_carrier(run, drop);
    const ScreenReader& console = run.console().screen();
    EXPECT_EQ(console.find_column(kStatusRow, "Jane Caller"), 5) << "the status line stays; " << door.describe();
    expect_same_bytes(before, board.files());
    if (drop.by_sighup) {
        EXPECT_EQ(door.modes_now(), door.modes_at_start()) << "the line stayed; its modes are back";
    }
}

std::string carrier_loss_case_name(const ::testing::TestParamInfo<CarrierLoss::ParamType>& test) {
    return std::string(std::get<0>(test.param).name) + "_" + std::get<1>(test.param).name;
}

INSTANTIATE_TEST_SUITE_P(PromptsAndDrops, CarrierLoss,
                         ::testing::Combine(::testing::ValuesIn(kOpenPrompts), ::testing::ValuesIn(kLineDrops)),
                         carrier_loss_case_name);

// --- The line itself -----------------------------------------------------------------

class UnopenableLine : public LunchBoard, public ::testing::WithParamInterface<const char*> {};

TEST_P(UnopenableLine, SaysTheDriverIsNotLoadedAndEndsWithCode1BeforeReadingAnyFile) {
    const StoredFiles before = board.files();
    RemoteCaller caller = caller_on(LineKind::socket, "Rob Remote");
    caller.line_device = GetParam();
    caller.console = false;
    RemoteRun run(board, caller);
    PtySession& door = run.door();
    EXPECT_EQ(door.wait_exit(kExitTimeout), 1) << door.describe();
    EXPECT_EQ(door.raw_output(), "Fossil driver is not loaded.\n") << door.describe();
    expect_same_bytes(before, board.files());
}

INSTANTIATE_TEST_SUITE_P(Devices, UnopenableLine, ::testing::Values("/no/such/device", "/"), [](const auto& test) {
    return std::string(test.param) == "/" ? "ADirectory" : "NoSuchDevice";
});

class LineModes : public LunchBoard, public ::testing::WithParamInterface<LineKind> {};

TEST_P(LineModes, TheLineIsRawWhileTheDoorRunsAndEveryTerminalIsAsFoundAfterwards) {
    RemoteRun run(board, caller_on(GetParam()));
    PtySession& door = run.door();
    await_prompt(door, kMenuPrompt);
    TerminalPty& line = run.caller_terminal();
    const TerminalModes during = line.modes_now();
    EXPECT_FALSE(during.echo()) << during;
    EXPECT_FALSE(during.canonical()) << during;
    EXPECT_FALSE(during.output_processed()) << during;
    EXPECT_EQ(during.control_flags & (CSIZE | PARENB | CSTOPB), tcflag_t{CS8}) << during;
    EXPECT_FALSE(run.console().modes_now().echo());

    quit(door);
    EXPECT_EQ(line.modes_now(), line.modes_at_start());
    EXPECT_EQ(run.console().modes_now(), run.console().modes_at_start());
    EXPECT_EQ(door.modes_now(), door.modes_at_start());
}

INSTANTIATE_TEST_SUITE_P(Terminals, LineModes, ::testing::Values(LineKind::standard_pty, LineKind::named_pty),
                         [](const auto& test) { return line_name(test.param); });

// --- A vote from a remote line -------------------------------------------------------

struct VoteCase {
    const char* name;
    LineKind line;
    bool console;
    bool dorinfo;
};

void PrintTo(const VoteCase& c, std::ostream* out) { *out << c.name; }

class RemoteVote : public LunchBoard, public ::testing::WithParamInterface<VoteCase> {};

TEST_P(RemoteVote, IsShownInTheResultsAndStoredBesideTheEarlierOne) {
    const VoteCase& c = GetParam();
    RemoteCaller caller = caller_on(c.line, "Rob Remote");
    caller.console = c.console;
    caller.drop_file = c.dorinfo ? DropKind::dorinfo : DropKind::door_sys;
    RemoteRun run(board, caller);
    PtySession& door = run.door();

    vote_for_salad(door);
    quit(door);

    const StoredFiles files = board.files();
    EXPECT_EQ(files.total_votes(0), 2);
    EXPECT_EQ(files.choice_votes(0, 1), 1);
    EXPECT_EQ(files.choice_votes(0, 2), 1);
    ASSERT_EQ(files.caller_file_size(), 2 * StoredFiles::kCallerRecordSize);
    EXPECT_EQ(files.first_name(0) + " " + std::to_string(files.vote(0, 0)), "Jane 1");
    EXPECT_EQ(files.first_name(1) + " " + std::to_string(files.vote(1, 0)), "Rob 2");
}

INSTANTIATE_TEST_SUITE_P(Lines, RemoteVote,
                         ::testing::Values(VoteCase{"StandardPtyWatched", LineKind::standard_pty, true, false},
                                           VoteCase{"NamedPtyWatched", LineKind::named_pty, true, false},
                                           VoteCase{"SocketHeadlessDorinfo", LineKind::socket, false, true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace plebix
