/*
 * Opens a pseudo-terminal pair, hands the master to the FarEnd base and keeps the terminal side
 * open itself. The public constructor delegates to the private one, which records the device path
 * and then the starting modes through that kept descriptor. Mode snapshots are plain values, so a
 * test can compare the start with a later reading and print both. Failed system calls end in an
 * exception carrying the errno text.
 */
#include "e2e/terminal_pty.hpp"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

namespace plebix {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("terminal pty: " + what + ": " + std::strerror(errno));
}

}  // namespace

TerminalModes TerminalModes::of(const termios& settings) {
    TerminalModes modes;
    modes.input_flags = settings.c_iflag;
    modes.output_flags = settings.c_oflag;
    modes.control_flags = settings.c_cflag;
    modes.local_flags = settings.c_lflag;
    // Copies the whole array, so that operator== compares each control character too.
    modes.control_chars.assign(std::begin(settings.c_cc), std::end(settings.c_cc));
    modes.input_speed = cfgetispeed(&settings);
    modes.output_speed = cfgetospeed(&settings);
    return modes;
}

std::ostream& operator<<(std::ostream& out, const TerminalModes& modes) {
    // The literal 0 before each flag word marks it as octal: a value of 8 prints as 010.
    out << std::oct << "{iflag 0" << modes.input_flags << ", oflag 0" << modes.output_flags << ", cflag 0"
        << modes.control_flags << ", lflag 0" << modes.local_flags << std::dec << ", cc";
    // cc_t is a character type; without the cast the stream would get raw control bytes instead of
    // numbers.
    for (cc_t c : modes.control_chars) out << ' ' << static_cast<int>(c);
    return out << ", speed " << modes.input_speed << '/' << modes.output_speed << '}';
}

TerminalPty::Pair TerminalPty::open_pair(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    Pair pair{};
    if (openpty(&pair.master, &pair.terminal, nullptr, nullptr, &size) != 0) fail("openpty");
    // A program started by exec must not inherit this extra descriptor, or its own closing of the
    // terminal would not be the last on its side.
    if (fcntl(pair.terminal, F_SETFD, FD_CLOEXEC) != 0) fail("fcntl");
    return pair;
}

TerminalPty::TerminalPty(ScreenEncoding encoding, int columns, int rows)
    : TerminalPty(open_pair(columns, rows), ScreenReader(columns, rows, encoding)) {}

TerminalPty::TerminalPty(Pair pair, ScreenReader screen)
    : FarEnd(pair.master, std::move(screen)), terminal_fd_(pair.terminal) {
    char path[128];
    if (ttyname_r(terminal_fd_, path, sizeof path) != 0) fail("ttyname");
    device_path_ = path;
    modes_at_start_ = modes_now();
}

TerminalPty::~TerminalPty() { close(terminal_fd_); }

void TerminalPty::fill_output_buffer() {
    // Through a description of its own, so the terminal side stays blocking for the program.
    const int writer = open(device_path_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (writer < 0) fail("open " + device_path_);
    const std::string filler(1024, 'f');
    // Full means full even after the kernel has moved what it can to the reading side.
    do {
        // A partial write still counts as progress; the loop ends when the non-blocking write
        // fails on a full buffer.
        while (write(writer, filler.data(), filler.size()) > 0) {}
        // Gives the kernel time to move bytes; if the one-byte probe then still fits, room has
        // opened and filling starts again.
        usleep(50'000);
    } while (write(writer, filler.data(), 1) > 0);
    close(writer);
}

TerminalModes TerminalPty::modes_now() const {
    termios settings{};
    if (tcgetattr(terminal_fd_, &settings) != 0) fail("tcgetattr");
    return TerminalModes::of(settings);
}

}  // namespace plebix
