#pragma once

#include "e2e/remote_run.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <ostream>

namespace plebix {

// A hang-up, or the time running out, ends the run within a second; the rest is room for
// a loaded machine with two cores, where the door may wait seconds for its turn. The
// second itself is held by the unit tests of the watchdog on a fake clock.
inline constexpr std::chrono::milliseconds kCarrierLossLimit{1000 + 4000};

// How the caller's line goes away.
struct LineDrop {
    const char* name;
    LineKind line;
    bool by_sighup;  // the package signals the door and keeps the line open
};

inline void PrintTo(const LineDrop& drop, std::ostream* out) { *out << drop.name; }

inline constexpr LineDrop kLineDrops[] = {
    {"CallerPtyClosed", LineKind::standard_pty, false},
    {"NamedPtyClosed", LineKind::named_pty, false},
    {"SocketClosed", LineKind::socket, false},
    {"Sighup", LineKind::standard_pty, true},
};

// Drops the line of a run on a line of drop.line, and expects what a hang-up must give:
// exit code 1 within the limit, and "NO CARRIER" in yellow on blue at column 30 of row 13
// of the console. The console needs a 26th row: at its end the door leaves the cursor
// below its picture, which would scroll a 25-row one.
inline void drop_line_and_expect_no_carrier(RemoteRun& run, const LineDrop& drop) {
    constexpr int kAnsiBlue = 4;
    constexpr int kAnsiBrightYellow = 11;
    PtySession& door = run.door();
    const auto dropped = std::chrono::steady_clock::now();
    if (drop.by_sighup) {
        door.send_signal(SIGHUP);
    } else {
        run.caller_end().hang_up();
    }
    EXPECT_EQ(door.wait_exit(kExitTimeout), 1) << door.describe();
    EXPECT_LT(door.ended_at() - dropped, kCarrierLossLimit);

    const ScreenReader& console = run.console().screen();
    ASSERT_EQ(console.find_row("NO CARRIER"), 13) << door.describe();
    const int column = console.find_column(13, "NO CARRIER");
    EXPECT_EQ(column, 30) << door.describe();
    EXPECT_EQ(console.cell(column, 13).foreground, kAnsiBrightYellow);
    EXPECT_EQ(console.cell(column, 13).background, kAnsiBlue);
}

}  // namespace plebix
