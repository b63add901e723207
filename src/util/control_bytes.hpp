#pragma once

#include <string>
#include <string_view>

namespace plebix {

// text without its control bytes (0x00-0x1F and 0x7F) and without the UTF-8 forms of the
// C1 controls (C2 80 to C2 9F, which a UTF-8 terminal reads as CSI, OSC, ST and the
// like). What a caller types is stored this way, and what the data files hold is shown
// this way, so that no caller can send escape sequences to another caller's terminal.
// Single bytes 0x80-0x9F are CP437 letters and stay.
std::string without_control_bytes(std::string_view text);

}  // namespace plebix
