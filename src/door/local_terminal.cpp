#include "door/local_terminal.hpp"

#include <poll.h>

#include <algorithm>
#include <chrono>

namespace plebix {

LocalTerminal::LocalTerminal(int input_fd, int output_fd, SignalWatch& signals)
    : signals_(signals), tty_(input_fd, output_fd) {
    if (const auto modes = tty_.original_modes()) signals_.protect_terminal(tty_.output_fd(), *modes);
}

void LocalTerminal::wait_for_input(int timeout_ms) {
    const int timeout = std::min(timeout_ms, tty_.decoder_timeout_ms().value_or(timeout_ms));
    poll_for(tty_.input_fd(), timeout);
    tty_.expire_escape();
}

void LocalTerminal::sleep_ms(int milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (auto now = Clock::now(); now < until && !termination_requested(); now = Clock::now()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        poll_for(-1, static_cast<int>(left));
    }
}

void LocalTerminal::poll_for(int input_fd, int timeout_ms) {
    pollfd fds[2] = {{signals_.wake_fd(), POLLIN, 0}, {input_fd, POLLIN, 0}};
    const nfds_t count = input_fd >= 0 ? 2 : 1;
    // An interrupted poll just ends the wait early: the caller checks and waits again.
    ::poll(fds, count, std::max(timeout_ms, 0));
}

}  // namespace plebix
