#pragma once

#include "e2e/voting_board.hpp"

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace plebix {

// How the caller's line reaches the door.
enum class LineKind {
    standard_pty,  // the door's standard input and output are the caller's pty
    named_pty,     // a pty of its own, named by PLEBIX_LINE
    socket,        // a socket as standard input and output, as some BBS packages hand it over
    // a socket left open for the door and named by the handle of a DOOR32.SYS of comm
    // type 2, standard input and output staying the pty
    inherited_socket,
};

// The drop file the BBS writes for the run.
enum class DropKind { door_sys, dorinfo, door32 };

inline std::string line_name(LineKind line) {
    switch (line) {
    case LineKind::standard_pty: return "StandardPty";
    case LineKind::named_pty: return "NamedPty";
    case LineKind::socket: return "Socket";
    case LineKind::inherited_socket: return "InheritedSocket";
    }
    return "Unknown";
}

inline void PrintTo(LineKind line, std::ostream* out) { *out << line_name(line); }

struct RemoteCaller {
    // The door's program: PLEBIX_QUICK_CLOCK_BINARY runs its minutes in seconds.
    std::string binary = PLEBIX_BINARY;
    DropFileCaller drop{.node = 3, .full_name = "Jane Caller", .minutes = 60, .port = 1};
    // DOOR32.SYS goes with LineKind::inherited_socket, which it names.
    DropKind drop_file = DropKind::door_sys;
    LineKind line = LineKind::standard_pty;
    // How the caller's terminal reads the door's bytes.
    ScreenEncoding encoding = ScreenEncoding::cp437;
    // More of the door's environment ("PLEBIX_CHARSET=utf-8") and options ahead of its
    // four arguments ("--charset=utf-8").
    std::vector<std::string> environment;
    std::vector<std::string> options;
    // A console pty named by PLEBIX_CONSOLE; without it the run is headless.
    bool console = true;
    // The console's reader stopped reading before the door started: its buffer is full
    // and the test never reads it.
    bool console_stalled = false;
    // The console's size; the door draws its 80x25 at the top left of a larger one.
    int console_rows = 25;
    // PLEBIX_LINE names this in place of the line's own device (for a line that cannot
    // be opened).
    std::string line_device;
};

// One remote run of the door on a board: the drop file written, the caller's line and
// the sysop's console set up as asked, the door started in voting mode. The caller's
// screen is read as the caller's encoding (CP437 unless asked), the console's as UTF-8; the session's user is the
// caller, so send(), screen() and the helpers of voting_board.hpp act on the caller's side.
class RemoteRun {
public:
    RemoteRun(const VotingBoard& board, const RemoteCaller& caller) {
        if (caller.line == LineKind::inherited_socket) socket_.emplace(caller.encoding);
        const std::string node = std::to_string(caller.drop.node);
        std::string directory;
        std::string type;
        switch (caller.drop_file) {
        case DropKind::door_sys:
            directory = board.write_drop_file(caller.drop.node, "DOOR.SYS", door_sys_text(caller.drop));
            type = "1";
            break;
        case DropKind::dorinfo:
            directory = board.write_drop_file(caller.drop.node, "DORINFO" + node + ".DEF", dorinfo_text(caller.drop));
            type = "0";
            break;
        case DropKind::door32:
            directory = board.write_drop_file(caller.drop.node, "door32.sys",
                                              door32_text(caller.drop, socket_ ? socket_->program_end() : -1));
            type = "32";
            break;
        }
        std::vector<std::string> arguments = caller.options;
        arguments.insert(arguments.end(), {node, type, directory, "/P"});
        PtyOptions options = board.door_options(std::move(arguments));
        options.binary = caller.binary;
        options.environment.insert(options.environment.end(), caller.environment.begin(), caller.environment.end());
        if (caller.console) {
            console_.emplace(ScreenEncoding::utf8, 80, caller.console_rows);
            options.environment.push_back("PLEBIX_CONSOLE=" + console_->device_path());
            if (caller.console_stalled) {
                console_->fill_output_buffer();
            } else {
                options.other_ends.push_back(&*console_);
            }
        }
        std::string line_device = caller.line_device;
        switch (caller.line) {
        case LineKind::standard_pty: options.encoding = caller.encoding; break;
        case LineKind::named_pty:
            named_line_.emplace(caller.encoding);
            if (line_device.empty()) line_device = named_line_->device_path();
            options.other_ends.push_back(&*named_line_);
            options.user_end = &*named_line_;
            break;
        case LineKind::socket:
            socket_.emplace(caller.encoding);
            options.standard_io = socket_->program_end();
            options.other_ends.push_back(&*socket_);
            options.user_end = &*socket_;
            break;
        case LineKind::inherited_socket:
            options.inherited.push_back(socket_->program_end());
            options.other_ends.push_back(&*socket_);
            options.user_end = &*socket_;
            break;
        }
        if (!line_device.empty()) options.environment.push_back("PLEBIX_LINE=" + line_device);
        session_.emplace(options);
    }

    PtySession& door() { return *session_; }

    // The test's end of the caller's line.
    FarEnd& caller_end() {
        if (named_line_) return *named_line_;
        if (socket_) return *socket_;
        return session_->terminal();
    }
    // The caller's line when it is a terminal.
    TerminalPty& caller_terminal() {
        if (named_line_) return *named_line_;
        if (socket_) throw std::logic_error("a socket line has no terminal modes");
        return session_->terminal();
    }
    // REQUIRES: the run has a console.
    TerminalPty& console() { return console_.value(); }

private:
    // Declared before the session, so that they outlive it.
    std::optional<TerminalPty> console_;
    std::optional<TerminalPty> named_line_;
    std::optional<SocketLine> socket_;
    std::optional<PtySession> session_;
};

}  // namespace plebix
