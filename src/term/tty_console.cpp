#include "term/tty_console.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "term/locale_glyphs.hpp"
#include "util/private_description.hpp"
#include "util/same_terminal.hpp"

namespace plebix {
namespace {

// Colours reset, cursor shown, and a new line below the 25 drawn rows (or a scroll when
// the terminal has no more), so what comes after starts clear of the last frame.
constexpr std::string_view kLeaveScreen = "\x1B[0m\x1B[?25h\x1B[25;1H\r\n";

// Cancels an escape sequence that a cut frame may have left open, so that the whole
// frame after it is read as drawn.
constexpr std::string_view kCancelSequence = "\x18";

// Reads per key_waiting(): a paste of any size never holds the door up for long.
constexpr int kMaxReadsPerPoll = 16;

bool readable_now(int fd, short& revents) {
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    revents = p.revents;
    return r > 0;
}

}  // namespace

TtyConsole::TtyConsole(int input_fd, int output_fd, const Clock& clock)
    : input_fd_(input_fd),
      draw_fd_(same_terminal(input_fd, output_fd) ? reopen_nonblocking(output_fd) : -1),
      clock_(clock),
      modes_(input_fd),
      glyphs_(glyphs_for_locale()) {
    if (!same_terminal(input_fd, output_fd)) return;
    raw_mode_ = modes_.make_raw({.read_minimum = 1, .speed = std::nullopt});
    if (!raw_mode_.applied()) {
        modes_.restore();
        return;
    }
    terminal_ = true;
    input_open_ = true;
    output_open_ = draw_fd_.get() >= 0;
}

TtyConsole::~TtyConsole() { restore_terminal(); }

void TtyConsole::restore_terminal() {
    if (!terminal_) return;
    if (output_open_ && drew_anything_) write_now(kLeaveScreen);
    // Keys typed but never read would otherwise go to the shell.
    tcflush(input_fd_, TCIFLUSH);
    modes_.restore();
}

bool TtyConsole::key_waiting() {
    if (input_open_) read_available();
    decoder_.expire(clock_.monotonic_ms());
    return decoder_.has_key();
}

std::uint8_t TtyConsole::read_key() { return decoder_.pop_key(); }

void TtyConsole::read_available() {
    for (int reads = 0; reads < kMaxReadsPerPoll; ++reads) {
        short revents = 0;
        if (!readable_now(input_fd_, revents)) return;
        if ((revents & POLLIN) == 0) {
            input_open_ = false;  // hang-up or error with nothing left to read
            return;
        }
        std::uint8_t buffer[256];
        const ssize_t n = read(input_fd_, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) {
            input_open_ = false;
            return;
        }
        const std::int64_t now = clock_.monotonic_ms();
        for (ssize_t i = 0; i < n; ++i) decoder_.feed(buffer[i], now);
    }
}

void TtyConsole::present(const Frame& frame) {
    last_present_ms_ = clock_.monotonic_ms();
    if (!terminal_ || !output_open_) return;
    // A terminal resized meanwhile is drawn afresh.
    const int rows = terminal_rows();
    if (rows != shown_rows_) shown_known_ = false;
    shown_rows_ = rows;
    const Frame fitted = fit_to_rows(frame, rows);
    const std::string drawn = render_frame(shown_known_ ? &shown_ : nullptr, fitted, glyphs_, rows);
    if (drawn.empty()) return;
    drew_anything_ = true;
    const std::string bytes = frame_cut_ ? std::string(kCancelSequence) + drawn : drawn;
    shown_known_ = write_now(bytes);
    frame_cut_ = !shown_known_;
    if (shown_known_) shown_ = fitted;
}

int TtyConsole::terminal_rows() const {
    winsize size{};
    if (ioctl(draw_fd_.get(), TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return kScreenRows;
    return std::clamp<int>(size.ws_row, kMinimumRows, kScreenRows);
}

void TtyConsole::present_if_due(const Frame& frame) {
    if (shown_known_ && clock_.monotonic_ms() - last_present_ms_ < kMinPresentIntervalMs) return;
    present(frame);
}

int TtyConsole::input_fd() const { return terminal_ && input_open_ ? input_fd_ : -1; }

std::optional<int> TtyConsole::decoder_timeout_ms() const { return decoder_.ms_until_timeout(clock_.monotonic_ms()); }

void TtyConsole::expire_escape() { decoder_.expire(clock_.monotonic_ms()); }

std::optional<termios> TtyConsole::original_modes() const {
    if (!terminal_) return std::nullopt;
    return modes_.original();
}

bool TtyConsole::write_now(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(draw_fd_.get(), bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        output_open_ = false;  // the terminal is gone
        return false;
    }
    return true;
}

}  // namespace plebix
