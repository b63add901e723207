// The tests' terminal (libvterm behind ScreenReader) shows what the terminals most callers
// and sysops use today show: the erase does not home, CP437 reads as a BBS terminal reads
// it, and bytes may come in any pieces.

#include "e2e/screen_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plebix {
namespace {

struct TextCase {
    // Doubles as the generated test's name, so googletest needs it unique in the suite and made of
    // letters and digits alone.
    const char* name;
    std::string bytes;
    // An empty list leaves the text unchecked and tests only the cursor, as
    // PositionOutsideIsClamped does.
    std::vector<std::string> rows;  // the first rows of the screen, trailing blanks dropped
    int cursor_column;
    int cursor_row;
};

// googletest finds this by argument-dependent lookup and prints the name in its messages instead
// of a dump of the struct's bytes.
void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class ScreenReaderText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ScreenReaderText, ShowsTheRowsAndCursorATerminalWould) {
    const TextCase& c = GetParam();
    ScreenReader screen;
    screen.feed(c.bytes);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        EXPECT_EQ(screen.row_text(row), c.rows[i]) << "row " << row << "\n" << screen.dump();
    }
    EXPECT_EQ(screen.cursor_column(), c.cursor_column);
    EXPECT_EQ(screen.cursor_row(), c.cursor_row);
}

// Must be exactly as wide as the default screen: with 79 characters, the "y" of the wrap cases
// would still fit on row 1.
const std::string k80x(80, 'x');

// CursorMoves, traced: from row 5, column 5, up 2 and right 3 gives row 3, column 8; down 1 puts X
// at row 4, column 8, and the cursor at 9; left 4 puts Y at column 5 and leaves the cursor at 6.
// Literals such as "a\xff" "b" are split because a hex escape takes in every hex digit after it,
// so "\xffb" would be one escape.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ScreenReaderText,
    ::testing::Values(TextCase{"CrLf", "ab\r\ncd", {"ab", "cd"}, 3, 2},
                      TextCase{"LineFeedKeepsTheColumn", "ab\ncd", {"ab", "  cd"}, 5, 2},
                      TextCase{"PositionWithParameters", "\x1b[3;5HX", {"", "", "    X"}, 6, 3},
                      TextCase{"PositionWithoutParametersIsHome", "abc\x1b[HZ", {"Zbc"}, 2, 1},
                      TextCase{"PositionOutsideIsClamped", "\x1b[99;99HQ", {}, 80, 25},
                      TextCase{"EraseDisplayFromCursor", "line1\r\nline2\x1b[1;3H\x1b[J", {"li", ""}, 3, 1},
                      TextCase{"EraseWholeDisplayKeepsCursor", "line1\r\nline2\x1b[2J", {"", ""}, 6, 2},
                      TextCase{"EraseLineFromCursor", "abcdef\x1b[1;3H\x1b[K", {"ab"}, 3, 1},
                      TextCase{"EraseWholeLine", "abcdef\x1b[2K", {""}, 7, 1},
                      TextCase{"BackspaceOverwrites", "ab\bX", {"aX"}, 3, 1},
                      TextCase{"BackspaceStopsAtTheLeftEdge", "\b\bA", {"A"}, 2, 1},
                      TextCase{"TabToTheNextStop", "a\tb", {"a       b"}, 10, 1},
                      TextCase{"CursorMoves", "\x1b[5;5H\x1b[2A\x1b[3C\x1b[BX\x1b[4DY", {"", "", "", "    Y  X"}, 6, 4},
                      TextCase{"Utf8BoxDrawing", "\xe2\x95\x94\xe2\x95\x90\xe2\x94\x80", {"╔═─"}, 4, 1},
                      TextCase{"InvalidUtf8IsReplaced",
                               "a\xff"
                               "b",
                               {"a\xef\xbf\xbd"
                                "b"},
                               4,
                               1},
                      TextCase{"TruncatedUtf8IsReplaced",
                               "\xe2\x94"
                               "A",
                               {"\xef\xbf\xbd"
                                "A"},
                               3,
                               1},
                      TextCase{"FullRowWrapsOnlyWhenMoreTextComes", k80x + "y", {k80x, "y"}, 2, 2},
                      TextCase{"FullRowThenCrLfLeavesNoBlankRow", k80x + "\r\ny", {k80x, "y"}, 2, 2},
                      TextCase{"BellDrawsNothing", "a\a\ab", {"ab"}, 3, 1},
                      TextCase{"SgrIsNotText", "\x1b[0;1;32;40mgreen\x1b[0m", {"green"}, 6, 1},
                      TextCase{"PrivateModesAreNotText", "\x1b[?25l\x1b[?25hok", {"ok"}, 3, 1},
                      TextCase{"TitleStringIsNotText", "\x1b]0;window title\aok\x1b]2;t\x1b\\!", {"ok!"}, 4, 1},
                      TextCase{"UnknownSequenceIsSkippedWhole",
                               "\x1b[5iA\x1b"
                               "ZB",
                               {"AB"},
                               3,
                               1}),
    [](const ::testing::TestParamInfo<TextCase>& param_info) { return std::string(param_info.param.name); });

