#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    std::string text = " ";  // one code point, UTF-8
    int foreground = kDefaultColor;
    int background = kDefaultColor;
    bool bold = false;
};

// What a terminal of the given size would show after receiving a byte stream: enough of
// an xterm-like terminal to follow a full-screen presenter. It keeps text and colours per
// cell, the cursor with the deferred wrap at the right edge, scrolling at the bottom, and
// the main and alternate screens. Sequences it does not know are skipped whole (never
// shown as text) and remembered, so a test can tell what it may have missed.
//
// Rows and columns are 1-based. Cells always hold UTF-8, whatever the encoding read.
class ScreenReader {
public:
    explicit ScreenReader(int columns = 80, int rows = 25, ScreenEncoding encoding = ScreenEncoding::utf8);

    // Bytes may arrive in any pieces: a sequence or a UTF-8 character split between two
    // calls continues where it stopped.
    void feed(std::string_view bytes);

    int columns() const { return columns_; }
    int rows() const { return rows_; }

    // REQUIRES 1 <= column <= columns(), 1 <= row <= rows().
    const ScreenCell& cell(int column, int row) const;

    // The text of one row as UTF-8, with trailing blanks dropped. REQUIRES a valid row.
    std::string row_text(int row) const;
    // The first row (1-based) whose text contains `text`, or 0.
    int find_row(std::string_view text) const;
    // Column (1-based, counted in cells) where `text` starts in `row`, or 0.
    int find_column(int row, std::string_view text) const;

    int cursor_column() const { return cursor_column_; }
    int cursor_row() const { return cursor_row_; }
    std::uint64_t bells() const { return bells_; }
    bool alternate_screen_active() const { return on_alternate_; }

    // Every row, numbered, for failure messages.
    std::string dump() const;
    // Escape sequences that were skipped because this reader does not know them.
    const std::vector<std::string>& unknown_sequences() const { return unknown_; }

private:
    enum class Mode { Ground, Escape, EscapeIntermediate, Csi, Osc, OscEscape };

    void ground_byte(unsigned char byte);
    void put_code_point(char32_t code_point);
    void escape_byte(unsigned char byte);
    void csi_byte(unsigned char byte);
    void run_csi(char final_byte);
    void select_graphic_rendition(const std::vector<int>& params);
    void set_private_mode(int mode, bool on);

    void line_feed();
    void scroll_up();
    void erase(int row, int from_column, int to_column);
    void erase_rows(int from_row, int to_row);
    void move_to(int column, int row);
    ScreenCell blank() const;
    ScreenCell& at(int column, int row);
    void remember_unknown();

    int columns_;
    int rows_;
    ScreenEncoding encoding_;
    std::vector<ScreenCell> cells_;
    std::vector<ScreenCell> saved_main_;
    bool on_alternate_ = false;

    int cursor_column_ = 1;
    int cursor_row_ = 1;
    bool wrap_pending_ = false;
    bool autowrap_ = true;
    int saved_column_ = 1;
    int saved_row_ = 1;
    int foreground_ = kDefaultColor;
    int background_ = kDefaultColor;
    bool bold_ = false;
    std::uint64_t bells_ = 0;

    Mode mode_ = Mode::Ground;
    std::string sequence_;  // the bytes of the escape sequence being read, ESC excluded
    char32_t utf8_value_ = 0;
    int utf8_remaining_ = 0;
    std::vector<std::string> unknown_;
};

}  // namespace plebix
