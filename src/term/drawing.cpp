/*
 * Moves the cursor, repeats one byte, then runs the watchdog, even for count zero.
 */
#include "term/drawing.hpp"

namespace plebix {

void draw_hline(Output& out, int column, int row, int count, std::uint8_t ch) {
    out.goto_xy(column, row);
    for (int i = 0; i < count; ++i) out.send_char(ch);
    out.hooks().door_watchdog();
}

}  // namespace plebix
