#pragma once

#include <termios.h>

#include <optional>
#include <string>

namespace plebix {

// What a terminal made of a change of its modes.
struct ModeChange {
    enum class Outcome {
        kApplied,     // read back exactly as asked
        kNoTerminal,  // there are no modes to change
        kRefused,     // tcgetattr or tcsetattr failed; error holds errno
        kNotAsAsked,  // taken, but read back otherwise: the terminal refused part of it
    };
    Outcome outcome = Outcome::kApplied;
    int error = 0;

    bool applied() const { return outcome == Outcome::kApplied; }
    // A terminal that did not take the change, in whole or in part.
    bool refused() const { return outcome == Outcome::kRefused || outcome == Outcome::kNotAsAsked; }
    // Why it was refused, for a message: errno's text, or "read back otherwise".
    std::string why() const;
};

// The parts of raw mode that differ between the terminals the door puts in it.
struct RawModeRequest {
    // VMIN: 1 makes a read wait for a byte; 0 hands over what has arrived and never
    // waits, for a descriptor that is only read after a poll says so.
    cc_t read_minimum = 1;
    // Both speeds; none keeps the speed found.
    std::optional<speed_t> speed;
};

// `modes` in raw mode: cfmakeraw (no echo, no line editing, no signals from keys, no
// output processing, 8 bits without parity), and also no input flow control, no case
// mapping, no parity check, one stop bit and the receiver on, so that every byte passes
// both ways as it is. CLOCAL, HUPCL and CRTSCTS stay as they were: they belong to whoever
// set up the port.
termios raw_modes(termios modes, const RawModeRequest& request);

// The modes of the terminal on one descriptor, which stays the caller's. The modes found
// at construction are put back by restore() and by the destructor, once anything was
// changed. Every change is read back, as picocom does, because tcsetattr succeeds when
// the terminal took any part of it.
class TtyModes {
public:
    explicit TtyModes(int fd);
    ~TtyModes();
    TtyModes(const TtyModes&) = delete;
    TtyModes& operator=(const TtyModes&) = delete;

    // The modes found; none when the descriptor is no terminal.
    const std::optional<termios>& original() const { return original_; }
    // The modes now; none when they cannot be read.
    std::optional<termios> current() const;

    ModeChange apply(const termios& modes);
    // raw_modes() of the current modes, applied.
    ModeChange make_raw(const RawModeRequest& request);
    // Puts back the modes found, when anything was changed; `when` is TCSANOW or TCSADRAIN.
    ModeChange restore(int when = TCSANOW);

private:
    ModeChange set(const termios& modes, int when);

    int fd_;
    std::optional<termios> original_;
    bool changed_ = false;
};

// Whether two sets of modes are the same in every part a terminal keeps: the flags, the
// control characters and both speeds.
bool same_modes(const termios& a, const termios& b);

}  // namespace plebix
