#pragma once

#include <string>

#include "term/console.hpp"

namespace plebix {

// The bytes that bring a terminal showing `previous` to showing `next`, for a terminal of
// at least 80x25 that speaks ANSI/VT100 with 16 colours and UTF-8; only its top-left
// 80x25 cells are used.
//
// previous == nullptr means the screen's content is unknown: it is cleared and every
// cell drawn. Otherwise the terminal must show exactly `previous`, with its cursor where
// `previous` put it; only cells that differ are written, and equal frames give "".
// The colours of the terminal's pen are never assumed: the first colour change of each
// call resets all attributes. A BEL goes out for each bell counted in `next` beyond those
// in `previous` (beyond none when previous is nullptr). The cursor is placed last.
std::string render_frame(const Frame* previous, const Frame& next);

}  // namespace plebix
