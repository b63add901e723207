#include "store/lock_wait.hpp"

#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace plebix {
namespace {

// How often a blocked wait comes back to the hooks. Two ticks may pass before the first
// one lands inside flock (see WaitTicker), so a check still comes twice a second.
constexpr long kTickNanoseconds = 250'000'000;

extern "C" void on_tick(int) {}

// A periodic signal to this thread while it blocks in flock: each one makes flock return
// EINTR, the hooks look at carrier, time and signals, and the wait goes on. A tick that
// comes just before flock blocks is lost, but the next follows a tick later.
//
// Why a timer rather than a thread that blocks in flock: a helper thread could not be
// called back when the run ends (carrier lost, time up) without a signal of its own, and
// a lock it got after the door gave up would still have to be let go. With the timer the
// wait stays one system call on the door's one thread, and ending the run is the plain
// unwinding the rest of the door uses.
class WaitTicker {
public:
    WaitTicker() {
        struct sigaction action {};
        action.sa_handler = on_tick;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;  // no SA_RESTART: the tick must interrupt flock
        sigaction(SIGRTMIN, &action, &previous_);
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = SIGRTMIN;
        event._sigev_un._tid = ::gettid();  // glibc names no field for the thread id
        if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) error_ = errno;
    }
    ~WaitTicker() {
        if (error_ == 0) ::timer_delete(timer_);
        sigaction(SIGRTMIN, &previous_, nullptr);
    }
    WaitTicker(const WaitTicker&) = delete;
    WaitTicker& operator=(const WaitTicker&) = delete;

    // 0, or why there is no timer.
    int error() const { return error_; }
    void start() { set(kTickNanoseconds); }
    void stop() { set(0); }

private:
    void set(long nanoseconds) {
        itimerspec period{};
        period.it_value.tv_nsec = nanoseconds;
        period.it_interval.tv_nsec = nanoseconds;
        ::timer_settime(timer_, 0, &period, nullptr);
    }

    struct sigaction previous_ {};
    timer_t timer_{};
    int error_ = 0;
};

int flock_result(int result) { return result == 0 ? 0 : errno; }

}  // namespace

int lock_exclusive(int fd, std::string_view file_name, StorageHooks& hooks) {
    int error;
    do {
        error = flock_result(::flock(fd, LOCK_EX | LOCK_NB));
    } while (error == EINTR);
    if (error != EWOULDBLOCK) return error;

    hooks.waiting_for_file(file_name);
    WaitTicker ticker;
    if (ticker.error() != 0) return ticker.error();
    for (;;) {
        ticker.start();
        error = flock_result(::flock(fd, LOCK_EX));
        ticker.stop();
        if (error != EINTR) return error;
        hooks.still_waiting();
    }
}

}  // namespace plebix
