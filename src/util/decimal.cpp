/*
 * Reads a decimal integer from the front of a text and narrows 64-bit values to 16 bits.
 * starts_with_integer() repeats the white space and sign steps of parse_leading_integer(), so a
 * change to one has to be made in both.
 */
#include "util/decimal.hpp"

#include <algorithm>
#include <limits>

namespace plebix {
namespace {

bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::int64_t parse_leading_integer(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && is_white_space(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // Accumulated on the negative side, which holds one more value than the positive.
    constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (; at < text.size() && is_digit(text[at]); ++at) {
        const int digit = text[at] - '0';
        // Tests for overflow before it can happen. Division truncates toward zero, so from
        // -922337203685477580 a digit 8 still passes and lands exactly on kLowest, while a 9
        // saturates.
        if (value < (kLowest + digit) / 10) {
            value = kLowest;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative) return value;
    // kLowest has no positive counterpart and negating it would overflow, so 9223372036854775808
    // gives 9223372036854775807.
    return value == kLowest ? std::numeric_limits<std::int64_t>::max() : -value;
}

bool starts_with_integer(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && is_white_space(text[at])) ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    return at < text.size() && is_digit(text[at]);
}

// The unsigned step keeps the low 16 bits, the signed one takes the top bit as sign: 32768 gives
// -32768.
std::int16_t wrap_to_int16(std::int64_t value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value)); }

std::int16_t clamp_to_int16(std::int64_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

}  // namespace plebix
