#pragma once

#include "term/console.hpp"
#include "term/local_keyboard.hpp"

namespace plebix {

// The device side of the local console: where the console model is shown, where the
// local keys come from, and the blocking wait for them. A terminal in a real run, a
// script in tests.
class ConsoleDevice : public LocalKeyboard {
public:
    // Brings the screen up to date with the frame now.
    virtual void show(const Frame& frame) = 0;
    // The same, unless the screen was brought up to date only a moment ago: long output
    // never redraws once per byte.
    virtual void show_if_due(const Frame& frame) = 0;
    // Blocks until local input or the caller's line (line_fd, -1 for none) may have input,
    // a termination signal came, or timeout_ms passed.
    virtual void wait_for_input(int timeout_ms, int line_fd) = 0;
    // Sleeps for milliseconds; a termination signal cuts it short.
    virtual void sleep_ms(int milliseconds) = 0;
    // SIGTERM, SIGINT or SIGHUP has arrived.
    virtual bool termination_requested() const = 0;
    // Which of them came first, for the door log; 0 when that is not known.
    virtual int termination_signal() const { return 0; }
    // A terminal shows the frames; headless, nothing is seen.
    virtual bool is_terminal() const = 0;
};

}  // namespace plebix
