#include "term/drawing.hpp"

#include <cstddef>
#include <optional>

namespace plebix {
namespace {

constexpr std::string_view kPausePrompt = "\n\rPress any key to continue\n\r";
constexpr int kLinesPerPage = 21;

// Six groups (the parts of a box, in the order of BoxPart) of one character per style.
constexpr std::string_view kBoxCharacters =
    " \xDA\xC9\xD5\xD6 \xBF\xBB\xB8\xB7 \xC0\xC8\xD4\xD3 \xD9\xBC\xBE\xBD \xC4\xCD\xCD\xC4 \xB3\xBA\xB3\xBA";
constexpr int kBoxStyles = 5;
enum class BoxPart { top_left, top_right, bottom_left, bottom_right, horizontal, vertical };
static_assert(kBoxCharacters.size() == 6 * kBoxStyles);

constexpr std::string_view kCursorLeft = "\x1B[1D";
constexpr std::uint8_t kFullBlock = 0xDB;
constexpr int kTypingDelayMs = 50;

// REQUIRES 0 <= style < kBoxStyles.
std::uint8_t box_char(BoxPart part, int style) {
    return static_cast<std::uint8_t>(
        kBoxCharacters[static_cast<std::size_t>(part) * kBoxStyles + static_cast<std::size_t>(style)]);
}

// One row of a box: first at left, fill up to right - 1, last at right.
void draw_box_row(Output& out, int left, int row, int right, std::uint8_t first, std::uint8_t fill,
                  std::uint8_t last) {
    out.goto_xy(left, row);
    out.send_char(first);
    for (int column = left + 1; column < right; ++column) out.send_char(fill);
    out.send_char(last);
}

void pause(Output& out, Input& in) {
    out.send_string(kPausePrompt);
    in.get_key();
}

}  // namespace

void show_ansi_file_paged(Output& out, Input& in, const std::string& path) {
    const std::optional<std::string> bytes = out.load_screen_file(path);
    if (!bytes) return;
    out.set_color(PcColor::light_grey, PcBackground::black);
    out.clear_screen();
    int lines = 0;
    for (const char byte : *bytes) {
        out.send_char(static_cast<std::uint8_t>(byte));
        if (byte == '\n' && ++lines == kLinesPerPage) {
            pause(out, in);
            lines = 0;
        }
    }
    pause(out, in);
    out.hooks().door_watchdog();
}

void draw_box(Output& out, int left, int top, int right, int bottom, PcColor fg, PcBackground bg, int style) {
    // Callers never pass these; drawing nothing keeps the table lookup in bounds and
    // keeps a box from spilling past the right or bottom it was given.
    const bool drawable = right > left && bottom > top && style >= 0 && style < kBoxStyles;
    if (drawable) {
        const std::uint8_t horizontal = box_char(BoxPart::horizontal, style);
        const std::uint8_t vertical = box_char(BoxPart::vertical, style);
        out.set_color(fg, bg);
        draw_box_row(out, left, top, right, box_char(BoxPart::top_left, style), horizontal,
                     box_char(BoxPart::top_right, style));
        for (int row = top + 1; row < bottom; ++row) {
            draw_box_row(out, left, row, right, vertical, ' ', vertical);
        }
        draw_box_row(out, left, bottom, right, box_char(BoxPart::bottom_left, style), horizontal,
                     box_char(BoxPart::bottom_right, style));
    }
    out.hooks().door_watchdog();
}

void draw_hline(Output& out, int column, int row, int count, std::uint8_t ch) {
    out.goto_xy(column, row);
    for (int i = 0; i < count; ++i) out.send_char(ch);
    out.hooks().door_watchdog();
}

void draw_vline(Output& out, int column, int row, int count, std::uint8_t ch) {
    for (int i = 0; i < count; ++i) {
        out.goto_xy(column, row + i);
        out.send_char(ch);
    }
    out.hooks().door_watchdog();
}

void type_out(Output& out, std::string_view text) {
    for (const char c : text) {
        out.send_char(static_cast<std::uint8_t>(c));
        out.send_char(kFullBlock);
        out.send_string(kCursorLeft);
        out.hooks().delay_ms(kTypingDelayMs);
    }
    out.send_char(' ');
    out.send_string(kCursorLeft);
    out.hooks().door_watchdog();
}

}  // namespace plebix
