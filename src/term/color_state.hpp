#pragma once

#include <cstdint>

namespace plebix {

// The current local colours, shared by set_color, the local ANSI interpreter and the
// status line. foreground and background are PC colours 0-7 once the interpreter has
// read a colour sequence; set_color stores its raw codes here just before.
struct ColorState {
    std::int16_t foreground = 0;
    std::int16_t background = 0;
    std::int16_t intensity = 0;  // 0 or 8, added to foreground for the local text colour
};

}  // namespace plebix
