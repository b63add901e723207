// A caller whose terminal stops reading: the door on a real pty that nobody reads keeps
// its watchdog running, never waits on the line while the store may hold a file, and
// still ends at the time limit.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "door/descriptor_line.hpp"
#include "door/door_runtime.hpp"
#include "door/signal_watch.hpp"
#include "store/forked_children.hpp"
#include "support/fakes.hpp"
#include "util/end_of_run.hpp"

namespace plebix::testing {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// No wait here is meant to come near this; a door that blocks on the line is rescued by
// a hang-up after it, so that the test fails instead of hanging.
constexpr auto kRescueAfter = 5s;
constexpr std::uint8_t kRawLineParameters = 0x03;

void check(int result, const char* what) {
    if (result < 0) throw std::system_error(errno, std::generic_category(), what);
}

// A clock on which every look at the time is half a minute later: a run's time limit
// comes after a few checks, however few the door makes.
class RushingClock final : public Clock {
public:
    std::int64_t now_seconds() const override { return now_ += 30; }
    int milliseconds_to_next_second() const override { return 20; }
    std::int64_t monotonic_ms() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count();
    }

private:
    mutable std::int64_t now_ = 1'700'000'000;
};

// A pty whose far side never reads, with the caller's line over it.
class StalledCaller {
public:
    StalledCaller() {
        check(openpty(&far_, &near_, nullptr, nullptr, nullptr), "openpty");
        line_.emplace(near_, near_, -1);
        line_->set_line_parameters(kRawLineParameters);
        rescue_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (!changed_.wait_for(lock, kRescueAfter, [this] { return stopped_; })) {
                rescued_ = true;
                ::close(std::exchange(far_, -1));
            }
        });
    }
    ~StalledCaller() {
        stop_rescue();
        line_.reset();
        ::close(near_);
        if (far_ >= 0) ::close(far_);
    }
    StalledCaller(const StalledCaller&) = delete;
    StalledCaller& operator=(const StalledCaller&) = delete;

    DescriptorLine& line() { return *line_; }

    // From here on the test reads the far side itself; true when the rescue came first.
    bool stop_rescue() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        if (rescue_.joinable()) rescue_.join();
        return rescued_;
    }

    // Everything that arrives until the door stops sending for a while.
    std::string read_far() {
        std::string bytes;
        char buffer[65536];
        pollfd look{far_, POLLIN, 0};
        while (::poll(&look, 1, 500) == 1) {
            const ssize_t got = ::read(far_, buffer, sizeof buffer);
            if (got <= 0) break;
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return bytes;
    }

private:
    int far_ = -1;
    int near_ = -1;
    std::optional<DescriptorLine> line_;
    std::thread rescue_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopped_ = false;
    bool rescued_ = false;
};

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
}

class StalledLineTest : public ::testing::Test {
protected:
    StalledLineTest() {
        runtime.info.carrier_check = runtime.info.time_check = runtime.info.status_line = true;
        runtime.info.end_time = clock.now_seconds() + 120;
        runtime.attach_line(caller.line());
    }

    // The exit code the action ends the run with, -1 when it goes on.
    template <typename Action>
    static int exit_code_of(Action action) {
        try {
            action();
        } catch (const EndOfRun& end) {
            return end.exit_code;
        }
        return -1;
    }

    RushingClock clock;
    ScriptedConsole console;
    StalledCaller caller;
    DoorRuntime runtime{console, clock};
};

TEST_F(StalledLineTest, TheTimeLimitEndsARunWhoseCallerStoppedReading) {
    const auto start = SteadyClock::now();
    // Far more than the pty and the line's backlog hold.
    const int exit_code = exit_code_of([&] { runtime.out.send_string(pattern(4 * DescriptorLine::kBacklogLimit)); });
    EXPECT_LT(SteadyClock::now() - start, 4s);
    EXPECT_FALSE(caller.stop_rescue()) << "the door waited on the line until it hung up";
    EXPECT_EQ(exit_code, 0) << "the run should end as time up";
}

TEST_F(StalledLineTest, TheWaitsForAFileHeldElsewhereNeverWaitOnTheLine) {
    runtime.info.end_time = std::numeric_limits<std::int64_t>::max();
    const auto start = SteadyClock::now();
    // The pty full, and the queue one short message from backlogged.
    const std::string screen = pattern(DescriptorLine::kBacklogLimit - 10);
    const int exit_code = exit_code_of([&] {
        runtime.out.send_string(screen);
        runtime.waiting_for_file("USER_IDX.DAT");
        for (int check = 0; check < 3; ++check) runtime.still_waiting();
    });
    EXPECT_LT(SteadyClock::now() - start, 2s);
    ASSERT_FALSE(caller.stop_rescue()) << "the door waited on the line until it hung up";
    EXPECT_EQ(exit_code, -1);

    // Nothing was lost meanwhile: once the caller reads, all of it comes, in order.
    std::string arrived;
    std::thread reader([&] { arrived = caller.read_far(); });
    runtime.delay_ms(0);
    reader.join();
    const std::string expected = screen + "\n\rWaiting for file access.\n\r";
    EXPECT_EQ(arrived.size(), expected.size());
    EXPECT_TRUE(arrived == expected) << "the bytes came changed or out of order";
}

