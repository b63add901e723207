#pragma once

#include "e2e/screen_reader.hpp"

#include <termios.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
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
    bool operator==(const TerminalModes&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TerminalModes& modes);

struct PtyOptions {
    std::string binary = PLEBIX_BINARY;
    std::vector<std::string> arguments;  // without the program name
    std::filesystem::path working_directory = ".";
    // The child's whole environment: nothing is inherited from the test run.
    std::vector<std::string> environment = {"TERM=xterm-256color"};
    int columns = 80;
    int rows = 25;
};

// The door (or any program) running on a new pseudo-terminal, as a user at a terminal
// of the given size would run it. Output is read into a ScreenReader of the window's
// size, so a test sees what the user would see.
//
// Every wait is bounded. The session keeps the terminal's slave side open, so the
// terminal's modes can still be read after the program has ended and its last output
// can still be read. A program still running when the session ends is killed.
//
// Errors of the session itself (no pty, no fork) and a program that does not end in
// time throw std::runtime_error, with the screen in the message.
class PtySession {
public:
    explicit PtySession(PtyOptions options);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Types the bytes as a user would; Enter is "\r".
    void send(std::string_view keys);
    void send_signal(int signal_number);

    // Reads output until the text is on the screen (within one row) or the time is up.
    bool wait_for_text(std::string_view text, std::chrono::milliseconds timeout);
    // Reads output until the screen satisfies the condition or the time is up.
    using ScreenCondition = std::function<bool(const ScreenReader&)>;
    bool wait_until(const ScreenCondition& condition, std::chrono::milliseconds timeout);

    // Waits for the program to end, reading its output meanwhile, and returns its exit
    // code (128 + the signal number when a signal ended it). Throws after killing the
    // program when it has not ended in time.
    int wait_exit(std::chrono::milliseconds timeout);

    std::string screen_row(int row) const { return screen_.row_text(row); }
    const ScreenReader& screen() const { return screen_; }
    std::string raw_output() const { return raw_; }
    // The screen and how the session stands, for failure messages.
    std::string describe() const;

    // The terminal's modes when the program started, and now.
    const TerminalModes& modes_at_start() const { return modes_at_start_; }
    TerminalModes modes_now() const;

    // When the session saw the program end. REQUIRES that wait_exit has returned.
    std::chrono::steady_clock::time_point ended_at() const { return ended_at_; }

private:
    // Waits until the deadline for output or the program's end, and takes in what came.
    void pump(std::chrono::steady_clock::time_point deadline);
    void read_available();
    void read_until_quiet();
    void reap();
    void kill_child() noexcept;

    int master_ = -1;
    int slave_ = -1;
    pid_t child_ = -1;
    int child_handle_ = -1;  // pidfd: readable once the child has ended
    bool exited_ = false;
    int exit_code_ = -1;
    std::chrono::steady_clock::time_point ended_at_;
    ScreenReader screen_;
    std::string raw_;
    TerminalModes modes_at_start_;
};

}  // namespace plebix
