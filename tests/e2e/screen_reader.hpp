#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plebix {

// A colour as the terminal sees it: ANSI palette index 0-7 (SGR 30-37 / 40-47), 8-15 for
// the bright forms (SGR 90-97 / 100-107), or kDefaultColor.
inline constexpr int kDefaultColor = -1;

inline constexpr int kAnsiBlack = 0;
inline constexpr int kAnsiGreen = 2;
inline constexpr int kAnsiBrightGreen = 10;
inline constexpr int kAnsiBrightWhite = 15;

// How the bytes of text are read: UTF-8, as a local user's terminal does, or one byte per
// glyph of code page 437, as a caller's BBS terminal does.
enum class ScreenEncoding { utf8, cp437 };

struct ScreenCell {
    // The cell's character as UTF-8, with any combining marks; " " for a blank, "" for the
    // right half of a wide character.
    std::string text = " ";
    int foreground = kDefaultColor;
    int background = kDefaultColor;
    bool bold = false;
};

// What a terminal of the given size shows after receiving a byte stream, as a real
// terminal emulator (libvterm, xterm-like: ESC [ 2 J erases and leaves the cursor where it
// was) renders it: text, colours and bold per cell, the cursor, bells, and the main and
// alternate screens. Answers the terminal would send back (a cursor report) go nowhere;
// a test answers for the terminal itself.
//
// Rows and columns are 1-based. Cells always hold UTF-8, whatever the encoding read.
class ScreenReader {
public:
    explicit ScreenReader(int columns = 80, int rows = 25, ScreenEncoding encoding = ScreenEncoding::utf8);
    ~ScreenReader();
    ScreenReader(ScreenReader&&) noexcept;
    ScreenReader& operator=(ScreenReader&&) noexcept;

    // Bytes may arrive in any pieces: a sequence or a UTF-8 character split between two
    // calls continues where it stopped.
    void feed(std::string_view bytes);

    int columns() const { return columns_; }
    int rows() const { return rows_; }

    // REQUIRES 1 <= column <= columns(), 1 <= row <= rows(); throws std::out_of_range
    // otherwise.
    ScreenCell cell(int column, int row) const;

    // The text of one row as UTF-8, with trailing blanks dropped. REQUIRES a valid row.
    std::string row_text(int row) const;
    // The first row (1-based) whose text contains `text`, or 0.
    int find_row(std::string_view text) const;
    // Column (1-based, counted in cells) where `text` starts in `row`, or 0.
    int find_column(int row, std::string_view text) const;

    int cursor_column() const;
    int cursor_row() const;
    std::uint64_t bells() const;
    bool alternate_screen_active() const;

    // Every row, numbered, for failure messages.
    std::string dump() const;

private:
    struct Terminal;

    int columns_;
    int rows_;
    ScreenEncoding encoding_;
    std::string unfinished_character_;  // the UTF-8 bytes of a character cut off by a feed
    // On the heap so that libvterm's callbacks keep their target when a reader moves.
    std::unique_ptr<Terminal> terminal_;
};

}  // namespace plebix