TEST_F(StalledLineTest, TheTimeRunningOutInAWaitForAFileEndsTheRunWithoutWaitingOnTheLine) {
    runtime.out.send_string(pattern(DescriptorLine::kBacklogLimit / 2));
    const auto start = SteadyClock::now();
    const int exit_code = exit_code_of([&] {
        runtime.waiting_for_file("USER_IDX.DAT");
        for (int check = 0; check < 100; ++check) runtime.still_waiting();
    });
    EXPECT_EQ(exit_code, 0) << "the run should end as time up";
    // The line takes nothing, so the store's lock would be held as long as the run waited
    // for its last bytes; the door used to wait a whole second for them.
    EXPECT_LT(SteadyClock::now() - start, 500ms);
    EXPECT_FALSE(caller.stop_rescue());
}

// A terminal the line cannot open a description of its own for (a node user on the
// BBS's pty: here one the process may no longer open) is still the line: its shared
// description is non-blocking for the run, so that a caller who stops reading cannot
// hang the door, and its flags are as found again at the end, or at a fatal signal.
class UnreopenableTerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root to drop the rights to the pty";
        check(openpty(&far, &near, nullptr, nullptr, nullptr), "openpty");
        check(fchmod(near, 0600), "fchmod");
        flags_found = fcntl(near, F_GETFL);
    }
    void TearDown() override {
        if (near >= 0) ::close(near);
        if (far >= 0) ::close(far);
    }
    // Runs body as the nobody user, with its report.
    std::string as_nobody(std::function<int(const ReportPipe&)> body, int expected_exit = 0, int signal = 0) {
        ForkedChildren children;
        const int child = children.start([&](const ReportPipe& report) {
            if (setgid(65534) != 0 || setuid(65534) != 0) return 98;
            return body(report);
        });
        EXPECT_TRUE(children.wait_all(5s)) << "the door hung on the line";
        if (signal != 0) {
            EXPECT_TRUE(children.killed_by(child, signal)) << children.ending(child) << children.report(child);
        } else {
            EXPECT_TRUE(children.exited_with(child, expected_exit)) << children.ending(child) << children.report(child);
        }
        return children.report(child);
    }
    int far = -1;
    int near = -1;
    int flags_found = -1;
};

TEST_F(UnreopenableTerminalTest, IsWrittenAndItsFlagsPutBack) {
    const std::string said = as_nobody([&](const ReportPipe& report) {
        DescriptorLine line(near, near, -1);
        report.line((fcntl(near, F_GETFL) & O_NONBLOCK) != 0 && line.writes_shared_description() ? "non-blocking"
                                                                                                 : "blocking");
        line.send('x');
        report.line(line.flush_within(100) ? "flushed" : "stalled");
        report.line(line.carrier_detect() ? "carrier" : "no carrier");
        return 0;
    });
    EXPECT_EQ(said, "non-blocking\nflushed\ncarrier\n");
    char got = 0;
    EXPECT_EQ(::read(far, &got, 1), 1);
    EXPECT_EQ(got, 'x');
    EXPECT_EQ(fcntl(near, F_GETFL), flags_found);
}

TEST_F(UnreopenableTerminalTest, ACallerWhoStopsReadingStallsTheFlushButNeverBlocksIt) {
    const std::string said = as_nobody([&](const ReportPipe& report) {
        DescriptorLine line(near, near, -1);
        line.set_line_parameters(kRawLineParameters);
        const std::string flood(4 * DescriptorLine::kBacklogLimit, 'x');
        for (const char c : flood) line.send(static_cast<std::uint8_t>(c));
        report.line(line.flush_within(100) ? "flushed" : "stalled");
        return 0;
    });
    EXPECT_EQ(said, "stalled\n");
    EXPECT_EQ(fcntl(near, F_GETFL), flags_found);
}

TEST_F(UnreopenableTerminalTest, AFatalSignalPutsTheFlagsBack) {
    as_nobody(
        [&](const ReportPipe&) {
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            DescriptorLine line(near, near, -1);
            line.set_line_parameters(kRawLineParameters);
            SignalWatch signals;
            signals.protect_terminal(line.terminal_fd(), *line.original_modes(), line.flags_to_restore());
            raise(SIGABRT);
            return 0;
        },
        0, SIGABRT);
    EXPECT_EQ(fcntl(near, F_GETFL), flags_found);
}

// A door that dies of a fatal signal puts the line's modes back on its way out; with a
// caller who stopped reading, that must not hang it (and whatever file it holds).
TEST(StalledLineFatalSignalTest, TheDyingDoorRestoresTheLineWithoutWaitingOnIt) {
    ForkedChildren children;
    const int child = children.start([](const ReportPipe&) {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        int far = -1;
        int near = -1;
        check(openpty(&far, &near, nullptr, nullptr, nullptr), "openpty");
        DescriptorLine line(near, near, -1);
        line.set_line_parameters(kRawLineParameters);
        // The pty full: nobody reads far.
        const std::string flood(4 * DescriptorLine::kBacklogLimit, 'x');
        for (const char c : flood) line.send(static_cast<std::uint8_t>(c));
        SignalWatch signals;
        signals.protect_terminal(line.terminal_fd(), *line.original_modes());
        raise(SIGABRT);
        return 0;
    });
    ASSERT_TRUE(children.wait_all(5s)) << "the dying door hung on the line";
    EXPECT_TRUE(children.killed_by(child, SIGABRT)) << children.ending(child) << children.report(child);
}

}  // namespace
}  // namespace plebix::testing
