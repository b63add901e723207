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
    // How long the last bytes of a run wait for a line that takes none before they are
    // dropped.
    static constexpr int kFinalStallMs = 1000;

    // True while the far side is there: it has not hung up (end of input, EIO, POLLHUP, a
    // failed write) and, on a serial port with modem lines, DCD has not dropped.
    virtual bool carrier_detect() = 0;

    // The line-parameter byte: speed code in bits 7-5, framing in bits 4-0. A line that is
    // a terminal is put in raw 8N1 mode at that speed; any other line ignores it.
    virtual void set_line_parameters(std::uint8_t parameter_byte) = 0;

    // Writes out the bytes send() has queued, in order, waiting at most stall_ms whenever
    // the line takes none. True once none is left: all written, or dropped at once because
    // the far side is gone or a termination signal has come. False when the line took
    // nothing for stall_ms; the rest stays queued, so a caller who stopped reading never
    // holds the door longer than its caller decides.
    virtual bool flush_within(int stall_ms) = 0;

    // Drops what send() has queued and the line has not taken yet.
    virtual void drop_unsent() = 0;

    // For the idle poll: the descriptor the caller's bytes arrive on; -1 once none can.
    virtual int input_fd() const = 0;

    // Lets the line go at the end of the run: flushes (unless the far side is gone, and
    // for kFinalStallMs at most while the line takes nothing) and puts back the modes
    // found. Later sends are dropped.
    virtual void deinit() = 0;
};

}  // namespace plebix
