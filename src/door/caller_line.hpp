#pragma once

#include <cstdint>

#include "term/remote_link.hpp"

namespace plebix {

// The caller's line as the door runtime drives it: the byte road of RemoteLink plus the
// carrier, the line parameters, the flush before every wait and the hand-back at the end.
// A serial port, a pty or the door's standard input and output in a real run; a fake in
// tests.
class CallerLine : public RemoteLink {
public:
    // True while the far side is there: it has not hung up (end of input, EIO, POLLHUP, a
    // failed write) and, on a serial port with modem lines, DCD has not dropped.
    virtual bool carrier_detect() = 0;

    // The line-parameter byte: speed code in bits 7-5, framing in bits 4-0. A line that is
    // a terminal is put in raw 8N1 mode at that speed; any other line ignores it.
    virtual void set_line_parameters(std::uint8_t parameter_byte) = 0;

    // Writes out every byte send() has queued, in order. Returns once the line took them
    // all, or at once with the bytes dropped when the far side is gone or a termination
    // signal has come: a hung-up caller never blocks the door.
    virtual void flush() = 0;

    // For the idle poll: the descriptor the caller's bytes arrive on; -1 once none can.
    virtual int input_fd() const = 0;

    // Lets the line go at the end of the run: flushes (unless the far side is gone) and
    // puts back the modes found. Later sends are dropped.
    virtual void deinit() = 0;
};

}  // namespace plebix
