/*
 * Replays terminal output onto a Frame, so that a test can compare what the bytes would show with
 * the frame they were meant to draw. replay walks the bytes, sends escape sequences to
 * control_sequence and hands decoded text to put, which draws at the tracked cursor in the tracked
 * colours. Cells, cursor, colours and bell count last from one replay to the next, so later output
 * builds on earlier output.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "term/console.hpp"
#include "util/cp437.hpp"
#include "util/utf8.hpp"

namespace plebix::testing {

// Just enough of a terminal to replay what render_frame writes: cursor position, the SGR
// colours it uses, erase display, BEL and UTF-8 text. Anything else, and any write that
// would have to rely on autowrap, fails the test.
class MiniTerminal {
public:
    MiniTerminal() { clear(); }

    // The screen as a frame, the colours translated back to PC numbers.
    Frame frame() const {
        Frame shown = screen_;
        shown.bells = static_cast<std::uint64_t>(bells_);
        return shown;
    }

    void replay(std::string_view bytes) {
        // The decoder lives for one call, and control_sequence needs its final byte in the same
        // view, so a character or sequence may not be split between calls.
        Utf8Decoder utf8;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<std::uint8_t>(bytes[i]);
            if (byte == 0x1B) {
                // The index of the final byte comes back, and the loop's own ++i then steps past
                // it.
                i = control_sequence(bytes, i);
            } else if (byte == '\a') {
                ++bells_;
            } else if (utf8.feed(byte) == Utf8Decoder::Result::complete) {
                put(utf8.code_point());
            }
        }
    }

private:
    void clear() {
        // Filled with a look no blank cell has, so a cell the output never draws shows up when
        // frames are compared. Cursor and colours stay as they are.
        for (Cell& cell : screen_.cells) cell = Cell{.glyph = '?', .foreground = 15, .background = 7};
    }

    std::size_t control_sequence(std::string_view bytes, std::size_t at) {
        if (at + 1 >= bytes.size() || bytes[at + 1] != '[') throw std::runtime_error("not CSI");
        // For ESC [ 2 J at index 0, end goes from 2 to the J at 3, the parameters are "2" and 3 is
        // returned.
        std::size_t end = at + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        if (end == bytes.size()) throw std::runtime_error("unfinished CSI");
        const std::string parameters(bytes.substr(at + 2, end - at - 2));
        switch (bytes[end]) {
        case 'H': cursor_to(parameters); break;
        case 'J':
            if (parameters != "2") throw std::runtime_error("ED " + parameters);
            clear();
            break;
        case 'm': select_graphic_rendition(parameters); break;
        default: throw std::runtime_error(std::string("unexpected final ") + bytes[end]);
        }
        return end;
    }

    void cursor_to(const std::string& parameters) {
        row_ = column_ = 1;
        if (parameters.empty()) return;
        const auto semicolon = parameters.find(';');
        row_ = std::stoi(parameters.substr(0, semicolon));
        column_ = std::stoi(parameters.substr(semicolon + 1));
        screen_.cursor_row = row_;
        screen_.cursor_column = column_;
    }

    void select_graphic_rendition(const std::string& parameters) {
        // ANSI colour n is PC colour kAnsiToPc[n].
        constexpr std::array<std::uint8_t, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};
        // "0;93;44" resets both colours, then sets foreground 8 + 6 = 14 and background 1. An
        // empty parameter makes std::stoi throw.
        std::size_t start = 0;
        while (start <= parameters.size()) {
            const auto end = std::min(parameters.find(';', start), parameters.size());
            const int n = std::stoi(parameters.substr(start, end - start));
            if (n == 0) {
                foreground_ = background_ = 99;  // the terminal's defaults: no PC colour
            } else if (n >= 30 && n <= 37) {
                foreground_ = kAnsiToPc[n - 30];
            } else if (n >= 90 && n <= 97) {
                foreground_ = static_cast<std::uint8_t>(8 + kAnsiToPc[n - 90]);
            } else if (n >= 40 && n <= 47) {
                background_ = kAnsiToPc[n - 40];
            } else {
                throw std::runtime_error("SGR " + std::to_string(n));
            }
            start = end + 1;
        }
    }

    void put(char32_t glyph) {
        // A glyph in column 80 leaves column_ at 81, which is allowed; only another glyph written
        // there throws.
        if (column_ > kScreenColumns || row_ > kScreenRows) throw std::runtime_error("write past the edge");
        const auto byte = unicode_to_cp437(glyph);
        if (!byte) throw std::runtime_error("glyph outside CP437");
        Cell& cell = screen_.at(column_, row_);
        cell = Cell{.glyph = *byte, .foreground = foreground_, .background = background_};
        ++column_;
        screen_.cursor_column = column_;
    }

    Frame screen_;
    int row_ = 1, column_ = 1;
    std::uint8_t foreground_ = 99, background_ = 99;
    int bells_ = 0;
};

}  // namespace plebix::testing
