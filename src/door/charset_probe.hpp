#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/caller_charset.hpp"
#include "door/charset_line.hpp"
#include "door/console_device.hpp"

namespace plebix {

// How the door tells a UTF-8 terminal from a CP437 one: at column 1 it shows a character
// that is two bytes in UTF-8 and asks where the cursor is. A UTF-8 terminal shows one
// glyph and answers column 2; a CP437 one shows two and answers column 3. The line is
// then erased.
inline constexpr std::string_view kCharsetQuestion = "\r\xC3\xA9\x1B[6n";
inline constexpr std::string_view kCharsetQuestionErase = "\r\x1B[K";
inline constexpr int kCharsetAnswerWaitMs = 500;

// Picks the terminal's answer (ESC [ row ; column R) out of what the caller sends, and
// keeps every other byte in order, typing that came meanwhile.
class CursorReportReader {
public:
    void feed(std::uint8_t byte);
    // The column of the first whole answer; none before it.
    std::optional<int> column() const { return column_; }
    // Everything that was no part of an answer, a sequence that broke off included.
    const std::string& other_bytes() const { return other_; }

private:
    void give_up_sequence();

    std::string sequence_;
    std::optional<int> column_;
    std::string other_;
};

// utf8 for a column of 2, cp437 for any other answer.
CallerCharset charset_for_cursor_column(int column);

// Asks the caller's terminal over line (which must pass bytes as they are), waits up to
// kCharsetAnswerWaitMs on device for the answer, erases the question and returns utf8 or
// cp437: cp437 when no answer comes. What the caller typed meanwhile is put back on line.
CallerCharset ask_caller_charset(CharsetLine& line, ConsoleDevice& device);

}  // namespace plebix
