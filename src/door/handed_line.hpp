#pragma once

#include <optional>
#include <string>

namespace plebix {

// Why the descriptor a DOOR32.SYS hands over cannot be the caller's line, or nothing
// when it can: a telnet line must be a connected socket, a serial one a terminal, and
// either must be open for reading and writing. The reason reads after "comm handle N",
// as "is a regular file, not a connected socket".
std::optional<std::string> handed_line_refusal(int fd, bool telnet);

}  // namespace plebix
