#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace plebix {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

// One character cell: a CP437 byte and its PC colours.
struct Cell {
    std::uint8_t glyph = ' ';
    std::uint8_t foreground = 7;  // 0-15
    std::uint8_t background = 0;  // 0-7
    bool operator==(const Cell&) const = default;
};

// What a terminal must show: every cell, the cursor and the bells rung so far. Plain
// data, so the presenter can diff two of them.
struct Frame {
    std::array<Cell, kScreenColumns * kScreenRows> cells{};
    int cursor_column = 1;  // absolute, 1-based
    int cursor_row = 1;
    std::uint64_t bells = 0;

    // Absolute screen position, 1-based.
    Cell& at(int column, int row) { return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)]; }
    const Cell& at(int column, int row) const {
        return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)];
    }
    bool operator==(const Frame&) const = default;
};

// The 80x25 local console as a cell model: window, cursor, colours and the write rules of
// a PC text screen. It knows nothing of terminals; the presenter shows its frame.
//
// Positions given to and read from it are window-relative and 1-based. Writing, wrapping,
// scrolling and clearing stay inside the window.
class Console {
public:
    Console();

    // Absolute corners, 1-based and inclusive. REQUIRES 1 <= left <= right <= 80 and
    // 1 <= top <= bottom <= 25. The cursor goes to the window's top-left cell.
    void set_window(int left, int top, int right, int bottom);

    // A position outside the window is ignored and the cursor stays.
    void move_cursor(int column, int row);
    int cursor_column() const;
    int cursor_row() const;

    void set_text_color(int color);  // PC colour; only the low four bits count
    void set_background(int color);  // PC colour; only the low three bits count
    int text_color() const { return foreground_; }
    int background() const { return background_; }

    // The window's first and last rows, absolute and 1-based.
    int window_top() const { return top_; }
    int window_bottom() const { return bottom_; }

    // Every cell of the window blank in the current colours; cursor to (1, 1).
    void clear_window();
    // From the cursor to the right edge of the window; the cursor stays.
    void clear_to_eol();

    // At the cursor in the current colours, then one column right. 7 rings the bell and
    // draws nothing; 8 moves left unless at the left edge; 13 moves to column 1; 10 moves
    // one row down in the same column. Past the right edge the cursor wraps to column 1
    // of the next row; past the bottom row the window scrolls up one row. Every other
    // byte, 0 included, is drawn as its CP437 glyph.
    void write_char(std::uint8_t c);
    void write_text(std::string_view text);
    // As write_char of each byte. REQUIRES every byte draws_glyph.
    void write_glyphs(std::span<const std::uint8_t> glyphs);
    // Whether write_char draws the byte as its glyph, rather than ringing or moving.
    static constexpr bool draws_glyph(std::uint8_t c) { return c != 7 && c != 8 && c != 10 && c != 13; }

    // The picture as it stands; a scrolled window's rows are put back in order first.
    const Frame& frame() const;
    // Puts the cells of the window and the cursor back as an earlier frame held them.
    // Cells outside the window and the count of bells stay as they are now.
    void restore_window(const Frame& earlier);

    // The glyphs of one absolute row (1-25) as CP437 bytes, 80 of them. For tests.
    std::string row_text(int row) const;

private:
    // The cells of an absolute row (1-25) as they are stored.
    Cell* row_cells(int row) const;
    // From from_column to to_column of the row, absolute, in the current colours.
    void fill_row(int from_column, int to_column, int row);
    void line_feed();
    // Moves the window's rows up by one and blanks its bottom row.
    void scroll_up();
    // Puts the rows of a window scrolled as a ring back in their order.
    void unscroll() const;

    // Stored rows: while scrolled_ is not 0, row top_ + k of the full-width window is
    // stored at top_ + (k + scrolled_) % height. frame() puts them back in order, so
    // they are mutable for it.
    mutable Frame frame_;
    mutable int scrolled_ = 0;
    int left_ = 1, top_ = 1, right_ = kScreenColumns, bottom_ = kScreenRows;
    std::uint8_t foreground_ = 7;
    std::uint8_t background_ = 0;
};

}  // namespace plebix
