#include "door/charset_probe.hpp"

#include <algorithm>
#include <limits>

#include "util/decimal.hpp"

namespace plebix {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr int kUtf8Column = 2;
// The answer is looked for this often while the door waits for it.
constexpr int kAnswerPollMs = 10;
// ESC [ and two numbers of a few digits: a longer sequence is no answer to the question.
constexpr std::size_t kLongestAnswer = 16;

bool is_digit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

}  // namespace

void CursorReportReader::feed(std::uint8_t byte) {
    if (column_) {
        other_.push_back(static_cast<char>(byte));
        return;
    }
    if (sequence_.empty()) {
        if (byte == kEscape) {
            sequence_.push_back(static_cast<char>(byte));
        } else {
            other_.push_back(static_cast<char>(byte));
        }
        return;
    }
    const bool fits = sequence_.size() == 1 ? byte == '[' : is_digit(byte) || byte == ';' || byte == 'R';
    if (!fits || sequence_.size() >= kLongestAnswer) {
        give_up_sequence();
        feed(byte);
        return;
    }
    sequence_.push_back(static_cast<char>(byte));
    if (byte != 'R') return;
    const std::size_t separator = sequence_.find(';');
    if (separator == std::string::npos) {
        give_up_sequence();
        return;
    }
    // Saturated, not cut to int: column 4294967298 must not come out as column 2.
    const std::int64_t column = parse_leading_integer(std::string_view(sequence_).substr(separator + 1));
    column_ = static_cast<int>(std::min<std::int64_t>(column, std::numeric_limits<int>::max()));
    sequence_.clear();
}

void CursorReportReader::give_up_sequence() {
    other_ += sequence_;
    sequence_.clear();
}

CallerCharset charset_for_cursor_column(int column) {
    return column == kUtf8Column ? CallerCharset::utf8 : CallerCharset::cp437;
}

CallerCharset ask_caller_charset(CharsetLine& line, ConsoleDevice& device) {
    for (const char c : kCharsetQuestion) line.send(static_cast<std::uint8_t>(c));
    // A caller who does not read gets no question, and gives no answer in time either.
    line.flush_within(kCharsetAnswerWaitMs);
    CursorReportReader reader;
    for (int waited = 0; !reader.column() && waited < kCharsetAnswerWaitMs; waited += kAnswerPollMs) {
        while (!reader.column() && line.byte_waiting()) reader.feed(line.receive());
        if (!reader.column()) device.sleep_ms(kAnswerPollMs);
    }
    while (line.byte_waiting()) reader.feed(line.receive());
    for (const char c : kCharsetQuestionErase) line.send(static_cast<std::uint8_t>(c));
    line.put_back(reader.other_bytes());
    return reader.column() ? charset_for_cursor_column(*reader.column()) : CallerCharset::cp437;
}

}  // namespace plebix
