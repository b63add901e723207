/*
 * Raises real signals in the test process and checks what SignalWatch makes of them: a flag, the
 * number of the signal and a descriptor that polls readable. Signal dispositions belong to the
 * whole process, so the tests that install or keep handlers save the old ones first and put them
 * back at the end. Fatal signals are raised in a forked child instead, which shares the terminal
 * or pipe with the parent. The parent then examines that descriptor for what the dying child left
 * there.
 */
#include "door/signal_watch.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <stdexcept>
#include <string>

namespace plebix {
namespace {

bool readable(int fd) {
    // A zero timeout makes this a snapshot: it reports what is pending now and never waits.
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

class SignalWatchTerminationTest : public ::testing::TestWithParam<int> {};

TEST_P(SignalWatchTerminationTest, SetsTheFlagAndWakesThePoll) {
    SignalWatch watch;
    EXPECT_FALSE(watch.termination_requested());
    EXPECT_EQ(watch.signal_number(), 0);
    EXPECT_FALSE(readable(watch.wake_fd()));

    // raise() returns only after a handler in the calling thread has run, so the checks below need
    // no wait.
    raise(GetParam());

    EXPECT_TRUE(watch.termination_requested());
    EXPECT_EQ(watch.signal_number(), GetParam());
    EXPECT_TRUE(readable(watch.wake_fd()));
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWatchTerminationTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST(SignalWatchTest, KeepsTheFirstSignalAndStaysReadable) {
    SignalWatch watch;
    raise(SIGHUP);
    raise(SIGTERM);
    EXPECT_EQ(watch.signal_number(), SIGHUP);
    char byte;
    // Taking one byte must not use up the wake: a later poll still has to see the request.
    ASSERT_GT(read(watch.wake_fd(), &byte, 1), 0);
    EXPECT_TRUE(readable(watch.wake_fd()));
}

TEST(SignalWatchTest, IgnoresSigpipe) {
    SignalWatch watch;
    raise(SIGPIPE);  // would end the test process if not ignored
    EXPECT_FALSE(watch.termination_requested());
}

// Only the address matters, as a handler that is neither SIG_DFL nor SIG_IGN and so can be
// recognised afterwards.
void count_signal(int) {}

TEST(SignalWatchTest, PutsBackTheHandlersItFound) {
    struct sigaction mine {};
    mine.sa_handler = count_signal;
    sigemptyset(&mine.sa_mask);
    struct sigaction saved_term {};
    struct sigaction saved_pipe {};
    sigaction(SIGTERM, &mine, &saved_term);
    sigaction(SIGPIPE, &mine, &saved_pipe);
    {
        SignalWatch watch;
        struct sigaction during {};
        // With a null new action, sigaction only reports the current one.
        sigaction(SIGPIPE, nullptr, &during);
        EXPECT_EQ(during.sa_handler, SIG_IGN);
    }
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, count_signal);
    sigaction(SIGPIPE, nullptr, &after);
    EXPECT_EQ(after.sa_handler, count_signal);
    sigaction(SIGTERM, &saved_term, nullptr);
    sigaction(SIGPIPE, &saved_pipe, nullptr);
}

TEST(SignalWatchTest, KeepsItsHandlersToTheEndOfTheProcessWhenAsked) {
    constexpr std::array<int, 4> kKept = {SIGTERM, SIGINT, SIGHUP, SIGPIPE};
    std::array<struct sigaction, kKept.size()> saved{};
    // The watch below leaves its handlers in place when it goes, so the test itself has to
    // remember the earlier ones.
    for (std::size_t i = 0; i < kKept.size(); ++i) sigaction(kKept[i], nullptr, &saved[i]);
    { SignalWatch watch(SignalWatch::AtEnd::kKeepHandlers); }
    // A signal that comes after the run, while the process ends, neither kills it nor
    // does anything else.
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) raise(signal_number);
    struct sigaction after {};
    sigaction(SIGPIPE, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    for (std::size_t i = 0; i < kKept.size(); ++i) sigaction(kKept[i], &saved[i], nullptr);
    SignalWatch later;
    EXPECT_FALSE(later.termination_requested());
}

TEST(SignalWatchTest, OnlyOneAtATimeAndTheNextStartsClear) {
    {
        SignalWatch watch;
        EXPECT_THROW(SignalWatch second, std::logic_error);
        // Leaves a request pending in the first watch, so that the next one would show any state
        // carried over.
        raise(SIGINT);
    }
    SignalWatch later;
    EXPECT_FALSE(later.termination_requested());
    EXPECT_FALSE(readable(later.wake_fd()));
}

// Dies of the signal after putting the terminal in raw mode, as the console does.
void die_with_raw_terminal(int fd, const termios& original, int signal_number) {
    // Runs in the forked child, so the deliberate crash leaves no core file and the test process
    // keeps its own limit.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    SignalWatch watch;
    watch.protect_terminal(fd, original);
    termios raw = original;
    cfmakeraw(&raw);
    // On a pipe this call fails and changes nothing, which lets the test without a terminal use
    // the same function.
    tcsetattr(fd, TCSANOW, &raw);
    raise(signal_number);
}

// The death tests fork without re-running the test, so that the dying child writes to
// the descriptors the test reads.
class SignalWatchDeathTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_style_ = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "fast");
    }
    void TearDown() override { GTEST_FLAG_SET(death_test_style, saved_style_); }

private:
    std::string saved_style_;
};

class SignalWatchFatalDeathTest : public SignalWatchDeathTest, public ::testing::WithParamInterface<int> {};

TEST_P(SignalWatchFatalDeathTest, RestoresTheTerminalThenDiesOfTheSignal) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios original{};
    tcgetattr(slave, &original);

    EXPECT_EXIT(die_with_raw_terminal(slave, original, GetParam()), ::testing::KilledBySignal(GetParam()), "");

    termios after{};
    tcgetattr(slave, &after);
    // cfmakeraw clears flags such as ECHO and ICANON here and OPOST in c_oflag, so a terminal left
    // raw would differ.
    EXPECT_EQ(after.c_lflag, original.c_lflag);
    EXPECT_EQ(after.c_oflag, original.c_oflag);
    std::string written(64, '\0');
    pollfd p{master, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 1000), 1);
    const ssize_t n = read(master, written.data(), written.size());
    // A failed read gives -1, which becomes an empty string rather than a huge size.
    written.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    // The master sees bytes after output processing, which can turn a newline into CR LF, so this
    // is what arrives, not necessarily what was written.
    EXPECT_EQ(written, "\x1B[0m\x1B[?25h\r\n");
    close(master);
    close(slave);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWatchFatalDeathTest,
                         ::testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT));

TEST_F(SignalWatchDeathTest, LeavesAnFdThatIsNoLongerATerminalAlone) {
    int pipe_fds[2];
    ASSERT_EQ(pipe2(pipe_fds, O_NONBLOCK), 0);
    termios any{};
    EXPECT_EXIT(die_with_raw_terminal(pipe_fds[1], any, SIGABRT), ::testing::KilledBySignal(SIGABRT), "");
    char byte;
    // The parent still holds the write end, so an empty non-blocking pipe gives -1 rather than the
    // 0 of end of file; one stray byte would give 1.
    EXPECT_EQ(read(pipe_fds[0], &byte, 1), -1);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
}

}  // namespace
}  // namespace plebix
