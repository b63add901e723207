/*
 * Opens the two ends of a run, the console terminal and the caller's line, and keeps both alive as
 * members. console() and open_line() each pick a source, build the object and hand out a reference
 * or pointer that the platform still owns. The signal watch runs through both: its wake descriptor
 * goes to the lines, and a line's original terminal modes are registered with it for a crash.
 */
#include "door/system_platform.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "door/tcp_connect.hpp"

namespace plebix {

SystemPlatform::SystemPlatform(SignalWatch& signals, const Clock& clock, std::optional<std::string> line_device,
                               std::optional<std::string> console_device)
    : signals_(signals),
      clock_(clock),
      line_device_(std::move(line_device)),
      console_device_(std::move(console_device)) {}

ConsoleDevice& SystemPlatform::console(bool local_mode) {
    if (local_mode) {
        // emplace destroys the terminal of an earlier call, so a reference returned before must
        // not be used after calling console() again.
        terminal_.emplace(STDIN_FILENO, STDOUT_FILENO, signals_, clock_);
    } else {
        const int fd = open_console_device();
        terminal_.emplace(fd, fd, signals_, clock_);
    }
    return *terminal_;
}

int SystemPlatform::open_console_device() {
    if (!console_device_) return -1;
    // O_NOCTTY keeps this terminal from becoming the process's controlling terminal, which could
    // bring its Ctrl-C and hang-up here as signals.
    const int fd = ::open(console_device_->c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "plebix: no console on %s: %s\n", console_device_->c_str(), std::strerror(errno));
        return -1;
    }
    // console_fd_ is declared before terminal_, so it is destroyed after the terminal that uses
    // its descriptor.
    return console_fd_.emplace(fd).get();
}

std::unique_ptr<DescriptorLine> SystemPlatform::open_named_line(const std::string& name) {
    const std::optional<TcpAddress> address = tcp_address(name);
    // A malformed tcp: name stops here; otherwise it would be tried below as the path of a device.
    if (!address && name.starts_with("tcp:")) {
        std::fprintf(stderr, "plebix: no line on %s: not tcp:HOST:PORT\n", name.c_str());
        return nullptr;
    }
    if (!address) return DescriptorLine::open_device(name, signals_.wake_fd());
    std::string error;
    const int fd = connect_tcp(*address, signals_.wake_fd(), error);
    if (fd < 0) {
        std::fprintf(stderr, "plebix: no line on %s: %s\n", name.c_str(), error.c_str());
        return nullptr;
    }
    return DescriptorLine::adopt(fd, signals_.wake_fd());
}

std::string SystemPlatform::line_notice() const {
    // Empty until open_line() has produced a line, so it is worth asking only after that call.
    if (!line_ || !line_->writes_shared_description()) return {};
    return "line: its terminal cannot be opened again for writing (this user may not open it); the descriptor "
           "given is written non-blocking for the run, its flags put back at the end";
}

CallerLine* SystemPlatform::open_line(const DoorInfo& info) {
    if (line_device_) {
        line_ = open_named_line(*line_device_);
    } else if (info.inherited_line >= 0) {
        line_ = std::make_unique<DescriptorLine>(info.inherited_line, info.inherited_line, signals_.wake_fd());
    } else {
        line_ = DescriptorLine::standard_streams(signals_.wake_fd());
    }
    // line_ is null when a named line failed to open, and a line without original modes has
    // nothing to restore after a fatal signal.
    if (line_ && line_->original_modes()) {
        signals_.protect_terminal(line_->terminal_fd(), *line_->original_modes(), line_->flags_to_restore());
    }
    return line_.get();
}

}  // namespace plebix
