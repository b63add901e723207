#pragma once

#include <string>

#include "util/pc_color.hpp"

namespace plebix::testing {

// The bytes set_color(fg, PcBackground::black) sends, written out independently of the code under test.
inline std::string color(PcColor fg) {
    static const char* const sequences[16] = {"0;30", "0;34", "0;32", "0;36", "0;31", "0;35", "0;33", "0;37",
                                              "1;30", "1;34", "1;32", "1;36", "1;31", "1;35", "1;33", "1;37"};
    return std::string("\x1B[") + sequences[code(fg)] + "m\x1B[40m";
}

}  // namespace plebix::testing
