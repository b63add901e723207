#include "e2e/screen_reader.hpp"

#include <vterm.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "e2e/cp437_glyphs.hpp"
#include "util/utf8.hpp"

namespace plebix {

// The libvterm terminal and what its callbacks report.
struct ScreenReader::Terminal {
    Terminal(int columns, int rows);
    ~Terminal() { vterm_free(vt); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    static int count_bell(void* user) {
        ++static_cast<Terminal*>(user)->bells;
        return 1;
    }
    static int note_property(VTermProp property, VTermValue* value, void* user) {
        if (property == VTERM_PROP_ALTSCREEN) static_cast<Terminal*>(user)->alternate_screen = value->boolean != 0;
        return 1;
    }

    VTerm* vt;
    VTermScreen* screen = nullptr;
    std::uint64_t bells = 0;
    bool alternate_screen = false;
};

namespace {

// libvterm marks the cell that the right half of a wide character covers with this.
constexpr std::uint32_t kWideCharacterRightHalf = 0xFFFFFFFF;

void discard_answer(const char*, std::size_t, void*) {}

int palette_index(const VTermColor& color, bool is_default) {
    if (is_default || !VTERM_COLOR_IS_INDEXED(&color)) return kDefaultColor;
    return color.indexed.idx;
}

std::string text_of(const VTermScreenCell& cell) {
    if (cell.chars[0] == kWideCharacterRightHalf) return "";
    if (cell.chars[0] == 0) return " ";
    std::string text;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) append_utf8(text, cell.chars[i]);
    return text;
}

// What a BBS terminal shows for the bytes: each byte 0x80-0xFF is one glyph, so libvterm,
// which reads UTF-8, is given that glyph's UTF-8. The control bytes still control.
std::string cp437_as_utf8(std::string_view bytes) {
    std::string utf8;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            utf8 += c;
        else
            append_utf8(utf8, kCp437HighGlyphs[byte - 0x80]);
    }
    return utf8;
}

// How many of the bytes end on a whole UTF-8 character: all, or up to the lead byte of a
// character whose last bytes are still to come.
std::size_t whole_characters(std::string_view bytes) {
    for (std::size_t back = 1; back <= std::min<std::size_t>(3, bytes.size()); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t length = byte >= 0xF8 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? bytes.size() - back : bytes.size();
    }
    return bytes.size();
}

}  // namespace

ScreenReader::Terminal::Terminal(int columns, int rows) : vt(vterm_new(rows, columns)) {
    static const VTermScreenCallbacks callbacks = {
        .damage = nullptr,
        .moverect = nullptr,
        .movecursor = nullptr,
        .settermprop = note_property,
        .bell = count_bell,
        .resize = nullptr,
        .sb_pushline = nullptr,
        .sb_popline = nullptr,
    };
    if (vt == nullptr) throw std::runtime_error("libvterm could not make a terminal");
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, discard_answer, nullptr);
    screen = vterm_obtain_screen(vt);
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
}

ScreenReader::ScreenReader(int columns, int rows, ScreenEncoding encoding)
    : columns_(columns), rows_(rows), encoding_(encoding) {
    if (columns < 1 || rows < 1) throw std::invalid_argument("screen size must be positive");
    terminal_ = std::make_unique<Terminal>(columns, rows);
}

ScreenReader::~ScreenReader() = default;
ScreenReader::ScreenReader(ScreenReader&&) noexcept = default;
ScreenReader& ScreenReader::operator=(ScreenReader&&) noexcept = default;

void ScreenReader::feed(std::string_view bytes) {
    if (encoding_ == ScreenEncoding::cp437) {
        const std::string utf8 = cp437_as_utf8(bytes);
        vterm_input_write(terminal_->vt, utf8.data(), utf8.size());
        return;
    }
    // libvterm 0.1 reads a character whose bytes two writes split, after other text in the
    // first, as U+FFFD and shifts the rest of the row by a cell; so it gets whole ones only.
    std::string utf8 = std::move(unfinished_character_);
    utf8 += bytes;
    const std::size_t whole = whole_characters(utf8);
    vterm_input_write(terminal_->vt, utf8.data(), whole);
    unfinished_character_ = utf8.substr(whole);
}

ScreenCell ScreenReader::cell(int column, int row) const {
    if (column < 1 || column > columns_ || row < 1 || row > rows_) throw std::out_of_range("cell off screen");
    VTermScreenCell raw{};
    vterm_screen_get_cell(terminal_->screen, VTermPos{row - 1, column - 1}, &raw);
    return ScreenCell{text_of(raw), palette_index(raw.fg, VTERM_COLOR_IS_DEFAULT_FG(&raw.fg)),
                      palette_index(raw.bg, VTERM_COLOR_IS_DEFAULT_BG(&raw.bg)), raw.attrs.bold != 0};
}

std::string ScreenReader::row_text(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) text += cell(column, row).text;
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

int ScreenReader::find_row(std::string_view text) const {
    for (int row = 1; row <= rows_; ++row) {
        if (row_text(row).find(text) != std::string::npos) return row;
    }
    return 0;
}

int ScreenReader::find_column(int row, std::string_view text) const {
    std::string line;
    std::vector<std::size_t> starts;
    for (int column = 1; column <= columns_; ++column) {
        starts.push_back(line.size());
        line += cell(column, row).text;
    }
    const std::size_t at_byte = line.find(text);
    if (at_byte == std::string::npos) return 0;
    // The last cell that starts there: the empty right half of a wide character before it
    // starts there too.
    const auto after = std::upper_bound(starts.begin(), starts.end(), at_byte);
    if (after == starts.begin() || *(after - 1) != at_byte) return 0;  // inside a character
    return static_cast<int>(after - starts.begin());
}

int ScreenReader::cursor_column() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_->vt), &position);
    return position.col + 1;
}

int ScreenReader::cursor_row() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_->vt), &position);
    return position.row + 1;
}

std::uint64_t ScreenReader::bells() const { return terminal_->bells; }

bool ScreenReader::alternate_screen_active() const { return terminal_->alternate_screen; }

std::string ScreenReader::dump() const {
    std::string out;
    for (int row = 1; row <= rows_; ++row) {
        out += (row < 10 ? " " : "") + std::to_string(row) + "|" + row_text(row) + "\n";
    }
    out += "cursor at column " + std::to_string(cursor_column()) + ", row " + std::to_string(cursor_row()) + "\n";
    if (alternate_screen_active()) out += "the alternate screen is active\n";
    return out;
}

}  // namespace plebix
