#pragma once

#include <string>
#include <string_view>

namespace plebix {

// text without its control bytes (0x00-0x1F and 0x7F). What a caller types is stored
// this way, and what the data files hold is shown this way, so that no caller can send
// escape sequences to another caller's terminal.
std::string without_control_bytes(std::string_view text);

}  // namespace plebix
