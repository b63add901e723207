// A caller's Enter as packages without telnet pass it on: CR NUL (WWIV's STDIO mode) or
// CR LF is one Enter, so the "Press any key" that follows still waits for a key.

#include "e2e/lunch_board.hpp"
#include "e2e/remote_run.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plebix {
namespace {

using namespace std::chrono_literals;

class LineEnds : public LunchBoard, public ::testing::WithParamInterface<std::string> {};

TEST_P(LineEnds, TheByteAfterTheCarriageReturnIsNoKeyForThePauseThatFollows) {
    RemoteCaller jane;
    jane.console = false;
    RemoteRun run(board, jane);
    PtySession& door = run.door();
    await_prompt(door, kMenuPrompt);
    door.send(std::string("r1\r") + GetParam());
    await_text(door, "Press any key to continue...");
    // The pause holds: nothing the caller typed is left to end it.
    keep_reading(door, 500ms);
    EXPECT_NE(door.screen().find_row("Press any key to continue..."), 0) << door.describe();
    EXPECT_EQ(door.screen().find_row(kMenuPrompt), 0) << door.describe();
    door.send(" ");
    quit(door);
}

INSTANTIATE_TEST_SUITE_P(SecondBytes, LineEnds, ::testing::Values(std::string(1, '\0'), std::string("\n")),
                         [](const auto& test) {
                             return test.param == "\n" ? std::string("LineFeed") : std::string("Nul");
                         });

}  // namespace
}  // namespace plebix
