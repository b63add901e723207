/*
 * Pins how a number is read from the start of a text into 64 bits, and the two ways of bringing
 * such a value down to 16 bits. Wrapping and clamping agree from -32768 to 32767 and part beyond
 * it: 32768 wraps to -32768 but clamps to 32767.
 */
#include "util/decimal.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace plebix {
namespace {

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

TEST(ParseLeadingInteger, ReadsTheNumberAtTheStartOfTheText) {
    struct Case {
        std::string_view text;
        std::int64_t value;
    };
    // Whitespace and then one sign may come before the digits, and reading stops at the first
    // other character. Without a digit in that place the value is 0, so the result alone cannot
    // tell "abc" from "0".
    const Case cases[] = {
        {"42", 42}, {"007", 7}, {"  -17x", -17}, {"+5", 5}, {"\t\n\v\f\r 8", 8}, {"12 34", 12}, {"3.9", 3}, {"", 0},
        {"   ", 0}, {"abc", 0}, {"x12", 0},      {"-", 0},  {"- 5", 0},          {"--5", 0},    {"+-5", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_leading_integer(c.text), c.value) << '"' << c.text << '"';
}

TEST(ParseLeadingInteger, SaturatesAtBothEndsOfTheRange) {
    struct Case {
        std::string_view text;
        std::int64_t value;
    };
    // The rows next to each limit show that saturation starts neither early nor late. The minimum
    // needs its own row, since its magnitude is one more than a positive std::int64_t can hold.
    const Case cases[] = {
        {"9223372036854775807", kInt64Max},         {"9223372036854775808", kInt64Max},
        {"99999999999999999999999999", kInt64Max},  {"-9223372036854775807", kInt64Min + 1},
        {"-9223372036854775808", kInt64Min},        {"-9223372036854775809", kInt64Min},
        {"-99999999999999999999999999", kInt64Min}, {"99999999999999999999999999 and then 5", kInt64Max},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_leading_integer(c.text), c.value) << c.text;
}

TEST(WrapToInt16, KeepsTheValueModulo65536) {
    struct Case {
        std::int64_t value;
        std::int16_t wrapped;
    };
    // Only the low 16 bits count: 70000 - 65536 is 4464, the largest 64-bit value has them all set
    // and gives -1, and the smallest has none set and gives 0.
    const Case cases[] = {
        {0, 0},   {32767, 32767},   {32768, -32768}, {65535, -1},     {65536, 0},     {70000, 4464},
        {-1, -1}, {-32768, -32768}, {-32769, 32767}, {kInt64Max, -1}, {kInt64Min, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(wrap_to_int16(c.value), c.wrapped) << c.value;
}

TEST(ClampToInt16, LimitsTheValueToTheSixteenBitRange) {
    struct Case {
        std::int64_t value;
        std::int16_t clamped;
    };
    const Case cases[] = {
        {123, 123},       {-123, -123},     {32767, 32767},     {32768, 32767},
        {-32768, -32768}, {-32769, -32768}, {kInt64Max, 32767}, {kInt64Min, -32768},
    };
    for (const Case& c : cases) EXPECT_EQ(clamp_to_int16(c.value), c.clamped) << c.value;
}

}  // namespace
}  // namespace plebix
