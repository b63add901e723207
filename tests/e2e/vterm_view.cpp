/*
 * Runs terminal output through libvterm and answers questions about the resulting screen. Input
 * reaches the library as UTF-8 whatever the encoding, and row_text is built from cell, with
 * find_row and dump built on row_text in turn. Rows and columns count from 1 here but from 0 in
 * libvterm, so each crossing shifts by one.
 */
#include "e2e/vterm_view.hpp"

#include <vterm.h>

#include <stdexcept>

#include "util/cp437.hpp"
#include "util/utf8.hpp"

namespace plebix {
namespace {

// Direct RGB colours also come back as kDefaultColor; only indexed ones keep their number.
int palette_index(const VTermColor& color, bool is_default) {
    if (is_default || !VTERM_COLOR_IS_INDEXED(&color)) return kDefaultColor;
    return color.indexed.idx;
}

}  // namespace

VtermView::VtermView(int columns, int rows, ScreenEncoding encoding)
    : columns_(columns), rows_(rows), encoding_(encoding), terminal_(vterm_new(rows, columns)) {
    if (terminal_ == nullptr) throw std::runtime_error("libvterm could not make a terminal");
    vterm_set_utf8(terminal_, 1);
    screen_ = vterm_obtain_screen(terminal_);
    // libvterm needs this reset before the screen is used; 1 asks for a hard one.
    vterm_screen_reset(screen_, 1);
}

VtermView::~VtermView() { vterm_free(terminal_); }

void VtermView::feed(std::string_view bytes) {
    if (encoding_ == ScreenEncoding::utf8) {
        vterm_input_write(terminal_, bytes.data(), bytes.size());
        return;
    }
    // Bytes below 0x80 pass unchanged, which keeps escape sequences intact. Higher ones are
    // translated singly: 0xC4 becomes U+2500, a horizontal line, in three UTF-8 bytes.
    std::string utf8;
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            append_utf8(utf8, cp437_to_unicode(byte));
        }
    }
    vterm_input_write(terminal_, utf8.data(), utf8.size());
}

VtermCell VtermView::cell(int column, int row) const {
    VTermScreenCell raw{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw);
    VtermCell cell;
    cell.text.clear();
    // A cell can hold a base character and combining marks; a zero ends the list early.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) append_utf8(cell.text, raw.chars[i]);
    // An unwritten cell reads as a space, so later text in the row keeps its distance.
    if (cell.text.empty()) cell.text = " ";
    cell.foreground = palette_index(raw.fg, VTERM_COLOR_IS_DEFAULT_FG(&raw.fg));
    cell.background = palette_index(raw.bg, VTERM_COLOR_IS_DEFAULT_BG(&raw.bg));
    cell.bold = raw.attrs.bold != 0;
    return cell;
}

std::string VtermView::row_text(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) text += cell(column, row).text;
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so everything is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

int VtermView::find_row(std::string_view text) const {
    for (int row = 1; row <= rows_; ++row) {
        if (row_text(row).find(text) != std::string::npos) return row;
    }
    // No row has number 0, so it can mean not found.
    return 0;
}

int VtermView::cursor_column() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return position.col + 1;
}

int VtermView::cursor_row() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return position.row + 1;
}

std::string VtermView::dump() const {
    std::string text;
    for (int row = 1; row <= rows_; ++row) {
        text += (row < 10 ? " " : "") + std::to_string(row) + " |" + row_text(row) + "|\n";
    }
    text += "cursor at column " + std::to_string(cursor_column()) + ", row " + std::to_string(cursor_row()) + "\n";
    return text;
}

}  // namespace plebix
