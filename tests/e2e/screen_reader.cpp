#include "e2e/screen_reader.hpp"

#include "e2e/cp437_glyphs.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace plebix {

namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr char32_t kReplacement = 0xFFFD;
// A sequence longer than this is still read to its end, but only its start is kept.
constexpr std::size_t kMaxSequenceBytes = 256;
constexpr std::size_t kMaxUnknownKept = 50;
constexpr int kMaxParameter = 9999;

std::string encode_utf8(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Numeric parameters of a CSI body (the bytes between "[" and the final byte, private
// marker removed). An empty parameter is -1, so each command can apply its own default.
std::vector<int> parse_params(std::string_view body) {
    std::vector<int> params;
    int value = -1;
    for (char c : body) {
        if (c == ';') {
            params.push_back(value);
            value = -1;
        } else if (c >= '0' && c <= '9') {
            value = std::min(kMaxParameter, std::max(value, 0) * 10 + (c - '0'));
        }
    }
    params.push_back(value);
    return params;
}

int param_or(const std::vector<int>& params, std::size_t index, int fallback) {
    if (index >= params.size() || params[index] <= 0) return fallback;
    return params[index];
}

// The erase commands take 0 as their default, unlike the cursor commands.
int selector(const std::vector<int>& params) { return std::max(params.front(), 0); }

}  // namespace

ScreenReader::ScreenReader(int columns, int rows, ScreenEncoding encoding)
    : columns_(columns), rows_(rows), encoding_(encoding), cells_(static_cast<std::size_t>(columns * rows)) {
    if (columns < 1 || rows < 1) throw std::invalid_argument("screen size must be positive");
}

void ScreenReader::feed(std::string_view bytes) {
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        switch (mode_) {
        case Mode::Ground: ground_byte(byte); break;
        case Mode::Escape: escape_byte(byte); break;
        case Mode::EscapeIntermediate:
            if (byte >= 0x20 && byte <= 0x2F) {
                sequence_ += c;
            } else {
                sequence_ += c;
                // Character-set designations: only ASCII ("B") keeps the glyphs as sent.
                if (sequence_.size() != 2 || sequence_[1] != 'B') remember_unknown();
                mode_ = Mode::Ground;
            }
            break;
        case Mode::Csi: csi_byte(byte); break;
        case Mode::Osc:
            if (byte == 0x07) mode_ = Mode::Ground;
            else if (byte == kEscape) mode_ = Mode::OscEscape;
            break;
        case Mode::OscEscape:
            // ESC \ ends the string; ESC and anything else starts a new sequence.
            if (byte == '\\') mode_ = Mode::Ground;
            else escape_byte(byte);
            break;
        }
    }
}

void ScreenReader::ground_byte(unsigned char byte) {
    if (utf8_remaining_ > 0) {
        if ((byte & 0xC0) == 0x80) {
            utf8_value_ = (utf8_value_ << 6) | (byte & 0x3F);
            if (--utf8_remaining_ == 0) put_code_point(utf8_value_);
            return;
        }
        utf8_remaining_ = 0;
        put_code_point(kReplacement);
    }
    if (byte >= 0x80 && encoding_ == ScreenEncoding::cp437) {
        put_code_point(kCp437HighGlyphs[byte - 0x80]);
        return;
    }
    if (byte >= 0x80) {
        if (byte >= 0xC2 && byte <= 0xDF) {
            utf8_value_ = byte & 0x1F;
            utf8_remaining_ = 1;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            utf8_value_ = byte & 0x0F;
            utf8_remaining_ = 2;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            utf8_value_ = byte & 0x07;
            utf8_remaining_ = 3;
        } else {
            put_code_point(kReplacement);
        }
        return;
    }
    switch (byte) {
    case kEscape:
        mode_ = Mode::Escape;
        sequence_.clear();
        return;
    case 0x07: ++bells_; return;
    case 0x08:
        if (cursor_column_ > 1) --cursor_column_;
        wrap_pending_ = false;
        return;
    case 0x09: move_to(std::min(columns_, ((cursor_column_ - 1) / 8 + 1) * 8 + 1), cursor_row_); return;
    case 0x0A:
    case 0x0B:
    case 0x0C: line_feed(); return;
    case 0x0D:
        cursor_column_ = 1;
        wrap_pending_ = false;
        return;
    default:
        if (byte >= 0x20 && byte != 0x7F) put_code_point(byte);
        return;
    }
}

