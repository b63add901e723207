/*
 * Draws boxes, lines and typed-out text by turning each into cursor moves and bytes sent through
 * Output. No state is kept here between calls, but the cursor stays where the last byte left it.
 * The watchdog comes last in each public routine, even when nothing was drawn, and it may throw.
 */
#include "term/drawing.hpp"

#include <array>
#include <string>

#include "util/byte_span.hpp"

namespace plebix {
namespace {

// The table below fills these by position and all are char, so a changed order still compiles but
// draws wrong corners.
struct BoxCharacters {
    char top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

// By BoxStyle, in CP437.
constexpr std::array<BoxCharacters, 5> kBoxStyles = {{
    {' ', ' ', ' ', ' ', ' ', ' '},
    {'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'},
    {'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'},
    {'\xD5', '\xB8', '\xD4', '\xBE', '\xCD', '\xB3'},
    {'\xD6', '\xB7', '\xD3', '\xBD', '\xC4', '\xBA'},
}};

constexpr std::string_view kCursorLeft = "\x1B[1D";
constexpr std::uint8_t kFullBlock = 0xDB;
constexpr int kTypingDelayMs = 50;

// One row of a box: first at left, fill up to right - 1, last at right.
void draw_box_row(Output& out, int left, int row, int right, char first, char fill, char last) {
    // Needs right > left: columns 3 to 6 give 4 characters, while a negative width would become a
    // huge size.
    std::string text(static_cast<std::size_t>(right - left + 1), fill);
    text.front() = first;
    text.back() = last;
    out.goto_xy(left, row);
    out.send_bytes(byte_span(text));
}

}  // namespace

void draw_box(Output& out, int left, int top, int right, int bottom, PcColor fg, PcBackground bg, BoxStyle style) {
    // A negative style turns into a very large index, so the one upper bound check catches it too.
    const auto index = static_cast<std::size_t>(style);
    // Nothing is drawn rather than a box spilling past the right or bottom it was given,
    // or one looked up past the table.
    if (right > left && bottom > top && index < kBoxStyles.size()) {
        const BoxCharacters& box = kBoxStyles[index];
        out.set_color(fg, bg);
        draw_box_row(out, left, top, right, box.top_left, box.horizontal, box.top_right);
        // With bottom = top + 1 this makes no pass and the two edges touch.
        for (int row = top + 1; row < bottom; ++row)
            draw_box_row(out, left, row, right, box.vertical, ' ', box.vertical);
        draw_box_row(out, left, bottom, right, box.bottom_left, box.horizontal, box.bottom_right);
    }
    out.hooks().door_watchdog();
}

void draw_hline(Output& out, int column, int row, int count, std::uint8_t ch) {
    out.goto_xy(column, row);
    // A count of zero or less still leaves the cursor moved.
    if (count > 0) out.send_bytes(byte_span(std::string(static_cast<std::size_t>(count), static_cast<char>(ch))));
    out.hooks().door_watchdog();
}

void draw_vline(Output& out, int column, int row, int count, std::uint8_t ch) {
    for (int i = 0; i < count; ++i) {
        // Each character advances the cursor, so every row needs its own move.
        out.goto_xy(column, row + i);
        out.send_char(ch);
    }
    out.hooks().door_watchdog();
}

void type_out(Output& out, std::string_view text) {
    for (const char c : text) {
        out.send_char(static_cast<std::uint8_t>(c));
        out.send_char(kFullBlock);
        // Steps back onto the block so that the next character overwrites it.
        out.send_string(kCursorLeft);
        out.hooks().delay_ms(kTypingDelayMs);
    }
    // Wipes the last block; for empty text it blanks the cell under the cursor.
    out.send_char(' ');
    out.send_string(kCursorLeft);
    out.hooks().door_watchdog();
}

}  // namespace plebix
