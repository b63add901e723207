/*
 * Saves the screen, pen and colour state as a value and later puts them back, first in the console
 * model and then, through repaint_bytes, as ANSI bytes on the caller's line.
 */
#include "term/screen_picture.hpp"

#include "term/color_sequences.hpp"

namespace plebix {
namespace {

std::string cursor_to(int column, int row) {
    return "\x1B[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

std::string pen(int text_color, int background) {
    return std::string(foreground_sequence(text_color)) + std::string(background_sequence(background));
}

char shown_glyph(std::uint8_t glyph) { return static_cast<char>(glyph < 0x20 || glyph == 0x7F ? ' ' : glyph); }

}  // namespace

ScreenPicture take_picture(Output& out) {
    const Console& console = out.console();
    return {console.frame(), console.text_color(), console.background(), out.color_state()};
}

void restore_picture(Output& out, const ScreenPicture& picture) {
    Console& console = out.console();
    console.restore_window(picture.frame);
    console.set_text_color(picture.text_color);
    console.set_background(picture.background);
    out.color_state() = picture.colors;
    RemoteLink* line = out.line();
    if (line == nullptr) return;
    const std::string bytes = repaint_bytes(picture.frame, console.window_top(), console.window_bottom(),
                                            picture.text_color, picture.background);
    // The bytes go straight to the line rather than through Output, which would also feed them to
    // the local interpreter, whose console is already restored.
    for (const char byte : bytes) line->send(static_cast<std::uint8_t>(byte));
}

std::string repaint_bytes(const Frame& frame, int top, int bottom, int text_color, int background) {
    std::string bytes;
    const Cell* pen_cell = nullptr;  // the colours last selected; none yet
    for (int row = top; row <= bottom; ++row) {
        // Each row gets its own cursor move, as terminals differ in where the cursor stands after
        // a character in the last column.
        bytes += cursor_to(1, row);
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Cell& cell = frame.at(column, row);
            // Colours go out only when they differ from the last cell that set them, across row
            // ends too; the null start makes the first cell send both.
            if (pen_cell == nullptr || cell.foreground != pen_cell->foreground ||
                cell.background != pen_cell->background) {
                bytes += pen(cell.foreground, cell.background);
                pen_cell = &cell;
            }
            bytes += shown_glyph(cell.glyph);
        }
    }
    bytes += cursor_to(frame.cursor_column, frame.cursor_row);
    bytes += pen(text_color, background);
    return bytes;
}

}  // namespace plebix