void ScreenReader::put_code_point(char32_t code_point) {
    if (wrap_pending_ && autowrap_) {
        cursor_column_ = 1;
        line_feed();
    }
    wrap_pending_ = false;
    at(cursor_column_, cursor_row_) = ScreenCell{encode_utf8(code_point), foreground_, background_, bold_};
    if (cursor_column_ < columns_) ++cursor_column_;
    else wrap_pending_ = true;
}

void ScreenReader::escape_byte(unsigned char byte) {
    sequence_ = static_cast<char>(byte);
    mode_ = Mode::Ground;
    switch (byte) {
    case '[': mode_ = Mode::Csi; return;
    case ']': mode_ = Mode::Osc; return;
    case '7':
        saved_column_ = cursor_column_;
        saved_row_ = cursor_row_;
        return;
    case '8': move_to(saved_column_, saved_row_); return;
    case 'D': line_feed(); return;
    case 'E':
        cursor_column_ = 1;
        line_feed();
        return;
    case '=':
    case '>': return;  // keypad modes: no effect on the screen
    default:
        if (byte >= 0x20 && byte <= 0x2F) mode_ = Mode::EscapeIntermediate;
        else remember_unknown();
        return;
    }
}

void ScreenReader::csi_byte(unsigned char byte) {
    if (byte == kEscape) {
        remember_unknown();
        mode_ = Mode::Escape;
        return;
    }
    if (byte >= 0x40 && byte <= 0x7E) {
        mode_ = Mode::Ground;
        run_csi(static_cast<char>(byte));
        return;
    }
    if (byte >= 0x20 && sequence_.size() < kMaxSequenceBytes) sequence_ += static_cast<char>(byte);
}

void ScreenReader::run_csi(char final_byte) {
    std::string body = sequence_.substr(1);  // after "["
    sequence_ += final_byte;
    char marker = 0;
    if (!body.empty() && body.front() >= '<' && body.front() <= '?') {
        marker = body.front();
        body.erase(0, 1);
    }
    if (body.find_first_not_of("0123456789;") != std::string::npos) {
        remember_unknown();  // intermediates or sub-parameters
        return;
    }
    const std::vector<int> params = parse_params(body);
    if (marker == '?' && (final_byte == 'h' || final_byte == 'l')) {
        for (int mode : params) set_private_mode(mode, final_byte == 'h');
        return;
    }
    if (marker != 0) {
        remember_unknown();
        return;
    }
    const int n = param_or(params, 0, 1);
    switch (final_byte) {
    case 'H':
    case 'f': move_to(param_or(params, 1, 1), n); break;
    case 'A': move_to(cursor_column_, cursor_row_ - n); break;
    case 'B': move_to(cursor_column_, cursor_row_ + n); break;
    case 'C': move_to(cursor_column_ + n, cursor_row_); break;
    case 'D': move_to(cursor_column_ - n, cursor_row_); break;
    case 'E': move_to(1, cursor_row_ + n); break;
    case 'F': move_to(1, cursor_row_ - n); break;
    case 'G': move_to(n, cursor_row_); break;
    case 'd': move_to(cursor_column_, n); break;
    case 'J':
        switch (selector(params)) {
        case 0:
            erase(cursor_row_, cursor_column_, columns_);
            erase_rows(cursor_row_ + 1, rows_);
            break;
        case 1:
            erase_rows(1, cursor_row_ - 1);
            erase(cursor_row_, 1, cursor_column_);
            break;
        default: erase_rows(1, rows_); break;
        }
        break;
    case 'K':
        switch (selector(params)) {
        case 0: erase(cursor_row_, cursor_column_, columns_); break;
        case 1: erase(cursor_row_, 1, cursor_column_); break;
        default: erase(cursor_row_, 1, columns_); break;
        }
        break;
    case 'X': erase(cursor_row_, cursor_column_, std::min(columns_, cursor_column_ + n - 1)); break;
    case 'm': select_graphic_rendition(params); break;
    case 's':
        saved_column_ = cursor_column_;
        saved_row_ = cursor_row_;
        break;
    case 'u': move_to(saved_column_, saved_row_); break;
    default: remember_unknown(); break;
    }
}

