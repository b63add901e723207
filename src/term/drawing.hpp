#pragma once

#include <cstdint>
#include <string_view>

#include "term/output.hpp"
#include "util/pc_color.hpp"

namespace plebix {

// Drawing built from the primitives of Output, every byte on the one road, so the caller
// and the local console see the same picture. Each ends with the watchdog.

// The box styles of draw_box.
enum class BoxStyle : int {
    no_frame = 0,  // spaces all round: a filled area
    single_line = 1,
    double_line = 2,
    double_across = 3,  // double horizontal edges, single vertical ones
    double_down = 4,    // single horizontal edges, double vertical ones
};

// Layer interface; a title box for a results screen could use it. A box over columns
// left..right and rows top..bottom (inclusive) in the colours of set_color, its inside
// cleared; right = left + 1 puts the two corners side by side. A box without two distinct
// corner columns and rows (right <= left or bottom <= top), or of a style beyond the five,
// draws nothing and sends nothing.
void draw_box(Output& out, int left, int top, int right, int bottom, PcColor fg, PcBackground bg, BoxStyle style);

// count copies of ch from (column, row) to the right. The sysop chat draws its rules
// with it.
void draw_hline(Output& out, int column, int row, int count, std::uint8_t ch);
// Layer interface; a column rule beside a results table could use it. count copies of
// ch from (column, row) downwards.
void draw_vline(Output& out, int column, int row, int count, std::uint8_t ch);

// Layer interface; a welcome line could use it. The text one character per 50 ms with a
// full block running ahead of it; the cursor ends just after the text, the block wiped.
void type_out(Output& out, std::string_view text);

}  // namespace plebix
