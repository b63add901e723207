// A node waiting for VOTES.DAT while the process holding it is stopped (SIGSTOP), which
// never lets it go: the wait blocks in the kernel, yet a hang-up or SIGTERM still ends
// the run within a second, as it does anywhere else.

#include "e2e/line_drop.hpp"
#include "e2e/remote_run.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace plebix {
namespace {

// A process that takes the file's lock and stops itself; killed and reaped with this.
class StoppedHolder {
public:
    explicit StoppedHolder(const std::filesystem::path& file) {
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("no fork");
        if (pid_ == 0) {
            const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) std::_Exit(2);
            ::raise(SIGSTOP);
            std::_Exit(0);
        }
        int status = 0;
        if (::waitpid(pid_, &status, WUNTRACED) != pid_ || !WIFSTOPPED(status)) {
            throw std::runtime_error("the holder did not stop holding the lock");
        }
    }
    ~StoppedHolder() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    StoppedHolder(const StoppedHolder&) = delete;
    StoppedHolder& operator=(const StoppedHolder&) = delete;

private:
    pid_t pid_ = -1;
};

struct Ending {
    const char* name;
    bool by_sigterm;
    LineDrop drop;  // when not by SIGTERM
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class StoppedHolderWait : public ::testing::TestWithParam<Ending> {
protected:
    VotingBoard board;
};

TEST_P(StoppedHolderWait, EndsTheRunWithinASecond) {
    const Ending& ending = GetParam();
    StoppedHolder holder(board.path() / "VOTES.DAT");
    RemoteCaller caller;
    caller.line = ending.drop.line;
    caller.console_rows = 26;
    RemoteRun run(board, caller);
    PtySession& door = run.door();
    await_text(door, "Waiting for file access.");

    if (!ending.by_sigterm) {
        drop_line_and_expect_no_carrier(run, ending.drop);
        return;
    }
    const auto signalled = std::chrono::steady_clock::now();
    door.send_signal(SIGTERM);
    EXPECT_EQ(door.wait_exit(kExitTimeout), 1) << door.describe();
    EXPECT_LT(door.ended_at() - signalled, kCarrierLossLimit);
}

INSTANTIATE_TEST_SUITE_P(Locks, StoppedHolderWait,
                         ::testing::Values(Ending{"CallerPtyClosed", false, kLineDrops[0]},
                                           Ending{"Sighup", false, kLineDrops[3]},
                                           Ending{"Sigterm", true, kLineDrops[0]}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace plebix