void ScreenReader::select_graphic_rendition(const std::vector<int>& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        const int p = std::max(params[i], 0);
        if (p == 0) {
            foreground_ = kDefaultColor;
            background_ = kDefaultColor;
            bold_ = false;
        } else if (p == 1) {
            bold_ = true;
        } else if (p == 22) {
            bold_ = false;
        } else if (p >= 30 && p <= 37) {
            foreground_ = p - 30;
        } else if (p == 39) {
            foreground_ = kDefaultColor;
        } else if (p >= 40 && p <= 47) {
            background_ = p - 40;
        } else if (p == 49) {
            background_ = kDefaultColor;
        } else if (p >= 90 && p <= 97) {
            foreground_ = p - 90 + 8;
        } else if (p >= 100 && p <= 107) {
            background_ = p - 100 + 8;
        } else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
            (p == 38 ? foreground_ : background_) = params[i + 2];
            i += 2;
        } else if ((p >= 2 && p <= 9) || (p >= 23 && p <= 29)) {
            // Underline, blink, reverse and the like do not change text or colour.
        } else {
            remember_unknown();
            return;
        }
    }
}

void ScreenReader::set_private_mode(int mode, bool on) {
    switch (mode) {
    case 47:
    case 1047:
    case 1049:
        if (on == on_alternate_) return;
        if (on) {
            saved_main_ = cells_;
            saved_column_ = cursor_column_;
            saved_row_ = cursor_row_;
            std::fill(cells_.begin(), cells_.end(), blank());
        } else {
            cells_ = saved_main_;
            move_to(saved_column_, saved_row_);
        }
        on_alternate_ = on;
        return;
    case 7: autowrap_ = on; return;
    case 1:      // cursor key mode
    case 12:     // cursor blink
    case 25:     // cursor visible
    case 2004:   // bracketed paste
        return;
    default: remember_unknown(); return;
    }
}

void ScreenReader::line_feed() {
    wrap_pending_ = false;
    if (cursor_row_ < rows_) ++cursor_row_;
    else scroll_up();
}

void ScreenReader::scroll_up() {
    const auto width = static_cast<std::ptrdiff_t>(columns_);
    std::move(cells_.begin() + width, cells_.end(), cells_.begin());
    std::fill(cells_.end() - width, cells_.end(), blank());
}

void ScreenReader::erase(int row, int from_column, int to_column) {
    for (int column = std::max(from_column, 1); column <= std::min(to_column, columns_); ++column) {
        at(column, row) = blank();
    }
}

void ScreenReader::erase_rows(int from_row, int to_row) {
    for (int row = std::max(from_row, 1); row <= std::min(to_row, rows_); ++row) erase(row, 1, columns_);
}

void ScreenReader::move_to(int column, int row) {
    cursor_column_ = std::clamp(column, 1, columns_);
    cursor_row_ = std::clamp(row, 1, rows_);
    wrap_pending_ = false;
}

ScreenCell ScreenReader::blank() const { return ScreenCell{" ", kDefaultColor, background_, false}; }

ScreenCell& ScreenReader::at(int column, int row) {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
}

const ScreenCell& ScreenReader::cell(int column, int row) const {
    if (column < 1 || column > columns_ || row < 1 || row > rows_) throw std::out_of_range("cell off screen");
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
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
    const auto found = std::find(starts.begin(), starts.end(), at_byte);
    return found == starts.end() ? 0 : static_cast<int>(found - starts.begin()) + 1;
}

std::string ScreenReader::dump() const {
    std::string out;
    for (int row = 1; row <= rows_; ++row) {
        out += (row < 10 ? " " : "") + std::to_string(row) + "|" + row_text(row) + "\n";
    }
    out += "cursor at column " + std::to_string(cursor_column_) + ", row " + std::to_string(cursor_row_) + "\n";
    if (on_alternate_) out += "the alternate screen is active\n";
    for (const std::string& sequence : unknown_) out += "skipped unknown ESC " + sequence + "\n";
    return out;
}

void ScreenReader::remember_unknown() {
    std::string shown;
    for (char c : sequence_) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            shown += hex;
        }
    }
    const bool known_already = std::find(unknown_.begin(), unknown_.end(), shown) != unknown_.end();
    if (unknown_.size() < kMaxUnknownKept && !known_already) unknown_.push_back(shown);
}

}  // namespace plebix
