#pragma once

#include "e2e/screen_reader.hpp"

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace plebix {

// A cell as the terminal emulator shows it: one character as UTF-8, its colours as
// palette indexes 0-15 (kDefaultColor for the terminal's own), and bold.
struct VtermCell {
    std::string text = " ";
    int foreground = kDefaultColor;
    int background = kDefaultColor;
    bool bold = false;
};

// A real terminal emulator (libvterm, an xterm-like terminal: ESC [ 2 J erases and leaves
// the cursor where it was) rendering a byte stream, for tests that must see exactly what
// a caller's or a sysop's terminal would show. The bytes are read as UTF-8, or as CP437
// as a BBS terminal reads them (each byte 0x80-0xFF one glyph); bytes may arrive in any
// pieces. Rows and columns are 1-based.
class VtermView {
public:
    VtermView(int columns, int rows, ScreenEncoding encoding);
    ~VtermView();
    VtermView(const VtermView&) = delete;
    VtermView& operator=(const VtermView&) = delete;

    void feed(std::string_view bytes);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // REQUIRES 1 <= column <= columns(), 1 <= row <= rows().
    VtermCell cell(int column, int row) const;
    // The text of one row as UTF-8, trailing blanks dropped.
    std::string row_text(int row) const;
    // The first row whose text contains `text`, or 0.
    int find_row(std::string_view text) const;
    int cursor_column() const;
    int cursor_row() const;
    // Every row, numbered, for failure messages.
    std::string dump() const;

private:
    int columns_;
    int rows_;
    ScreenEncoding encoding_;
    VTerm* terminal_;
    VTermScreen* screen_;
};

}  // namespace plebix
