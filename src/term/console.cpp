#include "term/console.hpp"

#include <algorithm>
#include <cstring>

namespace plebix {

namespace {

// Cleared and scrolled-in cells take the current colours, as on a PC text screen.
Cell blank(std::uint8_t foreground, std::uint8_t background) { return Cell{' ', foreground, background}; }

void fill_row(Frame& frame, int from_column, int to_column, int row, Cell fill) {
    Cell* first = &frame.at(from_column, row);
    std::fill(first, first + (to_column - from_column + 1), fill);
}

// Moves the window's rows up by one and blanks its bottom row. Kept out of line so that
// drawing a character, the common case, stays a short call.
[[gnu::noinline, gnu::cold]] void scroll_up(Frame& frame, int left, int top, int right, int bottom, Cell fill) {
    const int width = right - left + 1;
    if (width == kScreenColumns) {
        // Full-width rows lie end to end in the frame, so the whole window moves at once.
        const auto cells = static_cast<std::size_t>((bottom - top) * kScreenColumns);
        std::memmove(&frame.at(1, top), &frame.at(1, top + 1), cells * sizeof(Cell));
    } else {
        for (int row = top; row < bottom; ++row) {
            std::memmove(&frame.at(left, row), &frame.at(left, row + 1),
                         static_cast<std::size_t>(width) * sizeof(Cell));
        }
    }
    fill_row(frame, left, right, bottom, fill);
}

}  // namespace

Console::Console() = default;

void Console::set_window(int left, int top, int right, int bottom) {
    // A bad window would let every later write land outside the frame; a PC console
    // ignores such a request, and so do we.
    if (left < 1 || left > right || right > kScreenColumns) return;
    if (top < 1 || top > bottom || bottom > kScreenRows) return;
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
    frame_.cursor_column = left_;
    frame_.cursor_row = top_;
}

void Console::move_cursor(int column, int row) {
    if (column < 1 || column > right_ - left_ + 1) return;
    if (row < 1 || row > bottom_ - top_ + 1) return;
    frame_.cursor_column = left_ + column - 1;
    frame_.cursor_row = top_ + row - 1;
}

int Console::cursor_column() const { return frame_.cursor_column - left_ + 1; }

int Console::cursor_row() const { return frame_.cursor_row - top_ + 1; }

void Console::set_text_color(int color) { foreground_ = static_cast<std::uint8_t>(color & 0x0F); }

void Console::set_background(int color) { background_ = static_cast<std::uint8_t>(color & 0x07); }

void Console::clear_window() {
    for (int row = top_; row <= bottom_; ++row) {
        fill_row(frame_, left_, right_, row, blank(foreground_, background_));
    }
    frame_.cursor_column = left_;
    frame_.cursor_row = top_;
}

void Console::clear_to_eol() {
    fill_row(frame_, frame_.cursor_column, right_, frame_.cursor_row, blank(foreground_, background_));
}

void Console::write_char(std::uint8_t c) {
    switch (c) {
        case 7:
            ++frame_.bells;
            return;
        case 8:
            if (frame_.cursor_column > left_) --frame_.cursor_column;
            return;
        case 13:
            frame_.cursor_column = left_;
            return;
        case 10:
            break;
        default: {
            // Read everything before the cell is stored: a byte store may alias any field,
            // and would make the compiler load them all again.
            const int column = frame_.cursor_column;
            const int right = right_;
            frame_.at(column, frame_.cursor_row) = Cell{c, foreground_, background_};
            if (column < right) {
                frame_.cursor_column = column + 1;
                return;
            }
            frame_.cursor_column = left_;  // past the right edge: on to the next row
            break;
        }
    }
    if (frame_.cursor_row < bottom_) {
        ++frame_.cursor_row;
    } else {
        scroll_up(frame_, left_, top_, right_, bottom_, blank(foreground_, background_));
    }
}

void Console::write_text(std::string_view text) {
    for (const char c : text) write_char(static_cast<std::uint8_t>(c));
}

const Frame& Console::frame() const { return frame_; }

void Console::restore_window(const Frame& earlier) {
    for (int row = top_; row <= bottom_; ++row) {
        const Cell* first = &earlier.at(left_, row);
        std::copy(first, first + (right_ - left_ + 1), &frame_.at(left_, row));
    }
    frame_.cursor_column = earlier.cursor_column;
    frame_.cursor_row = earlier.cursor_row;
}

std::string Console::row_text(int row) const {
    std::string text(kScreenColumns, ' ');
    for (int column = 1; column <= kScreenColumns; ++column) {
        text[static_cast<std::size_t>(column - 1)] = static_cast<char>(frame_.at(column, row).glyph);
    }
    return text;
}

}  // namespace plebix
