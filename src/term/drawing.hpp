#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "term/input.hpp"
#include "term/output.hpp"

namespace plebix {

// Output built from the primitives of Output, every byte through send_char, so the caller
// and the local console see the same picture. Each ends with the watchdog.

// The screen file in light grey on a cleared screen, stopping with "Press any key to
// continue" after every 21 line feeds and once more at its end. Any key ends a pause (a
// sysop's command key after it has acted); the file cannot be left early. A file that
// cannot be read or held gets the line that says so and nothing else: no clearing, no
// pause.
void show_ansi_file_paged(Output& out, Input& in, const std::string& path);

// A box over columns left..right and rows top..bottom (inclusive) in the colours of
// set_color, its inside cleared. Styles: 0 no frame, 1 single line, 2 double line,
// 3 double horizontal and single vertical, 4 single horizontal and double vertical.
// A box without two distinct corner columns and rows (right <= left or bottom <= top),
// or of any other style, draws nothing and sends nothing.
void draw_box(Output& out, int left, int top, int right, int bottom, PcColor fg, PcBackground bg, int style);

// count copies of ch from (column, row) to the right, or downwards.
void draw_hline(Output& out, int column, int row, int count, std::uint8_t ch);
void draw_vline(Output& out, int column, int row, int count, std::uint8_t ch);

// The text one character per 50 ms with a full block running ahead of it; the cursor
// ends just after the text, the block wiped.
void type_out(Output& out, std::string_view text);

}  // namespace plebix
