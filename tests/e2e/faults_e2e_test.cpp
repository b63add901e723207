// The door under faults of the machine around it: a sysop's console that stops reading,
// a screen file far larger than any menu, a drop file that goes on for 100 GB, and bursts
// of signals while it shuts down. None of them may freeze it, kill it or keep it from
// ending on time.

#include "e2e/line_drop.hpp"
#include "e2e/remote_run.hpp"

#include <signal.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace plebix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What a caller of these tests is: Jane on node 3, on the door's standard streams.
RemoteCaller jane() { return RemoteCaller{}; }

// The door's resident memory in kB, from /proc.
long resident_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return -1;
}

// True once the process has ended (a zombie not yet reaped, or gone).
bool has_ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const std::size_t state = text.rfind(')') + 2;
    return state >= text.size() || text[state] == 'Z' || text[state] == 'X';
}

// --- A console that stops reading ---------------------------------------------------

struct ConsoleRunEnd {
    const char* name;
    int signal_number;  // 0: the caller hangs up
};

void PrintTo(const ConsoleRunEnd& end, std::ostream* out) { *out << end.name; }

class StalledConsole : public ::testing::TestWithParam<ConsoleRunEnd> {
protected:
    VotingBoard board;
};

TEST_P(StalledConsole, TheDoorGoesOnAndEndsWithinASecond) {
    RemoteCaller caller = jane();
    caller.console_stalled = true;
    RemoteRun run(board, caller);
    PtySession& door = run.door();
    await_prompt(door, kMenuPrompt);
    answer(door, kMenuPrompt, "L\r");
    await_prompt(door, kMenuPrompt);

    // Another node stores a topic meanwhile: the stalled door holds no file.
    PtySession other = board.start_caller(5, "Rob Local");
    add_topic_by_menu(other, {.text = "Stalled consoles", .allow_add = false, .choices = {"Yes\r\r", "No\r\r"}});
    answer(other, kMenuPrompt, "Q\r");
    EXPECT_EQ(other.wait_exit(kExitTimeout), 0) << other.describe();
    EXPECT_EQ(board.files().in_use(0), 1);

    const auto ended = Clock::now();
    if (GetParam().signal_number != 0) {
        door.send_signal(GetParam().signal_number);
    } else {
        run.caller_end().hang_up();
    }
    EXPECT_EQ(door.wait_exit(kExitTimeout), 1) << door.describe();
    EXPECT_LT(door.ended_at() - ended, kCarrierLossLimit);
}

INSTANTIATE_TEST_SUITE_P(Ends, StalledConsole,
                         ::testing::Values(ConsoleRunEnd{"Sigterm", SIGTERM}, ConsoleRunEnd{"Sighup", SIGHUP},
                                           ConsoleRunEnd{"CallerHangsUp", 0}),
                         [](const auto& test) { return std::string(test.param.name); });

// --- A screen file of 500 MB ----------------------------------------------------------

class HugeScreenFile : public ::testing::TestWithParam<LineDrop> {
protected:
    VotingBoard board;
};

TEST_P(HugeScreenFile, AHangUpWhileItIsSentEndsTheRunWithinASecond) {
    // Sparse: nothing is written to the disk, and the door reads NULs.
    board.write_file("USER.MNU", "\x1B[2J");
    std::filesystem::resize_file(board.path() / "USER.MNU", std::uintmax_t{500} << 20);
    RemoteCaller caller = jane();
    caller.line = GetParam().line;
    caller.console_rows = 26;
    RemoteRun run(board, caller);
    PtySession& door = run.door();
    const bool sending = door.wait_for([&] { return run.caller_end().raw_output().size() > 256 * 1024; }, kScreenTimeout);
    ASSERT_TRUE(sending) << door.describe();

    drop_line_and_expect_no_carrier(run, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Drops, HugeScreenFile, ::testing::Values(kLineDrops[0], kLineDrops[3]),
                         [](const auto& test) { return std::string(test.param.name); });

// --- A drop file of 100 GB ------------------------------------------------------------

// The door reads the drop file by its start (a DOOR.SYS that a sparse copy gone wrong
// made 100 GB long) and runs in a few megabytes.
TEST(HugeDropFile, IsReadByItsStartAndTheDoorRunsInAFewMegabytes) {
    VotingBoard board;
    const std::string directory = board.write_drop_file(3, "DOOR.SYS", door_sys_text(jane().drop));
    std::filesystem::resize_file(board.path() / directory / "DOOR.SYS", std::uintmax_t{100} << 30);
    PtySession door(board.door_options({"3", "1", directory, "/P"}));
    await_prompt(door, kMenuPrompt);
    const long resident = resident_kb(door.pid());
    EXPECT_GT(resident, 0);
    EXPECT_LT(resident, 8 * 1024) << "kB resident at the menu";
    answer(door, kMenuPrompt, "Q\r");
    EXPECT_EQ(door.wait_exit(kExitTimeout), 0) << door.describe();
}

// --- Signals while the door shuts down ------------------------------------------------

// Whichever of these comes first ends the run; the rest arrive while it shuts down, and
// after, until the process has gone.
TEST(SignalBursts, EveryBurstEndsTheRunWithExitCode1) {
    constexpr int kBursts = 500;
    constexpr std::array kSignals = {SIGTERM, SIGHUP, SIGINT, SIGTERM, SIGINT, SIGHUP};
    VotingBoard board;
    const std::string directory = board.write_drop_file(3, "DOOR.SYS", door_sys_text(jane().drop));
    int killed = 0;
    for (int burst = 0; burst < kBursts; ++burst) {
        PtySession door(board.door_options({"3", "1", directory, "/P"}));
        // Its first bytes to the caller come once its handlers are in place.
        ASSERT_TRUE(door.wait_for([&] { return !door.raw_output().empty(); }, kScreenTimeout)) << door.describe();
        const auto limit = Clock::now() + 5s;
        for (std::size_t sent = 0; !has_ended(door.pid()) && Clock::now() < limit; ++sent) {
            door.send_signal(kSignals[(sent + static_cast<std::size_t>(burst)) % kSignals.size()]);
        }
        const int exit_code = door.wait_exit(kExitTimeout);
        if (exit_code != 1) {
            ++killed;
            ADD_FAILURE() << "burst " << burst << " ended with " << exit_code;
        }
        if (killed > 3) break;
    }
}

}  // namespace
}  // namespace plebix
