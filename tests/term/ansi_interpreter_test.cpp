/*
 * Checks the ANSI interpreter by feeding it bytes and reading back the cursor, cells and colours
 * of a real Console and ColorState. Tables of cases cover cursor moves, drawn text, clearing and
 * colours, and single tests cover wrapping, scrolling and windows that don't start at the corner.
 * The last part feeds generated streams to two interpreters, one byte at a time and in spans, and
 * requires the same picture and cursor from both.
 */
#include "term/ansi_interpreter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/case_name.hpp"

namespace plebix {
namespace {

using testing::CaseName;

constexpr int kWholeScreen = 25;
// A move whose target row falls below this window is dropped whole, whereas in the 25-row window
// it stops at the last row.
constexpr int kDoorArea = 24;  // the window while the status line keeps row 25

// Holds one interpreter with the console and colour state it works on. Both must be declared
// before ansi, since members are built in order and ansi is given them at construction. Tests may
// also change colors or console directly between feeds.
class AnsiTest : public ::testing::Test {
protected:
    // Uses the one-byte overload, so a sequence is put together from separate calls; the span
    // overload is compared with it further down.
    void feed(std::string_view bytes) {
        for (const char c : bytes) ansi.ansi_feed(static_cast<std::uint8_t>(c));
    }
    void use_rows(int bottom) { console.set_window(1, 1, kScreenColumns, bottom); }

