// The door under faults of the machine around it: a sysop's console that stops reading,
// a caller who stops reading while the door waits for a file, a screen file far larger
// than any menu, a drop file that goes on for 100 GB, and bursts of signals while it
// shuts down. None of them may freeze it, kill it or keep it from ending on time.

#include "e2e/line_drop.hpp"
#include "e2e/remote_run.hpp"
#include "support/held_lock.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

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

// --- A caller who stops reading while the door waits for a file -----------------------

// Whether some process holds the file's lock now.
bool held_elsewhere(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

bool console_at_prompt(RemoteRun& run, std::string_view prompt) {
    return run.door().wait_until(
        run.console(),
        [prompt](const ScreenReader& console) { return console.row_text(console.cursor_row()).ends_with(prompt); },
        kScreenTimeout);
}

// Rob's line stops draining just as he stores a vote while another node holds
// USER_IDX.DAT: his door holds VOTES.DAT while it waits, and must let it go as soon as
// USER_IDX.DAT is free, whatever his line does.
TEST(StalledCallerLine, NeverHoldsAFileWhileItDoesNotDrain) {
    VotingBoard board;
    PtySession sysop = board.start_caller(5, "Sam Local");
    add_topic_by_menu(sysop, {.text = "Lunch", .allow_add = false, .choices = {"Soup\r\r", "Salad\r\r"}});
    answer(sysop, kMenuPrompt, "Q\r");
    ASSERT_EQ(sysop.wait_exit(kExitTimeout), 0) << sysop.describe();

    RemoteCaller caller;
    caller.drop.full_name = "Rob Remote";
    caller.line = LineKind::named_pty;
    RemoteRun run(board, caller);
    PtySession& door = run.door();
    answer(door, kMenuPrompt, "1\r");
    ASSERT_TRUE(console_at_prompt(run, "Your choice :")) << door.describe();

    std::optional<testing::HeldLock> other_node(std::in_place, board.path() / "USER_IDX.DAT");
    // From here the test reads nothing until the vote has gone through: Rob's terminal
    // has stopped reading, and its buffer is full.
    run.caller_terminal().fill_output_buffer();
    ASSERT_EQ(run.caller_end().write_some("1\r"), 2u);
    const auto waiting_limit = Clock::now() + kScreenTimeout;
    while (!held_elsewhere(board.path() / "VOTES.DAT") && Clock::now() < waiting_limit)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(held_elsewhere(board.path() / "VOTES.DAT")) << "the door never came to store the vote";

    const auto released = Clock::now();
    other_node.reset();
    while (held_elsewhere(board.path() / "VOTES.DAT") && Clock::now() < released + kScreenTimeout) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_LT(Clock::now() - released, 2s) << "VOTES.DAT stayed held after USER_IDX.DAT was free";
    const AdminRun third_node = board.admin({"list"});
    EXPECT_EQ(third_node.exit_code, 0) << third_node.output;
    EXPECT_EQ(board.files().total_votes(0), 1);

    // Once Rob reads again, the run goes on where it was.
    ASSERT_TRUE(console_at_prompt(run, "See results?")) << door.describe();
    door.send("N");
    answer(door, kMenuPrompt, "Q\r");
    EXPECT_EQ(door.wait_exit(kExitTimeout), 0) << door.describe();
}

// --- A screen file of 500 MB ----------------------------------------------------------

class HugeScreenFile : public ::testing::TestWithParam<LineDrop> {
protected:
    VotingBoard board;
};

TEST_P(HugeScreenFile, IsSentInAFewMegabytesAndAHangUpWhileItIsSentEndsTheRunWithinASecond) {
    // Sparse: nothing is written to the disk, and the door reads NULs.
    board.write_file("USER.MNU", "\x1B[2J");
    std::filesystem::resize_file(board.path() / "USER.MNU", std::uintmax_t{500} << 20);
    RemoteCaller caller = jane();
    caller.line = GetParam().line;
    caller.console_rows = 26;
    RemoteRun run(board, caller);
    PtySession& door = run.door();
    const bool sending =
        door.wait_for([&] { return run.caller_end().raw_output().size() > 256 * 1024; }, kScreenTimeout);
    ASSERT_TRUE(sending) << door.describe();
    EXPECT_LT(resident_kb(door.pid()), kMostResidentKb) << "kB resident while the file is sent";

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
    EXPECT_LT(resident, kMostResidentKb) << "kB resident at the menu";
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
