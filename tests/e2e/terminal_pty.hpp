#pragma once

#include "e2e/far_end.hpp"

#include <termios.h>

#include <iosfwd>
#include <string>
#include <vector>

namespace plebix {

// The settings of a terminal that a program must hand back as it found them.
struct TerminalModes {
    tcflag_t input_flags = 0;
    tcflag_t output_flags = 0;
    tcflag_t control_flags = 0;
    tcflag_t local_flags = 0;
    std::vector<cc_t> control_chars;
    speed_t input_speed = 0;
    speed_t output_speed = 0;

    static TerminalModes of(const termios& settings);
    bool echo() const { return (local_flags & ECHO) != 0; }
    bool canonical() const { return (local_flags & ICANON) != 0; }
    bool output_processed() const { return (output_flags & OPOST) != 0; }
    bool operator==(const TerminalModes&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TerminalModes& modes);

// A new pseudo-terminal of the given size, held by the test: the master side is the
// FarEnd, the terminal side is a device a program can be given (as its standard
// descriptors, or by path to open). The test keeps the terminal side open for the pty's
// whole life, so the terminal's modes can be read after the program has let go of it and
// the master never sees a spurious hang-up.
class TerminalPty final : public FarEnd {
public:
    explicit TerminalPty(ScreenEncoding encoding = ScreenEncoding::utf8, int columns = 80, int rows = 25);
    ~TerminalPty() override;

    // The terminal device's path, e.g. for PLEBIX_CONSOLE or PLEBIX_LINE.
    const std::string& device_path() const { return device_path_; }
    // The terminal side, close-on-exec.
    int terminal_fd() const { return terminal_fd_; }

    // Fills what the terminal holds for its reader, as a program writing to it would: for
    // a test of a terminal whose reader stopped reading (the test then never reads it).
    void fill_output_buffer();

    // The terminal's modes when the pty was made, and now. Throws once the pty is hung up:
    // a hung-up terminal answers no questions.
    const TerminalModes& modes_at_start() const { return modes_at_start_; }
    TerminalModes modes_now() const;

private:
    struct Pair {
        int master;
        int terminal;
    };
    static Pair open_pair(int columns, int rows);
    TerminalPty(Pair pair, ScreenReader screen);

    int terminal_fd_;
    std::string device_path_;
    TerminalModes modes_at_start_;
};

}  // namespace plebix
