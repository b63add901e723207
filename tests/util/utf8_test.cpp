/*
 * Checks UTF-8 in both directions: append_utf8 against fixed byte forms, and Utf8Decoder fed one
 * byte at a time. The decoder answers each byte with a result, and the tests read code_point once
 * that result is complete. The decode helper runs a whole string through one decoder and keeps the
 * finished characters, so the tests on broken input see just what survives.
 */
#include "util/utf8.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace plebix {
namespace {

struct EncodeCase {
    char32_t code_point;
    const char* bytes;
};

class AppendUtf8Test : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(AppendUtf8Test, WritesTheBytes) {
    // Starts with a character in place, so that a function that replaced the string and did not
    // append would fail.
    std::string out = "x";
    append_utf8(out, GetParam().code_point);
    EXPECT_EQ(out, std::string("x") + GetParam().bytes);
}

// The rows sit on the edges where the length changes: 7F and 80, 7FF and 800, FFFF and the code
// points above it. U+2500 splits into the bits 0010, 010100 and 000000, which gives E2 94 80.
INSTANTIATE_TEST_SUITE_P(Forms, AppendUtf8Test,
                         ::testing::Values(EncodeCase{U'A', "A"}, EncodeCase{0x7F, "\x7F"},
                                           EncodeCase{0x80, "\xC2\x80"}, EncodeCase{0xE9, "\xC3\xA9"},
                                           EncodeCase{0x7FF, "\xDF\xBF"}, EncodeCase{0x800, "\xE0\xA0\x80"},
                                           EncodeCase{0x2500, "\xE2\x94\x80"}, EncodeCase{0xFFFF, "\xEF\xBF\xBF"},
                                           EncodeCase{0x1F600, "\xF0\x9F\x98\x80"},
                                           EncodeCase{0x10FFFF, "\xF4\x8F\xBF\xBF"},
                                           // No UTF-8 form: the replacement character.
                                           EncodeCase{0xD800, "\xEF\xBF\xBD"}, EncodeCase{0x110000, "\xEF\xBF\xBD"}));

// The characters completed while feeding the bytes.
std::vector<char32_t> decode(std::string_view bytes) {
    // One decoder serves the whole string, as it has to remember an unfinished character between
    // bytes.
    Utf8Decoder decoder;
    std::vector<char32_t> out;
    for (const char c : bytes) {
        // The cast matters where char is signed: a byte such as E2 would otherwise be a negative
        // number. Any other result adds nothing, so a character cut off at the end of the input is
        // dropped silently.
        if (decoder.feed(static_cast<std::uint8_t>(c)) == Utf8Decoder::Result::complete) {
            out.push_back(decoder.code_point());
        }
    }
    return out;
}

TEST(Utf8DecoderTest, DecodesWhatTheEncoderWrites) {
    std::string text;
    // Has characters of one, two, three and four bytes; the z at the end shows that the decoder
    // starts afresh after the longest form.
    const std::vector<char32_t> input = {U'a', 0xE9, 0x2588, 0x1F600, 0x10FFFF, U'z'};
    for (const char32_t c : input) append_utf8(text, c);
    EXPECT_EQ(decode(text), input);
}

TEST(Utf8DecoderTest, ReportsAPartialCharacter) {
    Utf8Decoder decoder;
    EXPECT_EQ(decoder.feed(0xE2), Utf8Decoder::Result::pending);
    // A caller can use this at the end of its input to learn that a character was begun and not
    // finished.
    EXPECT_TRUE(decoder.in_sequence());
    EXPECT_EQ(decoder.feed(0x94), Utf8Decoder::Result::pending);
    EXPECT_EQ(decoder.feed(0x80), Utf8Decoder::Result::complete);
    EXPECT_FALSE(decoder.in_sequence());
    EXPECT_EQ(decoder.code_point(), 0x2500u);
}

struct BrokenCase {
    const char* name;
    const char* bytes;
    std::vector<char32_t> decoded;
};

class Utf8BrokenInputTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(Utf8BrokenInputTest, YieldsNoCharacterForTheBrokenPart) {
    // The bytes arrive as a C string, so a row cannot contain a NUL; its length ends there.
    EXPECT_EQ(decode(GetParam().bytes), GetParam().decoded);
}

// A byte that breaks a sequence is not lost if it can stand or start by itself: in E2 C3 A9 the C3
// ends the first character and begins the next, so U+00E9 comes out. Well-shaped sequences with a
// forbidden value yield nothing: ED A0 80 would be the surrogate D800, and F4 90 80 80 would be
// 110000, one past the last code point.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8BrokenInputTest,
                         ::testing::Values(BrokenCase{"stray_continuation",
                                                      "\x80"
                                                      "a",
                                                      {U'a'}},
                                           BrokenCase{"overlong_two_bytes",
                                                      "\xC0\xAF"
                                                      "a",
                                                      {U'a'}},
                                           BrokenCase{"overlong_three_bytes", "\xE0\x80\xAF", {}},
                                           BrokenCase{"surrogate", "\xED\xA0\x80", {}},
                                           BrokenCase{"past_10FFFF", "\xF4\x90\x80\x80", {}},
                                           BrokenCase{"five_byte_lead", "\xF8\x88\x80\x80\x80", {}},
                                           BrokenCase{"cut_by_ascii",
                                                      "\xE2\x94"
                                                      "A",
                                                      {U'A'}},
                                           BrokenCase{"cut_by_new_lead", "\xE2\xC3\xA9", {0xE9}}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace plebix
