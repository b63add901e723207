#pragma once

#include <cstdint>
#include <span>

#include "term/color_state.hpp"
#include "term/console.hpp"
#include "term/csi_parameters.hpp"

namespace plebix {

// The door's own renderer of its ANSI output on the local console: every byte sent to
// the caller is fed here first, so the local screen shows what the caller sees.
//
// Understood: tab (to the next multiple of 8), form feed (clear), line feed (drawn as line
// feed and carriage return), and ESC [ with the upper-case commands A B C D H J K and the
// lower-case f m s u. Cursor commands clamp to row 25 and column 80 and then move in the
// console's window, which ignores a position outside it. A sequence that meets a byte it
// cannot hold is abandoned and that byte is dropped; ESC followed by anything but "["
// drops both. A sequence may be split across any number of calls.
//
// Parameters are read as they arrive (see CsiParameters), so a sequence of any length
// takes constant memory and linear time, and a parameter above 32767 reads as 32767.
//
// The colour lives in the shared ColorState; after a select-colour command the console
// shows foreground + intensity on background, also when a caller stored raw values there
// just before the sequence came.
class AnsiInterpreter {
public:
    // Both must outlive the interpreter.
    AnsiInterpreter(Console& console, ColorState& colors);

    // Inline because it runs for every byte the door sends, and nearly all of them are
    // text that goes straight to the console.
    void ansi_feed(std::uint8_t c) {
        if (mode_ == Mode::Normal && is_text(c)) {
            console_.write_char(c);
        } else {
            feed_other(c);
        }
    }
    // The bytes as that many ansi_feed calls would take them: a run of glyphs up to the
    // next control byte or escape goes to the console in one call.
    void ansi_feed(std::span<const std::uint8_t> bytes);

private:
    enum class Mode : std::uint8_t { Normal, Escape, Parameters };
    static constexpr std::uint8_t kEscape = 27;

    // A byte the console draws (or moves by) itself when no sequence is open: all but
    // tab, line feed, form feed and ESC.
    static bool is_text(std::uint8_t c) { return c >= 32 || (c != '\t' && c != '\n' && c != '\f' && c != kEscape); }
    // A byte the console draws as its glyph: text but for the bytes the console moves by.
    static bool is_glyph(std::uint8_t c) { return c >= 32 || (is_text(c) && Console::draws_glyph(c)); }

    void feed_other(std::uint8_t c);
    // REQUIRES: !is_text(c).
    void control_byte(std::uint8_t c);
    void sequence_byte(std::uint8_t c);
    // A byte that is no command letter does nothing.
    void run_command(std::uint8_t c);
    void select_colors();

    Console& console_;
    ColorState& colors_;
    Mode mode_ = Mode::Normal;
    CsiParameters params_;
    // (0, 0) until the first save, which the console ignores as a target.
    int saved_column_ = 0;
    int saved_row_ = 0;
};

}  // namespace plebix
