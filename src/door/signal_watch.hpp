#pragma once

#include <signal.h>
#include <termios.h>

#include <array>

namespace plebix {

// The process's signal handling while a run is on. At most one exists at a time; a
// second one throws std::logic_error.
//
// - SIGTERM, SIGINT, SIGHUP only set the termination flag and make wake_fd() readable, so
//   that a poll including it returns at once. It stays readable from then on: every
//   later wait returns at once too, until the run has ended.
// - SIGPIPE is ignored, so a write to a gone line fails with EPIPE instead of killing.
// - SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT: every terminal registered with
//   protect_terminal() gets its modes (and flags) back and "\x1B[0m\x1B[?25h\r\n" (colours reset,
//   cursor shown, a new line); then the signal takes its default action.
//
// Destruction puts back the handlers that were there before, or keeps these in place to
// the end of the process: a signal that comes while the door shuts down or after must
// still not kill it (the termination handlers then only set the flag).
class SignalWatch {
public:
    static constexpr int kMaxProtectedTerminals = 4;

    enum class AtEnd { kPutBackHandlers, kKeepHandlers };

    explicit SignalWatch(AtEnd at_end = AtEnd::kPutBackHandlers);
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    bool termination_requested() const;
    // The first termination signal that came; 0 while none has.
    int signal_number() const;
    // The read end of the wake-up pipe, for poll.
    int wake_fd() const { return wake_pipe_[0]; }

    // The modes to put back on the terminal fd if the process dies of a fatal signal.
    // Registering the same fd again replaces its modes; past kMaxProtectedTerminals
    // others are ignored. The restore touches fd only while it is a terminal, so a
    // registered fd that is closed and reused for a file is left alone. status_flags, when
    // not -1, are put back on fd too (a line that made a shared description non-blocking).
    void protect_terminal(int fd, const termios& original, int status_flags = -1);

private:
    static constexpr std::array<int, 9> kHandledSignals = {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGSEGV,
                                                           SIGBUS,  SIGFPE, SIGILL, SIGABRT};

    AtEnd at_end_;
    int wake_pipe_[2] = {-1, -1};
    std::array<struct sigaction, kHandledSignals.size()> previous_{};
};

}  // namespace plebix
