#pragma once

namespace plebix {

// The 16 PC text colours by their codes: the eight base colours, then their bright forms
// in the same order.
enum class PcColor : int {
    black,
    blue,
    green,
    cyan,
    red,
    magenta,
    brown,
    light_grey,
    dark_grey,
    light_blue,
    light_green,
    light_cyan,
    light_red,
    light_magenta,
    yellow,
    white,
};

// The background codes of set_color: the eight base colours counted from 8, not 0.
enum class PcBackground : int { black = 8, blue, green, cyan, red, magenta, brown, light_grey };

constexpr int code(PcColor color) { return static_cast<int>(color); }
constexpr int code(PcBackground background) { return static_cast<int>(background); }

}  // namespace plebix
