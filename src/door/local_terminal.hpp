#pragma once

#include "door/console_device.hpp"
#include "door/signal_watch.hpp"
#include "term/tty_console.hpp"

namespace plebix {

// The console device of a real run: the terminal on the given descriptors (headless when
// they are not one), with the waits blocking in the kernel on its input and on the
// signal watch, so an idle door costs next to no CPU and a signal wakes it at once.
class LocalTerminal final : public ConsoleDevice {
public:
    LocalTerminal(int input_fd, int output_fd, SignalWatch& signals, const Clock& clock);

    bool key_waiting() override { return tty_.key_waiting(); }
    std::uint8_t read_key() override { return tty_.read_key(); }
    void show(const Frame& frame) override { tty_.present(frame); }
    void show_if_due(const Frame& frame) override { tty_.present_if_due(frame); }
    void wait_for_input(int timeout_ms, int line_fd) override;
    void sleep_ms(int milliseconds) override;
    bool termination_requested() const override { return signals_.termination_requested(); }
    int termination_signal() const override { return signals_.signal_number(); }
    bool is_terminal() const override { return tty_.is_terminal(); }

private:
    // Blocks until one of the descriptors (-1 for none) is readable, hangs up, or
    // timeout_ms pass.
    void poll_for(int console_fd, int line_fd, int timeout_ms);

    SignalWatch& signals_;
    const Clock& clock_;
    TtyConsole tty_;
};

}  // namespace plebix
