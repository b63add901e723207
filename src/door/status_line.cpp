#include "door/status_line.hpp"

#include <algorithm>
#include <cstdio>

#include "util/control_bytes.hpp"
#include "util/pc_color.hpp"

namespace plebix {
namespace {

constexpr int kStatusRow = kScreenRows;
constexpr int kDoorBottomRow = kScreenRows - 1;
constexpr int kNameColumn = 5;
constexpr int kClockColumn = 65;

// Writing the last cell of the screen would wrap and scroll the whole screen up, and a
// control byte in a name would move the cursor: the row takes only printable text, cut
// before column 80.
void write_in_status_row(Console& console, int column, std::string_view text) {
    const std::string printable = without_control_bytes(text);
    const auto room = static_cast<std::size_t>(std::max(0, kScreenColumns - column));
    console.move_cursor(column, kStatusRow);
    console.write_text(std::string_view(printable).substr(0, room));
}

// Runs draw on the whole screen in black on light grey, then gives the door its window,
// cursor and colours back, with the text colour given.
template <typename Draw>
void on_status_row(Console& console, const ColorState& colors, int text_color, Draw draw) {
    const int column = console.cursor_column();
    const int row = console.cursor_row();
    console.set_window(1, 1, kScreenColumns, kScreenRows);
    console.set_text_color(code(PcColor::black));
    console.set_background(code(PcColor::light_grey));
    draw();
    console.set_window(1, 1, kScreenColumns, kDoorBottomRow);
    console.move_cursor(column, row);
    console.set_text_color(text_color);
    console.set_background(colors.background);
}

}  // namespace

std::string format_hms(std::int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
    return text;
}

void draw_status_line(Console& console, const ColorState& colors, const DoorInfo& info) {
    on_status_row(console, colors, colors.foreground, [&] {
        console.move_cursor(1, kStatusRow);
        console.clear_to_eol();
        write_in_status_row(console, kNameColumn, info.caller_first_name + " " + info.caller_last_name);
        const std::string status = info.title + " - Node " + std::to_string(info.node);
        write_in_status_row(console, std::max(1, 40 - static_cast<int>(status.size() / 2)), status);
    });
}

void draw_status_clock(Console& console, const ColorState& colors, std::int64_t seconds_left) {
    on_status_row(console, colors, colors.foreground + colors.intensity,
                  [&] { write_in_status_row(console, kClockColumn, format_hms(seconds_left)); });
}

}  // namespace plebix
