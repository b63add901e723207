#include "term/console.hpp"

#include <algorithm>
#include <cstring>

namespace plebix {

namespace {

// Cleared and scrolled-in cells take the current colours, as on a PC text screen.
Cell blank(std::uint8_t foreground, std::uint8_t background) { return Cell{' ', foreground, background}; }

// A cell is three bytes, which a plain fill stores one at a time; copying what is already
// filled onto the rest doubles the run with each copy, and a scroll at every line feed
// of a long screen file blanks a row each time.
void fill_cells(Cell* first, std::size_t count, Cell value) {
    if (count == 0) return;
    first[0] = value;
    for (std::size_t filled = 1; filled < count; filled *= 2) {
        std::memcpy(first + filled, first, std::min(filled, count - filled) * sizeof(Cell));
    }
}

}  // namespace

Console::Console() = default;

Cell* Console::row_cells(int row) const {
    int stored = row;
    if (scrolled_ != 0 && row >= top_ && row <= bottom_) {
        stored = row + scrolled_;
        if (stored > bottom_) stored -= bottom_ - top_ + 1;
    }
    return &frame_.cells[static_cast<std::size_t>((stored - 1) * kScreenColumns)];
}

void Console::fill_row(int from_column, int to_column, int row) {
    fill_cells(row_cells(row) + from_column - 1, static_cast<std::size_t>(to_column - from_column + 1),
               blank(foreground_, background_));
}

void Console::unscroll() const {
    if (scrolled_ == 0) return;
    const auto row_start = [this](int row) {
        return frame_.cells.begin() + static_cast<std::ptrdiff_t>((row - 1) * kScreenColumns);
    };
    std::rotate(row_start(top_), row_start(top_ + scrolled_), row_start(bottom_ + 1));
    scrolled_ = 0;
}

void Console::scroll_up() {
    if (left_ == 1 && right_ == kScreenColumns) {
        // Full-width rows: the window's first stored row becomes its last one, so a line
        // feed at the bottom costs one row, not the whole window.
        if (++scrolled_ == bottom_ - top_ + 1) scrolled_ = 0;
    } else {
        const auto width = static_cast<std::size_t>(right_ - left_ + 1);
        for (int row = top_; row < bottom_; ++row) {
            std::memmove(row_cells(row) + left_ - 1, row_cells(row + 1) + left_ - 1, width * sizeof(Cell));
        }
    }
    fill_row(left_, right_, bottom_);
}

void Console::line_feed() {
    if (frame_.cursor_row < bottom_) {
        ++frame_.cursor_row;
    } else {
        scroll_up();
    }
}

void Console::set_window(int left, int top, int right, int bottom) {
    // A bad window would let every later write land outside the frame; a PC console
    // ignores such a request, and so do we.
    if (left < 1 || left > right || right > kScreenColumns) return;
    if (top < 1 || top > bottom || bottom > kScreenRows) return;
    unscroll();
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
    scrolled_ = 0;  // every row of the window is blank alike
    for (int row = top_; row <= bottom_; ++row) fill_row(left_, right_, row);
    frame_.cursor_column = left_;
    frame_.cursor_row = top_;
}

void Console::clear_to_eol() { fill_row(frame_.cursor_column, right_, frame_.cursor_row); }

void Console::write_char(std::uint8_t c) {
    switch (c) {
    case 7: ++frame_.bells; return;
    case 8:
        if (frame_.cursor_column > left_) --frame_.cursor_column;
        return;
    case 13: frame_.cursor_column = left_; return;
    case 10: break;
    default: {
        // Read everything before the cell is stored: a byte store may alias any field,
        // and would make the compiler load them all again.
        const int column = frame_.cursor_column;
        const int right = right_;
        row_cells(frame_.cursor_row)[column - 1] = Cell{c, foreground_, background_};
        if (column < right) {
            frame_.cursor_column = column + 1;
            return;
        }
        frame_.cursor_column = left_;  // past the right edge: on to the next row
        break;
    }
    }
    line_feed();
}

void Console::write_glyphs(std::span<const std::uint8_t> glyphs) {
    const std::uint8_t* next = glyphs.data();
    const std::uint8_t* const end = next + glyphs.size();
    const Cell colours{0, foreground_, background_};
    while (next != end) {
        // As much of the run as the row has room for, then on to the next row as
        // write_char goes when it draws in the last column.
        const int column = frame_.cursor_column;
        const auto room = static_cast<std::ptrdiff_t>(right_ - column + 1);
        const std::ptrdiff_t count = std::min(room, end - next);
        Cell* cell = row_cells(frame_.cursor_row) + column - 1;
        for (const std::uint8_t* const stop = next + count; next != stop; ++next, ++cell) {
            *cell = colours;
            cell->glyph = *next;
        }
        if (count < room) {
            frame_.cursor_column = column + static_cast<int>(count);
            return;
        }
        frame_.cursor_column = left_;
        line_feed();
    }
}

void Console::write_text(std::string_view text) {
    for (const char c : text) write_char(static_cast<std::uint8_t>(c));
}

const Frame& Console::frame() const {
    unscroll();
    return frame_;
}

void Console::restore_window(const Frame& earlier) {
    for (int row = top_; row <= bottom_; ++row) {
        const Cell* first = &earlier.at(left_, row);
        std::copy(first, first + (right_ - left_ + 1), &frame_.at(left_, row));
    }
    frame_.cursor_column = earlier.cursor_column;
    frame_.cursor_row = earlier.cursor_row;
}

std::string Console::row_text(int row) const {
    const Cell* const cells = row_cells(row);
    std::string text(kScreenColumns, ' ');
    for (int column = 1; column <= kScreenColumns; ++column) {
        text[static_cast<std::size_t>(column - 1)] = static_cast<char>(cells[column - 1].glyph);
    }
    return text;
}

}  // namespace plebix