TEST(ScreenReader, EraseKeepsTheCursorWhereItWas) {
    ScreenReader screen;
    screen.feed("\x1b[12;30Hmark\x1b[2J");
    // 0 can only mean "not found", since rows count from 1.
    EXPECT_EQ(screen.find_row("mark"), 0);
    EXPECT_EQ(screen.cursor_row(), 12);
    // Four glyphs from column 30 leave the cursor at 34, and the erase must not move it.
    EXPECT_EQ(screen.cursor_column(), 34);
    screen.feed("\x1b[H");
    EXPECT_EQ(screen.cursor_row(), 1);
    EXPECT_EQ(screen.cursor_column(), 1);
}

TEST(ScreenReader, PiecesSplitInsideSequencesAndCharactersJoinUp) {
    ScreenReader screen;
    // Joined, the pieces are a move to row 1, column 5, the three bytes of one box glyph, and SGR
    // 32 before a G. The cuts fall after the escape byte, between parameters, between the bytes of
    // a character and inside a number.
    for (const char* piece : {"\x1b", "[1", ";5", "H", "\xe2", "\x94", "\x80", "\x1b[3", "2mG"}) {
        screen.feed(piece);
    }
    EXPECT_EQ(screen.cell(5, 1).text, "─");
    EXPECT_EQ(screen.cell(6, 1).text, "G");
    EXPECT_EQ(screen.cell(6, 1).foreground, kAnsiGreen);
}

// Wherever a feed ends, even inside a character that follows other text, the row shows
// what the bytes in one piece would.
TEST(ScreenReader, ACharacterCutByTheEndOfAFeedIsStillOneCharacter) {
    // The literal is split before "cd" because c and d are hex digits and would join the escape
    // \xa1.
    const std::string bytes =
        "ab\xe2\x95\x91\xf0\x9f\x82\xa1"
        "cd\xc3\xa9";  // "ab║🂡cdé"
    // Both pieces are non-empty at every cut. Of the 13 bytes, cuts after 3 and 4 fall inside the
    // box glyph, 6 to 8 inside the four-byte card and 12 inside the é; the others fall between
    // characters.
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        ScreenReader screen;
        screen.feed(bytes.substr(0, cut));
        screen.feed(bytes.substr(cut));
        EXPECT_EQ(screen.row_text(1), "ab║🂡cdé") << "cut after byte " << cut;
        // Seven characters of one cell each put the cursor at 8; a replacement character left by a
        // bad join would move it.
        EXPECT_EQ(screen.cursor_column(), 8) << "cut after byte " << cut;
    }
}

// A caller's terminal shows one glyph per byte: the bytes that would start UTF-8 sequences
// are glyphs of their own, and the control bytes still control.
TEST(ScreenReader, ReadAsCp437EveryHighByteIsOneGlyph) {
    ScreenReader screen(80, 25, ScreenEncoding::cp437);
    // The line feed keeps the column and the carriage return then goes to column 1, so the second
    // row starts at the left edge. The last three bytes are the UTF-8 form of ╔, but here they
    // must come out as three separate glyphs.
    screen.feed("\xC9\xCD\xBB\n\r\xB0\xB1\xB2\xDB \x80\xE1\xFF|\xE2\x95\x94");
    EXPECT_EQ(screen.row_text(1), "╔═╗");
    // Byte 0xFF is CP437's no-break space and is expected as U+00A0, not as an ordinary blank. The
    // row is 12 glyphs long, which puts the cursor at 13.
    EXPECT_EQ(screen.row_text(2), "░▒▓█ Çß\u00A0|Γòö");
    EXPECT_EQ(screen.cursor_column(), 13);
}

TEST(ScreenReader, KeepsTheColoursOfEachCell) {
    ScreenReader screen;
    // Each letter is one cell, so columns 1 to 5 hold G, B, W, N and R, each with the attributes
    // in force when it was written. The 92 changes only the foreground, so B keeps the black
    // background set before G.
    screen.feed("\x1b[32;40mG\x1b[92mB\x1b[1;37;44mW\x1b[0mN\x1b[38;5;9mR");
    EXPECT_EQ(screen.cell(1, 1).foreground, kAnsiGreen);
    EXPECT_EQ(screen.cell(1, 1).background, kAnsiBlack);
    EXPECT_EQ(screen.cell(2, 1).foreground, kAnsiBrightGreen);
    EXPECT_EQ(screen.cell(2, 1).background, kAnsiBlack);
    // Bold with SGR 37 stays at index 7: bold is reported by its own flag and does not turn the
    // colour into its bright form, 15.
    EXPECT_EQ(screen.cell(3, 1).foreground, 7);
    EXPECT_EQ(screen.cell(3, 1).background, 4);
    EXPECT_TRUE(screen.cell(3, 1).bold);
    EXPECT_EQ(screen.cell(4, 1).foreground, kDefaultColor);
    EXPECT_EQ(screen.cell(4, 1).background, kDefaultColor);
    EXPECT_FALSE(screen.cell(4, 1).bold);
    // SGR 38;5;9 names the palette index directly, so it reads the same as bright red set by SGR
    // 91.
    EXPECT_EQ(screen.cell(5, 1).foreground, 9);
}

