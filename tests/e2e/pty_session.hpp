#pragma once

#include "e2e/far_end.hpp"
#include "e2e/screen_reader.hpp"
#include "e2e/terminal_pty.hpp"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plebix {

struct PtyOptions {
    std::string binary = PLEBIX_BINARY;
    std::vector<std::string> arguments;  // without the program name
    std::filesystem::path working_directory = ".";
    // The child's whole environment: nothing is inherited from the test run but the
    // sanitizers' options, so that a sanitizer build's program reports as the tests do.
    // The locale says what the terminal below shows: UTF-8.
    std::vector<std::string> environment = {"TERM=xterm-256color", "LANG=C.UTF-8"};
    int columns = 80;
    int rows = 25;
    // How the program's own terminal is read: UTF-8 for a user at a local terminal, CP437
    // for a caller whose line it is.
    ScreenEncoding encoding = ScreenEncoding::utf8;
    // A descriptor (a SocketLine's program end) to give the program as standard input and
    // output in place of its terminal; standard error and the controlling terminal stay
    // the pty. -1 for none.
    int standard_io = -1;
    // The program's other connections (its console, a line it opens by name, the socket
    // above): the session reads them along with its own terminal whenever it waits, so the
    // program never stalls on a full buffer there and a test can wait on any of them.
    // They must outlive the session.
    std::vector<FarEnd*> other_ends;
    // Descriptors of the test (close-on-exec, as all of them are) that the program keeps
    // open under the same numbers, as a BBS leaves a caller's socket open for a door.
    std::vector<int> inherited;
    // Where the user sits: send(), screen(), raw_output() and the waits that name no end
    // use it. One of other_ends, or nullptr for the program's own terminal.
    FarEnd* user_end = nullptr;
};

// The door (or any program) running on a new pseudo-terminal, as a user at a terminal
// of the given size would run it, and optionally with further connections whose far ends
// the test holds. Output is read into ScreenReaders of their sizes, so a test sees what
// each side would see.
//
// Every wait is bounded. The pty's terminal side stays open with the session, so the
// terminal's modes can still be read after the program has ended and its last output
// can still be read. A program still running when the session ends is killed.
//
// Errors of the session itself (no pty, no fork) and a program that does not end in
// time throw std::runtime_error, with the screens in the message.
class PtySession {
public:
    explicit PtySession(PtyOptions options);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Types the bytes as a user would; Enter is "\r". Reads output meanwhile whenever the
    // program is not taking them, so a program busy writing never deadlocks the test.
    void send(std::string_view keys) { send(user_, keys); }
    void send(FarEnd& end, std::string_view keys);
    // Types the bytes and waits until the program has read them and sleeps in the kernel
    // again, so that whatever is typed next reaches it in a later read however loaded the
    // machine is. Throws with the screens when that does not happen within the timeout.
    // REQUIRES: the program has taken in everything typed before (it has echoed it, say),
    // since any byte it reads counts.
    void send_and_await_read(std::string_view keys, std::chrono::milliseconds timeout) {
        send_and_await_read(user_, keys, timeout);
    }
    void send_and_await_read(FarEnd& end, std::string_view keys, std::chrono::milliseconds timeout);
    void send_signal(int signal_number);
    // One more connection to read whenever the session waits, made after the program
    // started (a connection it opened to the test). It must outlive the session.
    void add_end(FarEnd& end) { ends_.push_back(&end); }

    // Reads output until the text is on the end's screen (within one row) or the time is
    // up.
    bool wait_for_text(std::string_view text, std::chrono::milliseconds timeout) {
        return wait_for_text(user_, text, timeout);
    }
    bool wait_for_text(const FarEnd& end, std::string_view text, std::chrono::milliseconds timeout);
    // Reads output until the end's screen satisfies the condition or the time is up.
    using ScreenCondition = std::function<bool(const ScreenReader&)>;
    bool wait_until(const ScreenCondition& condition, std::chrono::milliseconds timeout) {
        return wait_until(user_, condition, timeout);
    }
    bool wait_until(const FarEnd& end, const ScreenCondition& condition, std::chrono::milliseconds timeout);
    // Reads output until the condition holds or the time is up; for conditions on raw
    // bytes or on several ends.
    bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout);

    // Waits for the program to end, reading its output meanwhile, and returns its exit
    // code (128 + the signal number when a signal ended it). Throws after killing the
    // program when it has not ended in time.
    int wait_exit(std::chrono::milliseconds timeout);

    std::string screen_row(int row) const { return user_.screen_row(row); }
    const ScreenReader& screen() const { return user_.screen(); }
    std::string raw_output() const { return user_.raw_output(); }
    // Every screen and how the session stands, for failure messages.
    std::string describe() const;

    // The program's own terminal (its standard descriptors unless standard_io is given).
    TerminalPty& terminal() { return terminal_; }
    const TerminalPty& terminal() const { return terminal_; }
    // The own terminal's modes when the program started, and now.
    const TerminalModes& modes_at_start() const { return terminal_.modes_at_start(); }
    TerminalModes modes_now() const { return terminal_.modes_now(); }

    // For reading the program's figures in /proc while it runs.
    pid_t pid() const { return child_; }
    // When the session saw the program end. REQUIRES that wait_exit has returned.
    std::chrono::steady_clock::time_point ended_at() const { return ended_at_; }

private:
    // Waits until the deadline for output or the program's end, and takes in what came.
    void pump(std::chrono::steady_clock::time_point deadline);
    void read_until_quiet();
    void reap();
    void kill_child() noexcept;
    // From /proc: the bytes the program has read so far, and whether it sleeps.
    std::uint64_t bytes_read() const;
    bool sleeping() const;

    TerminalPty terminal_;
    std::vector<FarEnd*> ends_;  // the own terminal first
    FarEnd& user_;
    pid_t child_ = -1;
    int child_handle_ = -1;  // pidfd: readable once the child has ended
    bool exited_ = false;
    int exit_code_ = -1;
    std::chrono::steady_clock::time_point ended_at_;
};

}  // namespace plebix
