// The sysop's console on a terminal of 80x24, the usual default: the status line shows on
// its last row with the caller's screen above it.

#include "e2e/lunch_board.hpp"
#include "e2e/remote_run.hpp"

#include <gtest/gtest.h>

namespace plebix {
namespace {

TEST_F(LunchBoard, AnEightyByTwentyFourConsoleShowsTheStatusLineOnItsLastRow) {
    RemoteCaller jane;
    jane.console_rows = 24;
    RemoteRun run(board, jane);
    PtySession& door = run.door();
    await_prompt(door, kMenuPrompt);
    const auto status_shown = [](const ScreenReader& console) {
        return console.find_column(24, "Jane Caller") == 5 && console.find_row(kMenuPrompt) != 0 &&
               console.find_row(kMenuPrompt) < 24;
    };
    EXPECT_TRUE(door.wait_until(run.console(), status_shown, kScreenTimeout)) << door.describe();
    quit(door);
}

}  // namespace
}  // namespace plebix