TEST(ScreenReader, ReadAsCp437KeepsTheColoursAndBoldOfEachGlyph) {
    ScreenReader screen(80, 25, ScreenEncoding::cp437);
    // Bold and yellow come in one sequence and the blue background in another, so they must add up
    // on the first glyph. The 0 before the 32 resets all three before b is drawn.
    screen.feed(
        "\x1b[1;33m\x1b[44m\xC4\xB2"
        "a\x1b[0;32mb");
    EXPECT_EQ(screen.row_text(1), "─▓ab");
    const ScreenCell first = screen.cell(1, 1);
    EXPECT_EQ(first.foreground, 3);
    EXPECT_TRUE(first.bold);
    EXPECT_EQ(first.background, 4);
    const ScreenCell last = screen.cell(4, 1);
    EXPECT_EQ(last.foreground, kAnsiGreen);
    EXPECT_FALSE(last.bold);
    EXPECT_EQ(last.background, kDefaultColor);
}

TEST(ScreenReader, ErasedCellsTakeTheCurrentBackground) {
    ScreenReader screen;
    screen.feed("abc\x1b[44m\x1b[2J");
    EXPECT_EQ(screen.cell(1, 1).text, " ");
    // The far corner was never written to, so its blue can come only from the erase.
    EXPECT_EQ(screen.cell(80, 25).background, 4);
}

TEST(ScreenReader, LineFeedOnTheBottomRowScrolls) {
    // Three rows are few enough that the third line feed comes on the bottom row and pushes "1"
    // off the top.
    ScreenReader screen(10, 3);
    screen.feed("1\r\n2\r\n3\r\n4");
    EXPECT_EQ(screen.row_text(1), "2");
    EXPECT_EQ(screen.row_text(2), "3");
    EXPECT_EQ(screen.row_text(3), "4");
}

TEST(ScreenReader, LeavingTheAlternateScreenBringsBackTheMainOne) {
    ScreenReader screen;
    screen.feed("main\x1b[?1049h");
    EXPECT_TRUE(screen.alternate_screen_active());
    // Homes first, so that the text's place does not depend on where the switch left the cursor.
    screen.feed("\x1b[Halternate");
    EXPECT_EQ(screen.row_text(1), "alternate");
    screen.feed("\x1b[?1049l");
    EXPECT_FALSE(screen.alternate_screen_active());
    EXPECT_EQ(screen.row_text(1), "main");
    // Column 5 is just after "main": the cursor comes back with the main screen, although
    // "alternate" had moved it to column 10.
    EXPECT_EQ(screen.cursor_column(), 5);
}

TEST(ScreenReader, CountsBells) {
    ScreenReader screen;
    screen.feed("a\a\a");
    screen.feed("\a");
    EXPECT_EQ(screen.bells(), 3u);
}

// The readers of the tests' connections are moved into place; what the terminal reports
// must still reach the moved reader.
TEST(ScreenReader, AMovedReaderGoesOnWhereItStood) {
    // The size differs from the default 80 by 25, so the check on columns() shows that the size
    // moves along with the contents.
    ScreenReader first(20, 5);
    first.feed("abc\a\x1b[?1049h");
    ScreenReader moved(std::move(first));
    // Stops after two of the three bytes of ║, so the move assignment below must carry the
    // unfinished character over as well.
    moved.feed("\a\x1b[?1049l\xe2\x95");
    ScreenReader assigned;
    assigned = std::move(moved);
    assigned.feed("\x91");
    EXPECT_EQ(assigned.columns(), 20);
    // One bell rang before the first move and one after it, so the count must both survive a move
    // and go on rising.
    EXPECT_EQ(assigned.bells(), 2u);
    EXPECT_FALSE(assigned.alternate_screen_active());
    EXPECT_EQ(assigned.row_text(1), "abc║");
}

// A wide character takes two cells, the second empty, so that columns stay cells.
TEST(ScreenReader, AWideCharacterTakesTwoCells) {
    ScreenReader screen;
    screen.feed(
        "a\xe6\x97\xa5"
        "b");  // "a日b"
    EXPECT_EQ(screen.cell(2, 1).text, "日");
    // Empty rather than " ", which is how the right half of a wide character differs from a blank
    // cell; row_text() therefore shows no gap before the b.
    EXPECT_EQ(screen.cell(3, 1).text, "");
    EXPECT_EQ(screen.row_text(1), "a日b");
    EXPECT_EQ(screen.find_column(1, "b"), 4);
    EXPECT_EQ(screen.cursor_column(), 5);
}

TEST(ScreenReader, FindsTextByRowAndCellColumn) {
    ScreenReader screen;
    screen.feed("\x1b[4;3H\xe2\x95\x91 Menu Command : ");
    EXPECT_EQ(screen.find_row("Menu Command :"), 4);
    EXPECT_EQ(screen.find_column(4, "Menu"), 5);  // the box glyph is three bytes but one cell
    EXPECT_EQ(screen.find_row("absent"), 0);
    EXPECT_EQ(screen.find_column(4, "absent"), 0);
}

}  // namespace
}  // namespace plebix