    Console console;
    ColorState colors;
    AnsiInterpreter ansi{console, colors};
};

// Bytes fed in a window of rows 1 to `bottom`, starting at the cursor "start" leaves.
struct CursorCase {
    const char* name;
    int bottom;
    // Fed through the same interpreter as bytes, so what it leaves behind, such as a saved
    // position, is still there for the bytes under test.
    std::string start;
    std::string bytes;
    // Column first, the reverse of the order in a position sequence: ESC [5;10H ends at 10, 5.
    int column, row;
};

class AnsiCursorTest : public AnsiTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(AnsiCursorTest, EndsAt) {
    const CursorCase& c = GetParam();
    use_rows(c.bottom);
    feed(c.start);
    feed(c.bytes);
    EXPECT_EQ(console.cursor_column(), c.column);
    EXPECT_EQ(console.cursor_row(), c.row);
}

// A tab goes to the next multiple of 8 and no further than 80: from 1 to 8, from 8 to 16, from 79
// to 80. Rows are clamped to the screen before the window is considered: in the 24-row window, row
// 30 becomes 25, which lies outside, so the whole move is dropped and the cursor stays at 4, 3,
// column included. In the 25-row window the same bytes end at 5, 25.
INSTANTIATE_TEST_SUITE_P(
    Moves, AnsiCursorTest,
    ::testing::Values(
        CursorCase{"TabFromColumnOne", kWholeScreen, "", "\t", 8, 1},
        CursorCase{"TabFromColumnEight", kWholeScreen, "\x1B[1;8H", "\t", 16, 1},
        CursorCase{"TabFromColumnSeventyNine", kWholeScreen, "\x1B[1;79H", "\t", 80, 1},
        CursorCase{"TabFromColumnEightyStays", kWholeScreen, "\x1B[1;80H", "\t", 80, 1},
        CursorCase{"LineFeedStartsTheNextLine", kWholeScreen, "\x1B[5;10H", "\n", 1, 6},
        CursorCase{"CarriageReturnKeepsTheRow", kWholeScreen, "\x1B[5;10H", "\r", 1, 5},
        CursorCase{"BackspaceMovesLeft", kWholeScreen, "\x1B[5;10H", "\b", 9, 5},
        CursorCase{"PositionRowThenColumn", kWholeScreen, "", "\x1B[5;10H", 10, 5},
        CursorCase{"PositionWithF", kWholeScreen, "", "\x1B[5;10f", 10, 5},
        CursorCase{"PositionClampsTheColumn", kWholeScreen, "", "\x1B[10;90H", 80, 10},
        CursorCase{"PositionZeroIsOne", kWholeScreen, "\x1B[5;10H", "\x1B[0;0H", 1, 1},
        CursorCase{"PositionWithoutParametersHomes", kWholeScreen, "\x1B[5;10H", "\x1B[H", 1, 1},
        CursorCase{"PositionRowOnly", kWholeScreen, "\x1B[5;10H", "\x1B[7H", 1, 7},
        CursorCase{"PositionOnTheStatusRowIsIgnored", kDoorArea, "\x1B[3;4H", "\x1B[30;5H", 4, 3},
        CursorCase{"PositionOnTheLastRowOfTheScreen", kWholeScreen, "\x1B[3;4H", "\x1B[30;5H", 5, 25},
        CursorCase{"RightClampsAtEighty", kWholeScreen, "\x1B[1;78H", "\x1B[5C", 80, 1},
        CursorCase{"RightZeroIsOne", kWholeScreen, "\x1B[1;10H", "\x1B[0C", 11, 1},
        CursorCase{"LeftClampsAtOne", kWholeScreen, "\x1B[1;2H", "\x1B[3D", 1, 1},
        CursorCase{"LeftWithoutParameter", kWholeScreen, "\x1B[1;10H", "\x1B[D", 9, 1},
        CursorCase{"UpClampsAtOne", kWholeScreen, "\x1B[2;10H", "\x1B[5A", 10, 1},
        CursorCase{"UpCounts", kWholeScreen, "\x1B[10;10H", "\x1B[3A", 10, 7},
        CursorCase{"DownClampsAtTwentyFive", kWholeScreen, "\x1B[10;10H", "\x1B[99B", 10, 25},
        CursorCase{"DownOntoTheStatusRowIsIgnored", kDoorArea, "\x1B[10;10H", "\x1B[99B", 10, 10},
        CursorCase{"RestoreBeforeAnySaveStays", kWholeScreen, "\x1B[5;10H", "\x1B[u", 10, 5},
        CursorCase{"RestoreReturnsToTheSave", kWholeScreen, "\x1B[5;10H\x1B[s", "\x1B[20;1Hab\x1B[u", 10, 5},
        CursorCase{"HugeParametersClamp", kWholeScreen, "", "\x1B[99999;99999H", 80, 25},
        // In 32 bits 4294967301 wraps to 5; saturated it stays far past the edge.
        CursorCase{"OverflowingParameterSaturates", kWholeScreen, "\x1B[1;10H", "\x1B[4294967301C", 80, 1},
        CursorCase{"TenThousandDigits", kWholeScreen, "\x1B[1;10H", "\x1B[" + std::string(10'000, '7') + "C", 80, 1}),
    CaseName{});

// The sequence cut in the middle goes on with the next bytes.
TEST_F(AnsiTest, SequenceContinuesAcrossFeeds) {
    // The three pieces make ESC [12;34H, cut inside both numbers. If a number began afresh with
    // each feed, the cursor would end at column 4, row 2.
    feed("\x1B[1");
    feed("2;3");
    feed("4H");
    EXPECT_EQ(console.cursor_column(), 34);
    EXPECT_EQ(console.cursor_row(), 12);
}

// Bytes fed from home; the text row 1 shows afterwards.
struct TextCase {
    const char* name;
    // A string rather than a C string, so that a case can hold a NUL byte by giving its length.
    std::string bytes;
    // Without the blanks that fill the rest of the row; the test adds them, so it must be no
    // longer than the screen is wide.
    std::string row;
};

class AnsiTextTest : public AnsiTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(AnsiTextTest, DrawsRowOne) {
    const TextCase& c = GetParam();
    feed(c.bytes);
    // Comparing the full row also catches stray glyphs drawn after the expected text.
    EXPECT_EQ(console.row_text(1), c.row + std::string(kScreenColumns - c.row.size(), ' '));
}

// A byte that breaks a sequence is swallowed with it, and what follows is text: after ESC [? the
// rest, 7h, is drawn. The same holds for a second ESC, which starts no new sequence, so its [1m
// appears as glyphs. The literal before Db is split because D and b are hex digits and would
// otherwise become part of the \x1B escape.
INSTANTIATE_TEST_SUITE_P(
    Text, AnsiTextTest,
    ::testing::Values(TextCase{"PlainText", "hello", "hello"}, TextCase{"AbandonedAtTheQuestionMark", "\x1B[?7h", "7h"},
                      TextCase{"EscapeThenOtherByteDrawsNeither",
                               "a\x1B"
                               "Db",
                               "ab"},
                      TextCase{"EscapeThenEscapeDropsBoth", "\x1B\x1B[1m", "[1m"},
                      TextCase{"UnknownCommandDropped", "a\x1B[31xb", "ab"},
                      TextCase{"LowerCaseIsNotACommand", "a\x1B[2cb", "ab"},
                      TextCase{"EscapeInsideASequenceAbandonsIt", "a\x1B[3\x1B[1mb", "a[1mb"},
                      TextCase{"NulIsAGlyph", std::string("a\0b", 3), std::string("a\0b", 3)},
                      TextCase{"EndOfFileMarkIsAGlyph", "a\x1A", "a\x1A"}, TextCase{"BellDrawsNothing", "a\ab", "ab"},
                      TextCase{"BackspaceOverwrites", "ab\bc", "ac"},
                      TextCase{"CursorRightSkipsCells", "a\x1B[2Cb", "a  b"},
                      TextCase{"ClearToEndOfLine", "abcdef\x1B[1;3H\x1B[K", "ab"},
                      TextCase{"ClearToEndOfLineIgnoresItsParameter", "abcdef\x1B[1;3H\x1B[1K", "ab"},
                      TextCase{"LongParameterListThenText", "\x1B[" + std::string(10'000, ';') + "mok", "ok"}),
    CaseName{});

// The frame counts bells, so one BEL byte must raise the count to exactly one.
TEST_F(AnsiTest, BellRingsTheConsole) {
    feed("\a");
    EXPECT_EQ(console.frame().bells, 1u);
}

// Every way to clear: the whole window blank, the cursor home, the status row kept.
class AnsiClearTest : public AnsiTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AnsiClearTest, ClearsTheWindowAndHomes) {
    // The status text is written while the window still covers the whole screen, since row 25 is
    // out of reach once the window ends at 24.
    console.move_cursor(1, 25);
    console.write_text("status");
    use_rows(kDoorArea);
    // Leaves text on two rows and the cursor away from home, so that neither the blank rows nor
    // the home position could pass without a clear.
    feed("\x1B[5;5Hsome text\n\rmore");
    feed(GetParam());
    for (int row = 1; row <= kDoorArea; ++row) EXPECT_EQ(console.row_text(row), std::string(80, ' ')) << row;
    EXPECT_EQ(console.row_text(25).substr(0, 6), "status");
    EXPECT_EQ(console.cursor_column(), 1);
    EXPECT_EQ(console.cursor_row(), 1);
}

// The parameter makes no difference here: 0, 1, 2 or none each clear the whole window, as does a
// form feed, even where the ANSI standard erases only part of the screen.
INSTANTIATE_TEST_SUITE_P(Clears, AnsiClearTest, ::testing::Values("\x1B[2J", "\x1B[J", "\x1B[1J", "\x1B[0J", "\f"));

// ColorState before, bytes fed, ColorState after and the colours of the next cell drawn.
struct ColorCase {
    const char* name;
    // Put straight into ColorState without telling the console, which takes up these colours only
    // when a colour sequence completes.
    ColorState before;
    std::string bytes;
    ColorState after;
    // The console's foreground is the state's foreground plus its intensity: 6 with 8 is drawn as
    // 14.
    int cell_foreground, cell_background;
};

class AnsiColorTest : public AnsiTest, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(AnsiColorTest, SetsTheStateAndTheConsole) {
    const ColorCase& c = GetParam();
    colors = c.before;
    feed(c.bytes);
    // Draws one cell, because the colours in use show only in what is written next.
    feed("x");
    EXPECT_EQ(colors.foreground, c.after.foreground);
    EXPECT_EQ(colors.intensity, c.after.intensity);
    EXPECT_EQ(colors.background, c.after.background);
    // Drawing x moved the cursor one column on, so its cell is the one to the left.
    const Cell& cell = console.frame().at(console.frame().cursor_column - 1, console.frame().cursor_row);
    EXPECT_EQ(cell.glyph, 'x');
    EXPECT_EQ(cell.foreground, c.cell_foreground);
    EXPECT_EQ(cell.background, c.cell_background);
}

// {foreground, background, intensity}
constexpr ColorState kBrightOnBlue{0, 1, 8};
// All zeros, while the console itself starts out drawing with foreground 7. A cell of 7 on 0 from
// this start, with the state still zero, therefore shows that no colour sequence was applied.
constexpr ColorState kStart{};

// Parameters act from left to right, and 0 resets to 7 on black without intensity. An empty
// parameter before a separator counts as 0, but nothing is added after the last one: on bright
// blue, ESC [;31m gives {4, 0, 0}, while ESC [31;m keeps background and intensity and gives {4, 1,
// 8}. An abandoned sequence applies none of its parameters, even those already read in full.
INSTANTIATE_TEST_SUITE_P(
    Colors, AnsiColorTest,
    ::testing::Values(
        ColorCase{"SetColorSevenOnBlack", kStart, "\x1B[0;37m\x1B[40m", {7, 0, 0}, 7, 0},
        ColorCase{"SetColorYellowOnBlack", kStart, "\x1B[1;33m\x1B[40m", {6, 0, 8}, 14, 0},
        // set_color(14, 1) stores its raw codes, then sends no background sequence.
        ColorCase{"SetColorYellowOnRawBlue", {14, 1, 0}, "\x1B[1;33m", {6, 1, 8}, 14, 1},
        // set_color(7, 1): the reset at the head of the sequence makes the background black.
        ColorCase{"SetColorGreyOnRawBlue", {7, 1, 0}, "\x1B[0;37m", {7, 0, 0}, 7, 0},
        ColorCase{"NoParameterResets", kBrightOnBlue, "\x1B[m", {7, 0, 0}, 7, 0},
        ColorCase{"BlinkChangesNothing", kStart, "\x1B[1;5;31m", {4, 0, 8}, 12, 0},
        ColorCase{"LeadingEmptyParameterResetsFirst", kBrightOnBlue, "\x1B[;31m", {4, 0, 0}, 4, 0},
        ColorCase{"TrailingSeparatorAddsNothing", kBrightOnBlue, "\x1B[31;m", {4, 1, 8}, 12, 1},
        ColorCase{"LoneSeparatorIsOneReset", kBrightOnBlue, "\x1B[;m", {7, 0, 0}, 7, 0},
        // Nothing changes, but the console still takes the colours the state holds.
        ColorCase{"ReverseChangesNothing", {2, 3, 8}, "\x1B[7m", {2, 3, 8}, 10, 3},
        ColorCase{"UnknownValueChangesNothing", {2, 3, 0}, "\x1B[38m", {2, 3, 0}, 2, 3},
        ColorCase{"ResetThenBrightBackground", kStart, "\x1B[0;1;47m", {7, 7, 8}, 15, 7},
        ColorCase{"LaterParameterWins", kStart, "\x1B[31;32;41;40m", {2, 0, 0}, 2, 0},
        ColorCase{"HugeValueChangesNothing", {2, 3, 0}, "\x1B[99999m", {2, 3, 0}, 2, 3},
        // In 16 bits 65567 wraps to 31 (red); saturated it is no colour at all.
        ColorCase{"OverflowingValueIsNotRed", {2, 3, 0}, "\x1B[65567m", {2, 3, 0}, 2, 3},
        ColorCase{"HugeValueAmongOthers", kStart, "\x1B[1;99999;31m", {4, 0, 8}, 12, 0},
        ColorCase{"TenThousandCharacters", kStart, "\x1B[" + std::string(9'990, ';') + "1;34;45m", {1, 5, 8}, 9, 5},
        ColorCase{"AbandonedSequenceChangesNothing", kStart, "\x1B[1;31?m", {0, 0, 0}, 7, 0},
        ColorCase{"EscapeInsideASequenceAppliesNothing", kStart, "\x1B[1;3\x1B[4m", {0, 0, 0}, 7, 0}),
    CaseName{});

// ANSI keeps red in the lowest bit and blue in the third, and the PC codes have them the other way
// round. So 1 becomes 4 and 3 becomes 6, while 0, 2, 5 and 7 stay as they are.
TEST_F(AnsiTest, MapsAnsiColoursToPcColours) {
    // black, red, green, yellow, blue, magenta, cyan, white as PC colours
    constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int i = 0; i < 8; ++i) {
        // Sets foreground and background in one sequence: for i = 3 it is ESC [33;43m, and both
        // must become 6.
        feed("\x1B[3" + std::to_string(i) + ";4" + std::to_string(i) + "m");
        EXPECT_EQ(colors.foreground, kPc[i]) << i;
        EXPECT_EQ(colors.background, kPc[i]) << i;
    }
}

TEST_F(AnsiTest, ClearsInTheCurrentColours) {
    // Yellow with intensity is 6 + 8 = 14 and blue is 1, so cleared cells take the colours in
    // force and not a fixed grey on black.
    feed("\x1B[1;33;44m\x1B[2J");
    EXPECT_EQ(console.frame().at(40, 12), (Cell{' ', 14, 1}));
    // The leading 0 drops the intensity left by the first sequence; without it the green would be
    // 10 instead of 2. Clearing starts at the cursor's own cell, so column 70 changes and 69 keeps
    // the earlier colours.
    feed("\x1B[0;32;41m\x1B[5;70H\x1B[K");
    EXPECT_EQ(console.frame().at(69, 5), (Cell{' ', 14, 1}));
    EXPECT_EQ(console.frame().at(70, 5), (Cell{' ', 2, 4}));
    EXPECT_EQ(console.frame().at(80, 5), (Cell{' ', 2, 4}));
}

// X must stay in the last column and Y go to the start of the next row, not overwrite X.
TEST_F(AnsiTest, WrapsAtColumnEighty) {
    feed("\x1B[1;80HXY");
    EXPECT_EQ(console.frame().at(80, 1).glyph, 'X');
    EXPECT_EQ(console.frame().at(1, 2).glyph, 'Y');
}

// Lines sent in the door area scroll inside it; the status row stays as it was.
TEST_F(AnsiTest, ScrollingInTheDoorAreaKeepsTheStatusRow) {
    console.move_cursor(1, 25);
    console.write_text("status");
    use_rows(kDoorArea);
    for (int i = 1; i <= 30; ++i) feed("line " + std::to_string(i) + "\n");
    EXPECT_EQ(console.row_text(1).substr(0, 8), "line 8  ");
    EXPECT_EQ(console.row_text(22).substr(0, 8), "line 29 ");
    EXPECT_EQ(console.row_text(23).substr(0, 8), "line 30 ");
    EXPECT_EQ(console.row_text(24), std::string(80, ' '));
    EXPECT_EQ(console.row_text(25).substr(0, 8), "status  ");
    EXPECT_EQ(console.cursor_row(), 24);
}

TEST_F(AnsiTest, PositionsCountFromTheWindow) {
    // The frame reports the cursor in screen positions, the console in window positions. Row 2,
    // column 3 of this window is screen column 11 + 3 - 1 = 13 and row 6 + 2 - 1 = 7.
    console.set_window(11, 6, 30, 10);
    feed("\x1B[2;3H");
    EXPECT_EQ(console.frame().cursor_column, 13);
    EXPECT_EQ(console.frame().cursor_row, 7);
    feed("\x1B[1;99H\t");  // column 80 is outside this window; the tab then counts from column 3
    EXPECT_EQ(console.cursor_column(), 8);
    // Still row 2, since the refused move must not apply its row either.
    EXPECT_EQ(console.cursor_row(), 2);
}

}  // namespace
}  // namespace plebix

namespace plebix {
namespace {

// The span road (runs of glyphs written at once, a scrolled window kept as a ring of
// rows) must draw exactly what feeding byte by byte draws, whatever the bytes: long lines
// that wrap, scrolling past the bottom many times, controls and sequences between the
// runs, and windows narrower than the screen.
struct SpanCase {
    const char* name;
    // Screen positions counted from 1, with both edges inside the window.
    int left, top, right, bottom;
};

class AnsiSpanTest : public ::testing::TestWithParam<SpanCase> {};

// Builds a repeatable stream from the seed, at least size bytes long: about one piece in three is
// a control or sequence, the rest are runs of up to 199 equal letters. The last piece is not cut,
// so the result may be longer than asked.
std::string mixed_stream(unsigned seed, std::size_t size) {
    // The bare ESC [ and ESC are left unfinished on purpose: whatever piece comes next is then
    // read as part of the sequence, which puts letters and controls in places where they are not
    // plain text.
    static constexpr std::string_view kPieces[] = {
        "\n",      "\r",         "\b",      "\a",     "\t",     "\f",    "\x1b[2J", "\x1b[K",           "\x1b[1;33;44m",
        "\x1b[0m", "\x1b[5;70H", "\x1b[3A", "\x1b[s", "\x1b[u", "\x1b[", "\x1b",    "\x01\x1f\x7f\xff", "\n\r",
    };
    std::string bytes;
    unsigned state = seed;
    // Steps the state, then returns it without its low 8 bits, because the low bits of such a
    // generator repeat after very few steps. Unsigned arithmetic wraps, so the overflow is well
    // defined.
    const auto next = [&state] { return state = state * 1103515245u + 12345u, state >> 8; };
    while (bytes.size() < size) {
        if (next() % 3 == 0) {
            bytes += kPieces[next() % std::size(kPieces)];
        } else {
            bytes.append(next() % 200, static_cast<char>('A' + next() % 26));
        }
    }
    return bytes;
}

TEST_P(AnsiSpanTest, DrawsWhatFeedingByteByByteDraws) {
    const SpanCase& c = GetParam();
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const std::string bytes = mixed_stream(seed, 6000);
        // New consoles and interpreters for each seed, so a failing seed does not depend on the
        // ones before it.
        Console by_byte;
        Console by_span;
        ColorState byte_colors;
        ColorState span_colors;
        AnsiInterpreter byte_road(by_byte, byte_colors);
        AnsiInterpreter span_road(by_span, span_colors);
        by_byte.set_window(c.left, c.top, c.right, c.bottom);
        by_span.set_window(c.left, c.top, c.right, c.bottom);
        for (const char byte : bytes) byte_road.ansi_feed(static_cast<std::uint8_t>(byte));
        // In uneven pieces, so that runs and sequences are split between calls too.
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        // The piece sizes run 1, 8, 57, 400, 807, 665 and so on, between 1 and 997, and the last
        // is cut to what remains. The frame is read after only some pieces, so the stored rows
        // also have to last over several calls without being put in order.
        for (std::size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 7 % 997 + 1) {
            span_road.ansi_feed(std::span(data + at, std::min(piece, bytes.size() - at)));
            // Reading the picture midway puts a scrolled ring back in order; it must not
            // change what comes after.
            if (at % 5 == 0) static_cast<void>(by_span.frame());
        }
        // ASSERT ends the test at the first seed that differs, which the message names.
        ASSERT_EQ(by_span.frame(), by_byte.frame()) << "seed " << seed;
        ASSERT_EQ(by_span.cursor_column(), by_byte.cursor_column()) << "seed " << seed;
        ASSERT_EQ(by_span.cursor_row(), by_byte.cursor_row()) << "seed " << seed;
        // The window can change while its rows are stored as a ring.
        by_byte.set_window(1, 1, kScreenColumns, kScreenRows);
        // Only the window changes: both interpreters carry on with the colours, saved position and
        // any unfinished sequence from the first stream.
        by_span.set_window(1, 1, kScreenColumns, kScreenRows);
        for (const char byte : bytes.substr(0, 3000)) byte_road.ansi_feed(static_cast<std::uint8_t>(byte));
        // One span this time, not pieces. Taking 3000 bytes is within bounds because mixed_stream
        // returned at least 6000.
        span_road.ansi_feed(std::span(data, 3000));
        ASSERT_EQ(by_span.frame(), by_byte.frame()) << "seed " << seed << " after the window changed";
    }
}

// The narrow window is 31 columns wide, so a run of 199 letters wraps several times, and the
// stream's move to column 70 falls outside it. With a single row, every line feed happens on the
// bottom row.
INSTANTIATE_TEST_SUITE_P(Windows, AnsiSpanTest,
                         ::testing::Values(SpanCase{"WholeScreen", 1, 1, kScreenColumns, kScreenRows},
                                           SpanCase{"DoorArea", 1, 1, kScreenColumns, 24},
                                           SpanCase{"ChatHalf", 1, 13, kScreenColumns, 23},
                                           SpanCase{"Narrow", 10, 5, 40, 15},
                                           SpanCase{"OneRow", 1, 7, kScreenColumns, 7}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace plebix
