/*
 * Joins the terminal and the signal watch into one console device: both waits go through poll_for,
 * which also watches the signal descriptor.
 */
#include "door/local_terminal.hpp"

#include <poll.h>

#include <algorithm>
#include <cstdio>

namespace plebix {

LocalTerminal::LocalTerminal(int input_fd, int output_fd, SignalWatch& signals, const Clock& clock)
    : signals_(signals), clock_(clock), tty_(input_fd, output_fd, clock) {
    // A refusal is only reported; construction goes on.
    if (tty_.raw_mode().refused()) {
        std::fprintf(stderr, "plebix: no console: the terminal did not take raw mode: %s\n",
                     tty_.raw_mode().why().c_str());
    }
    if (const auto modes = tty_.original_modes()) signals_.protect_terminal(tty_.output_fd(), *modes);
}

void LocalTerminal::wait_for_input(int timeout_ms, int line_fd) {
    // A pending decoder timeout can only shorten the wait, so that expire_escape runs in time.
    const int timeout = std::min(timeout_ms, tty_.decoder_timeout_ms().value_or(timeout_ms));
    poll_for(tty_.input_fd(), line_fd, timeout);
    tty_.expire_escape();
}

void LocalTerminal::sleep_ms(int milliseconds) {
    // The deadline is fixed once, so a poll that ends early is followed by a wait for the
    // remainder only.
    const std::int64_t until = clock_.monotonic_ms() + milliseconds;
    for (std::int64_t now = clock_.monotonic_ms(); now < until && !termination_requested();
         now = clock_.monotonic_ms()) {
        // Console and line are left out, so input does not cut the sleep short.
        poll_for(-1, -1, static_cast<int>(until - now));
    }
}

void LocalTerminal::poll_for(int console_fd, int line_fd, int timeout_ms) {
    // poll skips entries with a negative descriptor.
    pollfd fds[3] = {{signals_.wake_fd(), POLLIN, 0}, {console_fd, POLLIN, 0}, {line_fd, POLLIN, 0}};
    // An interrupted poll just ends the wait early: the caller checks and waits again.
    ::poll(fds, 3, std::max(timeout_ms, 0));
}

}  // namespace plebix
