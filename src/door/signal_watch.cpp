#include "door/signal_watch.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace plebix {
namespace {

constexpr std::string_view kTerminalRestore = "\x1B[0m\x1B[?25h\r\n";

struct ProtectedTerminal {
    int fd = -1;
    termios modes{};
    int status_flags = -1;  // -1: the flags were not changed
};

// What the signal handlers reach. A handler gets no object, so this is the process-wide
// state of the program, owned by the one SignalWatch alive and cleared when it goes.
// Handlers only read it, through lock-free atomics and entries published before the
// count that covers them.
struct HandlerState {
    std::atomic<bool> watch_alive{false};
    volatile std::sig_atomic_t termination_signal = 0;
    std::atomic<int> wake_write_fd{-1};
    std::array<ProtectedTerminal, SignalWatch::kMaxProtectedTerminals> terminals{};
    std::atomic<int> terminal_count{0};
};
HandlerState g_handler_state;

bool is_termination_signal(int signal_number) {
    return signal_number == SIGTERM || signal_number == SIGINT || signal_number == SIGHUP;
}

extern "C" void on_termination_signal(int signal_number) {
    const int saved_errno = errno;
    if (g_handler_state.termination_signal == 0) g_handler_state.termination_signal = signal_number;
    const int fd = g_handler_state.wake_write_fd.load();
    const char byte = 1;
    // A full pipe is readable already, so a failed write loses nothing.
    if (fd >= 0 && write(fd, &byte, 1) < 0) {}
    errno = saved_errno;
}

extern "C" void on_fatal_signal(int signal_number) {
    const int count = g_handler_state.terminal_count.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        const ProtectedTerminal& terminal = g_handler_state.terminals[static_cast<std::size_t>(i)];
        termios current;
        if (tcgetattr(terminal.fd, &current) != 0) continue;
        // Written while output processing is still off, so the bytes arrive as they are.
        if (write(terminal.fd, kTerminalRestore.data(), kTerminalRestore.size()) < 0) {}
        tcsetattr(terminal.fd, TCSANOW, &terminal.modes);
        if (terminal.status_flags >= 0) fcntl(terminal.fd, F_SETFL, terminal.status_flags);
    }
    // SA_RESETHAND has put back the default action: the signal raised again ends the
    // process as soon as this handler returns.
    raise(signal_number);
}

struct sigaction action_for(int signal_number) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    if (signal_number == SIGPIPE) {
        action.sa_handler = SIG_IGN;
    } else if (is_termination_signal(signal_number)) {
        // One termination handler at a time, so the first signal is the one kept.
        action.sa_handler = on_termination_signal;
        action.sa_flags = SA_RESTART;
        sigaddset(&action.sa_mask, SIGTERM);
        sigaddset(&action.sa_mask, SIGINT);
        sigaddset(&action.sa_mask, SIGHUP);
    } else {
        action.sa_handler = on_fatal_signal;
        action.sa_flags = SA_RESETHAND;
    }
    return action;
}

}  // namespace

SignalWatch::SignalWatch(AtEnd at_end) : at_end_(at_end) {
    if (g_handler_state.watch_alive.exchange(true)) {
        throw std::logic_error("a SignalWatch already exists in this process");
    }
    if (pipe2(wake_pipe_, O_NONBLOCK | O_CLOEXEC) != 0) {
        g_handler_state.watch_alive = false;
        throw std::system_error(errno, std::generic_category(), "signal wake-up pipe");
    }
    g_handler_state.termination_signal = 0;
    g_handler_state.terminal_count = 0;
    g_handler_state.wake_write_fd = wake_pipe_[1];
    for (std::size_t i = 0; i < kHandledSignals.size(); ++i) {
        const struct sigaction action = action_for(kHandledSignals[i]);
        sigaction(kHandledSignals[i], &action, &previous_[i]);
    }
}

SignalWatch::~SignalWatch() {
    if (at_end_ == AtEnd::kPutBackHandlers) {
        for (std::size_t i = kHandledSignals.size(); i-- > 0;) {
            sigaction(kHandledSignals[i], &previous_[i], nullptr);
        }
    }
    g_handler_state.wake_write_fd = -1;
    g_handler_state.terminal_count = 0;
    close(wake_pipe_[0]);
    close(wake_pipe_[1]);
    g_handler_state.watch_alive = false;
}

bool SignalWatch::termination_requested() const { return g_handler_state.termination_signal != 0; }

int SignalWatch::signal_number() const { return g_handler_state.termination_signal; }

void SignalWatch::protect_terminal(int fd, const termios& original, int status_flags) {
    const int count = g_handler_state.terminal_count.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i) {
        ProtectedTerminal& terminal = g_handler_state.terminals[static_cast<std::size_t>(i)];
        if (terminal.fd == fd) {
            terminal.modes = original;
            terminal.status_flags = status_flags;
            return;
        }
    }
    if (count == kMaxProtectedTerminals) return;
    g_handler_state.terminals[static_cast<std::size_t>(count)] = {fd, original, status_flags};
    g_handler_state.terminal_count.store(count + 1, std::memory_order_release);
}

}  // namespace plebix
