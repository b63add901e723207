/*
 * Changes a terminal's modes and undoes the change. Both apply() and restore() end in set(), which
 * writes the modes and reads them back to judge the outcome. make_raw() derives its modes from the
 * current ones and hands them to apply(), whose changed_ flag tells restore(), and through it the
 * destructor, that there is something to put back.
 */
#include "term/tty_modes.hpp"

#include <cerrno>
#include <cstring>

namespace plebix {

std::string ModeChange::why() const {
    switch (outcome) {
    case Outcome::kApplied: return "applied";
    case Outcome::kNoTerminal: return "no terminal";
    case Outcome::kRefused: return std::strerror(error);
    case Outcome::kNotAsAsked: return "read back otherwise";
    }
    return "unknown";
}

termios raw_modes(termios modes, const RawModeRequest& request) {
    cfmakeraw(&modes);
    modes.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY | IUCLC | INPCK);
    modes.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
    modes.c_cflag |= CREAD;
    modes.c_cc[VMIN] = request.read_minimum;
    modes.c_cc[VTIME] = 0;
    if (request.speed) cfsetspeed(&modes, *request.speed);
    return modes;
}

bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
           cfgetospeed(&a) == cfgetospeed(&b);
}

TtyModes::TtyModes(int fd) : fd_(fd), original_(current()) {}

TtyModes::~TtyModes() { restore(); }

std::optional<termios> TtyModes::current() const {
    termios modes{};
    if (tcgetattr(fd_, &modes) != 0) return std::nullopt;
    return modes;
}

ModeChange TtyModes::apply(const termios& modes) {
    if (!original_) return {ModeChange::Outcome::kNoTerminal};
    // Set before the attempt: set() can report a refusal with some or all of the new modes already
    // in force, and restore() must still undo those.
    changed_ = true;
    return set(modes, TCSANOW);
}

ModeChange TtyModes::make_raw(const RawModeRequest& request) {
    if (!original_) return {ModeChange::Outcome::kNoTerminal};
    const std::optional<termios> now = current();
    if (!now) return {ModeChange::Outcome::kRefused, errno};
    return apply(raw_modes(*now, request));
}

ModeChange TtyModes::restore(int when) {
    if (!changed_) return {};
    // Cleared whatever the outcome, so the destructor does not repeat an explicit restore(), even
    // a failed one; the next apply() sets it again. original_ holds a value here, since apply()
    // checks it before setting changed_.
    changed_ = false;
    return set(*original_, when);
}

ModeChange TtyModes::set(const termios& modes, int when) {
    if (tcsetattr(fd_, when, &modes) != 0) return {ModeChange::Outcome::kRefused, errno};
    const std::optional<termios> taken = current();
    if (!taken) return {ModeChange::Outcome::kRefused, errno};
    if (!same_modes(*taken, modes)) return {ModeChange::Outcome::kNotAsAsked};
    return {};
}

}  // namespace plebix
