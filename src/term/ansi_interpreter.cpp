#include "term/ansi_interpreter.hpp"

#include <algorithm>

namespace plebix {
namespace {

// Cursor commands clamp to the whole screen, not to the window: with row 25 kept for the
// status line, a target on row 25 is left for the console to ignore.
constexpr int kLastRow = kScreenRows;
constexpr int kLastColumn = kScreenColumns;

// A parameter of 0 counts as 1, for counts and positions alike.
int at_least_one(int n) { return n == 0 ? 1 : n; }

}  // namespace

AnsiInterpreter::AnsiInterpreter(Console& console, ColorState& colors) : console_(console), colors_(colors) {}

void AnsiInterpreter::ansi_feed(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* next = bytes.data();
    const std::uint8_t* const end = next + bytes.size();
    while (next != end) {
        if (mode_ == Mode::Normal && is_glyph(*next)) {
            const std::uint8_t* run_end = next + 1;
            while (run_end != end && is_glyph(*run_end)) ++run_end;
            console_.write_glyphs(std::span(next, run_end));
            next = run_end;
        } else if (mode_ == Mode::Normal && *next == kEscape && end - next >= 2 && next[1] == '[') {
            // The opening of a control sequence, the commonest thing between two runs.
            params_.clear();
            mode_ = Mode::Parameters;
            next += 2;
        } else if (mode_ == Mode::Parameters) {
            // The digits and separators of an open sequence in one loop; the byte that
            // ends them goes the way of every other.
            for (; next != end; ++next) {
                if (*next >= '0' && *next <= '9') {
                    params_.digit(static_cast<std::uint8_t>(*next - '0'));
                } else if (*next == ';') {
                    params_.separator();
                } else {
                    break;
                }
            }
            if (next != end) sequence_byte(*next++);
        } else {
            ansi_feed(*next++);
        }
    }
}

void AnsiInterpreter::feed_other(std::uint8_t c) {
    switch (mode_) {
    case Mode::Normal: control_byte(c); return;
    case Mode::Escape:
        if (c == '[') {
            params_.clear();
            mode_ = Mode::Parameters;
        } else {
            mode_ = Mode::Normal;
        }
        return;
    case Mode::Parameters: sequence_byte(c); return;
    }
}

void AnsiInterpreter::control_byte(std::uint8_t c) {
    switch (c) {
    case '\t': console_.move_cursor((console_.cursor_column() / 8 + 1) * 8, console_.cursor_row()); return;
    case '\n':
        console_.write_char('\n');
        console_.write_char('\r');
        return;
    case '\f': console_.clear_window(); return;
    default:  // ESC, the one other byte that is not text
        mode_ = Mode::Escape;
        return;
    }
}

void AnsiInterpreter::sequence_byte(std::uint8_t c) {
    if (c >= '0' && c <= '9') {
        params_.digit(static_cast<std::uint8_t>(c - '0'));
        return;
    }
    if (c == ';') {
        params_.separator();
        return;
    }
    params_.finish();
    run_command(c);
    mode_ = Mode::Normal;
}

void AnsiInterpreter::run_command(std::uint8_t c) {
    // A colour change, by far the commonest command, needs no cursor.
    if (c == 'm') {
        select_colors();
        return;
    }
    const int column = console_.cursor_column();
    const int row = console_.cursor_row();
    const int n = params_.first();
    switch (c) {
    case 'A': console_.move_cursor(column, std::max(row - at_least_one(n), 1)); break;
    case 'B': console_.move_cursor(column, std::min(row + at_least_one(n), kLastRow)); break;
    case 'C': console_.move_cursor(std::min(column + at_least_one(n), kLastColumn), row); break;
    case 'D': console_.move_cursor(std::max(column - at_least_one(n), 1), row); break;
    case 'H':
    case 'f':
        console_.move_cursor(std::min(at_least_one(params_.second()), kLastColumn),
                             std::min(at_least_one(n), kLastRow));
        break;
    case 'J': console_.clear_window(); break;
    case 'K': console_.clear_to_eol(); break;
    case 's':
        saved_column_ = column;
        saved_row_ = row;
        break;
    case 'u': console_.move_cursor(saved_column_, saved_row_); break;
    default: break;
    }
}

void AnsiInterpreter::select_colors() {
    params_.colors().apply_to(colors_);
    console_.set_text_color(colors_.foreground + colors_.intensity);
    console_.set_background(colors_.background);
}

}  // namespace plebix
