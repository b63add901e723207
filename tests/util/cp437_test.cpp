#include "util/cp437.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace plebix {
namespace {

struct GlyphCase {
    std::uint8_t byte;
    char32_t glyph;
};

class Cp437GlyphTest : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(Cp437GlyphTest, ShowsThePcGlyphAndMapsBack) {
    const GlyphCase& c = GetParam();
    EXPECT_EQ(cp437_to_unicode(c.byte), c.glyph);
    // The way back is checked on the same row, so a wrong glyph entry and a wrong inverse are told
    // apart by which line fails.
    EXPECT_EQ(unicode_to_cp437(c.glyph), c.byte);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Cp437GlyphTest,
    ::testing::Values(GlyphCase{0x01, U'\u263A'}, GlyphCase{0x02, U'\u263B'}, GlyphCase{0x07, U'\u2022'},
                      GlyphCase{0x0D, U'\u266A'}, GlyphCase{0x1A, U'\u2192'}, GlyphCase{0x1B, U'\u2190'},
                      GlyphCase{0x1F, U'\u25BC'}, GlyphCase{0x20, U' '}, GlyphCase{0x41, U'A'}, GlyphCase{0x7E, U'~'},
                      GlyphCase{0x7F, U'\u2302'}, GlyphCase{0x80, U'\u00C7'}, GlyphCase{0x9E, U'\u20A7'},
                      GlyphCase{0xB0, U'\u2591'}, GlyphCase{0xB3, U'\u2502'}, GlyphCase{0xC4, U'\u2500'},
                      GlyphCase{0xC9, U'\u2554'}, GlyphCase{0xDB, U'\u2588'}, GlyphCase{0xE1, U'\u00DF'},
                      GlyphCase{0xE6, U'\u00B5'}, GlyphCase{0xFE, U'\u25A0'}, GlyphCase{0xFF, U'\u00A0'}));

TEST(Cp437Test, NulShowsAsSpaceAndSpaceMapsToItself) {
    EXPECT_EQ(cp437_to_unicode(0x00), U' ');
    // Two bytes show as a space, so the inverse has to choose; with 0x20 a converted text gets a
    // real space and no NUL.
    EXPECT_EQ(unicode_to_cp437(U' '), 0x20);
}

// A slip in the table would show as two bytes sharing a glyph, or a glyph that does not
// lead back to its byte.
TEST(Cp437Test, EveryByteHasItsOwnGlyphAndTheInverseFindsIt) {
    std::set<char32_t> seen;
    // Starts at 1 because byte 0 shares the space with 0x20 and would fail the check for distinct
    // glyphs. The counter is an int, as a std::uint8_t would wrap from 255 to 0 and never end the
    // loop.
    for (int byte = 1; byte < 256; ++byte) {
        const char32_t glyph = cp437_to_unicode(static_cast<std::uint8_t>(byte));
        // insert reports false in second when the glyph was there already, so the message names
        // the later of the two bytes that share it.
        EXPECT_TRUE(seen.insert(glyph).second) << "byte " << byte;
        EXPECT_EQ(unicode_to_cp437(glyph), byte) << "byte " << byte;
    }
}

// Here two code points lead to one byte: the table above maps U+266A to 0x0D, and U+000D gives 13
// as well. The same holds for U+2302 and U+007F with byte 0x7F.
TEST(Cp437Test, AsciiControlCodePointsAreThemselves) {
    EXPECT_EQ(unicode_to_cp437(U'\r'), 13);
    EXPECT_EQ(unicode_to_cp437(0x7F), 0x7F);
}

TEST(Cp437Test, CharactersOutsideTheCodePageHaveNoByte) {
    // U+00E3 is below 256 and still has no byte, so a code point must not be passed through as a
    // byte value. The last value is one past the end of Unicode and must give nothing either.
    for (const char32_t c : {U'\u20AC', U'\u00E3', U'\uFFFD', U'\U0001F600', char32_t{0x110000}}) {
        // The cast prints the code point as a number; C++20 deletes the output of a char32_t to a
        // narrow stream.
        EXPECT_EQ(unicode_to_cp437(c), std::nullopt) << static_cast<unsigned>(c);
    }
}

struct FromUtf8Case {
    const char* name;
    std::string utf8;
    // Holds std::nullopt when the text as a whole has no CP437 form, which is not the same as the
    // empty string that the Empty row expects.
    std::optional<std::string> cp437;
};

class Cp437FromUtf8Test : public ::testing::TestWithParam<FromUtf8Case> {};

// One bad character discards the whole text: in CutShortByAscii the C3 wants a continuation byte
// and gets x, so the result is std::nullopt and not "Caf" or "Cafx".
TEST_P(Cp437FromUtf8Test, TakesWholeTextsOrNothing) { EXPECT_EQ(cp437_from_utf8(GetParam().utf8), GetParam().cp437); }

INSTANTIATE_TEST_SUITE_P(Texts, Cp437FromUtf8Test,
                         ::testing::Values(FromUtf8Case{"Ascii", "Lunch at 12", "Lunch at 12"},
                                           FromUtf8Case{"Empty", "", ""},
                                           FromUtf8Case{"Accents", "Caf\u00e9 cr\u00e8me", "Caf\x82 cr\x8ame"},
                                           FromUtf8Case{"BoxAndBlock", "\u2554\u2550\u2588", "\xc9\xcd\xdb"},
                                           FromUtf8Case{"NoGlyph", "5 \u20ac", std::nullopt},
                                           FromUtf8Case{"CutShortAtTheEnd", "Caf\xc3", std::nullopt},
                                           FromUtf8Case{"CutShortByAscii", "Caf\xc3x", std::nullopt},
                                           FromUtf8Case{"StrayContinuation", "a\x80", std::nullopt},
                                           FromUtf8Case{"Overlong", "\xc0\xaf", std::nullopt}),
                         [](const auto& test) { return std::string(test.param.name); });

struct AsciiCase {
    std::uint8_t byte;
    char ascii;
};

class Cp437AsciiTest : public ::testing::TestWithParam<AsciiCase> {};

// One byte gives exactly one character, so a drawing keeps its columns. The mapping cannot be
// undone: 0xB3 and 0xBA both become a vertical bar.
TEST_P(Cp437AsciiTest, StandsInForTheGlyph) { EXPECT_EQ(cp437_to_ascii(GetParam().byte), GetParam().ascii); }

// Line art single and double, blocks and shades, accented letters, arrows, and the
// bytes that are ASCII already.
INSTANTIATE_TEST_SUITE_P(Table, Cp437AsciiTest,
                         ::testing::Values(AsciiCase{0xC9, '+'}, AsciiCase{0xCD, '='}, AsciiCase{0xBA, '|'},
                                           AsciiCase{0xBC, '+'}, AsciiCase{0xDA, '+'}, AsciiCase{0xC4, '-'},
                                           AsciiCase{0xB3, '|'}, AsciiCase{0xC5, '+'}, AsciiCase{0xB0, '#'},
                                           AsciiCase{0xDB, '#'}, AsciiCase{0xDF, '#'}, AsciiCase{0x80, 'C'},
                                           AsciiCase{0x82, 'e'}, AsciiCase{0x9A, 'U'}, AsciiCase{0xA4, 'n'},
                                           AsciiCase{0xE1, 'B'}, AsciiCase{0x1A, '>'}, AsciiCase{0x18, '^'},
                                           AsciiCase{0x7F, '^'}, AsciiCase{0x00, ' '}, AsciiCase{0xFF, ' '},
                                           AsciiCase{0x20, ' '}, AsciiCase{0x41, 'A'}, AsciiCase{0x7E, '~'}));

TEST(Cp437Test, EveryByteStandsAsAPrintableAsciiCharacter) {
    for (int byte = 0; byte < 256; ++byte) {
        const char ascii = cp437_to_ascii(static_cast<std::uint8_t>(byte));
        EXPECT_TRUE(ascii >= 0x20 && ascii <= 0x7E) << "byte " << byte;
        // Printable ASCII must come back unchanged. 0x7F lies outside this range because it shows
        // as a glyph, for which the table expects a caret.
        if (byte >= 0x20 && byte <= 0x7E) {
            EXPECT_EQ(ascii, byte);
        }
    }
}

}  // namespace
}  // namespace plebix
