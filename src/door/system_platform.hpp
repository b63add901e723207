#pragma once

#include <memory>
#include <optional>
#include <string>

#include "door/descriptor_line.hpp"
#include "door/door_platform.hpp"
#include "door/local_terminal.hpp"
#include "door/signal_watch.hpp"
#include "util/clock.hpp"
#include "util/unique_fd.hpp"

namespace plebix {

// Where a real run finds its console and its caller.
//
// The caller's line is the door's standard input and output, which is how BBS packages
// hand a caller to a door, unless the drop file names a descriptor the BBS left open for
// the door, or line_device names a device (a serial port or a pty) or tcp:HOST:PORT,
// which wins over both.
// The console is the terminal on standard input and output in local mode; for a remote
// caller it is the terminal console_device names (a pty the sysop watches), or none at
// all: the model is still kept, nothing is shown and no local key comes.
class SystemPlatform final : public DoorPlatform {
public:
    SystemPlatform(SignalWatch& signals, const Clock& clock, std::optional<std::string> line_device,
                   std::optional<std::string> console_device);

    ConsoleDevice& console(bool local_mode) override;
    CallerLine* open_line(const DoorInfo& info) override;
    std::string line_notice() const override;

private:
    std::unique_ptr<DescriptorLine> open_named_line(const std::string& name);

    // The sysop's terminal for a remote run; -1 (headless) when none is named or it cannot
    // be opened, which is said on standard error.
    int open_console_device();

    SignalWatch& signals_;
    const Clock& clock_;
    std::optional<std::string> line_device_;
    std::optional<std::string> console_device_;
    std::optional<UniqueFd> console_fd_;
    std::optional<LocalTerminal> terminal_;
    std::unique_ptr<DescriptorLine> line_;
};

}  // namespace plebix
