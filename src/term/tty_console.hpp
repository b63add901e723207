#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "term/console.hpp"
#include "term/key_decoder.hpp"
#include "term/local_keyboard.hpp"
#include "term/presenter.hpp"
#include "term/tty_modes.hpp"
#include "util/clock.hpp"
#include "util/unique_fd.hpp"

namespace plebix {

// The local console on a real terminal: shows frames of the console model and reads the
// sysop's keys as PC key codes.
//
// It is a terminal console when both descriptors refer to the same terminal device;
// otherwise it is headless: present() shows nothing and no key ever comes. The
// descriptors and the clock stay the caller's and must outlive the console. The clock's
// monotonic milliseconds time the escape waits and the rate of frames.
//
// A terminal console puts the terminal in raw mode (no echo, no line editing, no signals
// from keys, no output processing) for its lifetime; a terminal that does not take raw mode
// is put back as it was and the console is headless. On destruction it restores the
// modes found, resets the colours, shows the cursor and leaves it below the drawn area,
// so the last frame stays readable on the normal screen. Once the terminal is gone (a
// failed write, a hang-up on input) it stops drawing or reading, without error.
//
// It draws CP437 glyphs as Unicode when the locale of the door's environment is UTF-8 and
// as ASCII stand-ins otherwise (glyphs_for_locale), as found at construction.
//
// It draws through a private non-blocking description of the terminal, so a terminal
// that stops reading never holds the door: what it does not take at once is dropped with
// the rest of that frame, and the next frame is drawn whole. A terminal that cannot be
// reopened that way is not drawn on at all.
class TtyConsole final : public LocalKeyboard {
public:
    // Frames come at most this often from present_if_due().
    static constexpr int kMinPresentIntervalMs = 15;

    TtyConsole(int input_fd, int output_fd, const Clock& clock);
    ~TtyConsole() override;
    TtyConsole(const TtyConsole&) = delete;
    TtyConsole& operator=(const TtyConsole&) = delete;

    bool is_terminal() const { return terminal_; }
    // What the terminal made of raw mode: refused() when it did not take it (the console
    // is then headless); kNoTerminal when the descriptors are no one terminal.
    const ModeChange& raw_mode() const { return raw_mode_; }

    // Reads what the terminal has sent, without blocking, and answers whether a key code
    // is ready.
    bool key_waiting() override;
    // REQUIRES: key_waiting().
    std::uint8_t read_key() override;

    // Brings the terminal up to date with the frame: a full draw the first time, after
    // that only what changed since the last frame shown.
    void present(const Frame& frame);
    // The same, unless a frame was shown less than kMinPresentIntervalMs ago.
    void present_if_due(const Frame& frame);

    // For the caller's poll: the descriptor keys come from, -1 when none can come
    // (headless, or the terminal hung up).
    int input_fd() const;
    // For the caller's poll timeout: a lone ESC (or the start of a sequence) waits for
    // its next byte this long at most.
    std::optional<int> decoder_timeout_ms() const;
    // After such a poll: settles a sequence whose wait is over.
    void expire_escape();

    // The terminal's modes as found, for a fatal-signal handler to restore through
    // output_fd(), which never blocks; none when headless.
    std::optional<termios> original_modes() const;
    int output_fd() const { return draw_fd_.get(); }

private:
    void restore_terminal();
    void read_available();
    // false when the terminal took not all of it at once.
    bool write_now(std::string_view bytes);
    // The terminal's height, 25 for any taller one or one that does not say.
    int terminal_rows() const;
    // The status line and one row of the caller's screen at the least.
    static constexpr int kMinimumRows = 2;

    int input_fd_;
    UniqueFd draw_fd_{-1};
    const Clock& clock_;
    bool terminal_ = false;
    bool input_open_ = false;
    bool output_open_ = false;
    TtyModes modes_;
    ModeChange raw_mode_{ModeChange::Outcome::kNoTerminal};

    GlyphSet glyphs_;
    KeyDecoder decoder_ = KeyDecoder::for_console();
    Frame shown_{};
    bool shown_known_ = false;
    int shown_rows_ = kScreenRows;
    // A frame was cut short, perhaps inside an escape sequence.
    bool frame_cut_ = false;
    bool drew_anything_ = false;
    std::int64_t last_present_ms_ = 0;
};

}  // namespace plebix
