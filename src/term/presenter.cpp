/*
 * Builds the bytes that update a terminal by comparing two frames cell by cell. render_frame walks
 * the rows in order and hands each changed cell to a FrameWriter, which remembers where the
 * terminal's cursor and colours stand and so sends moves and colour changes only when needed.
 * fit_to_rows is a separate step that render_frame does not run; its own rows argument just cuts
 * the frame off.
 */
#include "term/presenter.hpp"

#include <algorithm>
#include <array>

#include "util/cp437.hpp"
#include "util/utf8.hpp"

namespace plebix {
namespace {

// ANSI numbers its colours red-green-blue from bit 0, the PC blue-green-red.
constexpr std::array<int, 8> kPcToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// Up to this many unchanged cells between two changes are rewritten rather than jumped
// over: a cursor position costs about as many bytes.
constexpr int kMaxRewrittenGap = 4;

// The remembered position and pen must mirror what the bytes already written do to the terminal,
// or later moves and colours are wrongly left out.
class FrameWriter {
public:
    FrameWriter(std::string& out, const Frame* previous, GlyphSet glyphs) : out_(out), glyphs_(glyphs) {
        if (previous != nullptr) {
            column_ = std::clamp(previous->cursor_column, 1, kScreenColumns);
            row_ = std::clamp(previous->cursor_row, 1, kScreenRows);
        }
    }

    // Attributes are reset before the erase because many terminals fill erased cells with the
    // current background colour.
    void clear_screen() {
        out_ += "\x1B[0m\x1B[H\x1B[2J";
        pen_known_ = false;
        column_ = 1;
        row_ = 1;
    }

    // With the cursor at column 10, a change at 14 rewrites 10 to 13 on the way, while one at 15
    // gets a cursor move. The cells between are taken from the new frame.
    void write_cell(const Frame& frame, int column, int row) {
        if (row_ == row && column_ < column && column - column_ <= kMaxRewrittenGap) {
            while (column_ < column) put(frame.at(column_, row));
        } else if (row_ != row || column_ != column) {
            move_to(column, row);
        }
        put(frame.at(column, row));
    }

    void place_cursor(int column, int row) {
        column = std::clamp(column, 1, kScreenColumns);
        row = std::clamp(row, 1, kScreenRows);
        if (row_ != row || column_ != column) move_to(column, row);
    }

private:
    void move_to(int column, int row) {
        out_ += "\x1B[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
        column_ = column;
        row_ = row;
    }

    void put(const Cell& cell) {
        set_pen(cell.foreground & 0x0F, cell.background & 0x07);
        if (glyphs_ == GlyphSet::kAscii) {
            out_ += cp437_to_ascii(cell.glyph);
        } else {
            append_utf8(out_, cp437_to_unicode(cell.glyph));
        }
        // Past the last column terminals differ (pending wrap), so the position is
        // forgotten and the next write repositions.
        column_ = column_ < kScreenColumns ? column_ + 1 : 0;
    }

    // An unknown pen counts both halves as changed, so the reset never drops a colour that is not
    // sent again. Foreground 12 on background 1 then gives "0;91;44".
    void set_pen(int foreground, int background) {
        const bool foreground_changes = !pen_known_ || foreground != foreground_;
        const bool background_changes = !pen_known_ || background != background_;
        if (!foreground_changes && !background_changes) return;
        out_ += "\x1B[";
        if (!pen_known_) out_ += "0;";
        if (foreground_changes) {
            const int base = foreground < 8 ? 30 : 90;
            out_ += std::to_string(base + kPcToAnsi[foreground & 7]);
            if (background_changes) out_ += ';';
        }
        if (background_changes) out_ += std::to_string(40 + kPcToAnsi[background]);
        out_ += 'm';
        pen_known_ = true;
        foreground_ = foreground;
        background_ = background;
    }

    std::string& out_;
    GlyphSet glyphs_;
    int column_ = 0;  // 0: unknown
    int row_ = 0;
    bool pen_known_ = false;
    int foreground_ = 0;
    int background_ = 0;
};

}  // namespace

Frame fit_to_rows(const Frame& frame, int rows) {
    if (rows >= kScreenRows) return frame;
    Frame fitted;
    for (int row = 1; row < rows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) fitted.at(column, row) = frame.at(column, row);
    }
    for (int column = 1; column <= kScreenColumns; ++column) {
        fitted.at(column, rows) = frame.at(column, kScreenRows);
    }
    fitted.cursor_column = frame.cursor_column;
    // With 24 rows, a cursor on row 25 goes to 24 with the status line, and one on row 24, whose
    // row is dropped, to 23.
    fitted.cursor_row = frame.cursor_row == kScreenRows ? rows : std::min(frame.cursor_row, rows - 1);
    fitted.bells = frame.bells;
    return fitted;
}

std::string render_frame(const Frame* previous, const Frame& next, GlyphSet glyphs, int rows) {
    rows = std::clamp(rows, 1, kScreenRows);
    std::string out;
    FrameWriter writer(out, previous, glyphs);
    if (previous == nullptr) writer.clear_screen();
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            if (previous == nullptr || previous->at(column, row) != next.at(column, row)) {
                writer.write_cell(next, column, row);
            }
        }
    }
    const std::uint64_t bells_before = previous != nullptr ? previous->bells : 0;
    // The comparison comes first because the unsigned subtraction would wrap to a huge count if
    // the bells had gone down.
    if (next.bells > bells_before) out.append(next.bells - bells_before, '\a');
    writer.place_cursor(next.cursor_column, std::min(next.cursor_row, rows));
    return out;
}

}  // namespace plebix
