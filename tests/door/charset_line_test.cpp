// The caller's character set on the line: CP437 out as UTF-8, UTF-8 typing in as CP437.

#include "door/charset_line.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.hpp"
#include "support/fake_line.hpp"
#include "support/span_splits.hpp"

namespace plebix::testing {
namespace {

// Drains what is waiting and then stops, so the start of an unfinished UTF-8 character stays
// inside the CharsetLine and is completed by a later call.
std::string read_all(CharsetLine& line) {
    std::string data;
    while (line.byte_waiting()) data.push_back(static_cast<char>(line.receive()));
    return data;
}

// What the line below gets, the bytes sent one by one and, checked to be the same, as
// one span as a screen file goes.
std::string sent_through(CallerCharset charset, const std::string& bytes) {
    // Declared ahead of the CharsetLine that is built on it, so it is also destroyed after it.
    FakeCallerLine below;
    CharsetLine line(below, charset);
    for (const char c : bytes) line.send(static_cast<std::uint8_t>(c));
    // Flushed before take(), so that output still held back on the way down is part of the
    // comparison.
    line.flush_within(0);
    const std::string by_byte = below.take();
    line.send(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    line.flush_within(0);
    EXPECT_EQ(below.take(), by_byte) << "sent as one span";
    return by_byte;
}

// CP437 box corner, shade and no-break space, with an escape sequence between them.
const std::string kCp437Art = "\xc9\xcd\x1b[1;33m\xb0 A\xff\r\n";

TEST(CharsetLineOutput, AUtf8CallerGetsTheGlyphsAsUtf8AndEverythingBelow0x80AsItIs) {
    EXPECT_EQ(sent_through(CallerCharset::utf8, kCp437Art), "\u2554\u2550\x1b[1;33m\u2591 A\u00a0\r\n");
}

TEST(CharsetLineOutput, Cp437AndUtf8InputCallersGetTheBytesAsTheyAre) {
    EXPECT_EQ(sent_through(CallerCharset::cp437, kCp437Art), kCp437Art);
    // With utf8_input only the typing is converted, so the output must match that of a plain CP437
    // caller.
    EXPECT_EQ(sent_through(CallerCharset::utf8_input, kCp437Art), kCp437Art);
}

// A UTF-8 caller's spans are converted into one buffer each: wherever a span starts or
// ends, between glyphs of one, two and three bytes and plain bytes, the caller gets what
// the bytes one by one give.
TEST(CharsetLineOutput, SpansSplitAnywhereGiveWhatTheBytesOneByOneGive) {
    const struct {
        std::string sent;
        std::string utf8;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"\xdb", "\u2588"},
        {"\x80\xff", "\u00c7\u00a0"},
        {"\xb0\xb1\xb2\xdb", "\u2591\u2592\u2593\u2588"},
        {kCp437Art, "\u2554\u2550\x1b[1;33m\u2591 A\u00a0\r\n"},
    };
    for (const auto& c : cases) {
        FakeCallerLine below;
        CharsetLine line(below, CallerCharset::utf8);
        EXPECT_EQ(sent_by_both_roads(line, below, c.sent), c.utf8) << ::testing::PrintToString(c.sent);
    }
}

struct Typing {
    const char* name;
    std::string typed;
    std::string read;
};

class CharsetLineInput : public ::testing::TestWithParam<Typing> {};

// A character cut in two by the reads must come out once and whole: é is C3 A9, and with a split
// after C3 the first read_all() gives nothing for it and the second gives 0x82.
TEST_P(CharsetLineInput, UTF8TypingComesUpAsCp437WhereverTheReadsSplitIt) {
    const Typing& typing = GetParam();
    for (const CallerCharset charset : {CallerCharset::utf8, CallerCharset::utf8_input}) {
        // Runs up to and including the full length, so an empty first part and an empty second
        // part are tried too. Each split gets a new line, free of bytes left from the one before.
        for (std::size_t split = 0; split <= typing.typed.size(); ++split) {
            FakeCallerLine below;
            CharsetLine line(below, charset);
            below.incoming = typing.typed.substr(0, split);
            std::string read = read_all(line);
            below.incoming = typing.typed.substr(split);
            read += read_all(line);
            EXPECT_EQ(read, typing.read) << "split after " << split;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Typed, CharsetLineInput,
                         ::testing::Values(Typing{"Latin", "Caf\u00e9 \u00bd \u00fcn\u00ef", "Caf\x82 \xab \x81n\x8b"},
                                           Typing{"NotInCp437", "5\u20ac \u4e2d", "5? ?"},
                                           Typing{"GlyphsOfControlBytesAreNoControls", "\u263a\u25d8\u2302", "???"},
                                           Typing{"ControlsAndEscapeSequencesPass", "\x1b[A\x08\x7f\r",
                                                  "\x1b[A\x08\x7f\r"},
                                           Typing{"BrokenUtf8IsDropped",
                                                  "a\xff\x80"
                                                  "b\xc3"
                                                  "c",
                                                  "abc"},
                                           Typing{"BoxDrawing", "\u2554\u2591", "\xc9\xb0"}),
                         CaseName());

TEST(CharsetLineInput, ACp437CallersBytesPassAsTheyAre) {
    FakeCallerLine below;
    CharsetLine line(below, CallerCharset::cp437);
    below.incoming = "Caf\x82\xff";
    EXPECT_EQ(read_all(line), "Caf\x82\xff");
}

// Conversion happens when a byte is read, not when it is put back: "x½" is put back under CP437,
// yet comes out as x and 0xAB, ahead of the é still waiting below.
TEST(CharsetLineInput, BytesPutBackAreReadFirstAsTheCharsetNowReadsThem) {
    FakeCallerLine below;
    CharsetLine line(below, CallerCharset::cp437);
    below.incoming = "\u00e9";
    line.put_back("x\u00bd");
    line.set_charset(CallerCharset::utf8);
    EXPECT_EQ(read_all(line), "x\xab\x82");
}

}  // namespace
}  // namespace plebix::testing
