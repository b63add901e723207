#pragma once

#include <string>

#include "term/console.hpp"

namespace plebix {

// How the CP437 glyphs reach the terminal: as the UTF-8 of their Unicode glyphs, or as
// ASCII stand-ins (cp437_to_ascii) for a terminal whose character set is not UTF-8.
enum class GlyphSet { kUnicode, kAscii };

// The bytes that bring a terminal showing `previous` to showing `next`, for a terminal of
// at least 80x25 that speaks ANSI/VT100 with 16 colours; only its top-left 80x25 cells are
// used. The control sequences are written as they are rather than looked up in the
// terminal's description: every terminal a sysop watches today (xterm and its kin, the
// Linux console, tmux, screen, PuTTY) takes this small ECMA-48 subset, cursor position,
// erase display and the 16 colours, so a terminfo library would add a dependency and buy
// nothing.
//
// previous == nullptr means the screen's content is unknown: it is cleared and every
// cell drawn. Otherwise the terminal must show exactly `previous`, with its cursor where
// `previous` put it; only cells that differ are written, and equal frames give "".
// The colours of the terminal's pen are never assumed: the first colour change of each
// call resets all attributes. A BEL goes out for each bell counted in `next` beyond those
// in `previous` (beyond none when previous is nullptr). The cursor is placed last.
// With rows below 25, only the frame's top rows are drawn (see fit_to_rows).
std::string render_frame(const Frame* previous, const Frame& next, GlyphSet glyphs = GlyphSet::kUnicode,
                         int rows = kScreenRows);

// The frame for a terminal of fewer than 25 rows (80x24 is the usual default): the status
// line of row 25 on its last row, and the caller's screen above it, less the rows that do
// not fit. The cursor stays on the status line or the caller's screen it was on. A frame
// for 25 rows or more is the frame itself. REQUIRES rows >= 2.
Frame fit_to_rows(const Frame& frame, int rows);

}  // namespace plebix
