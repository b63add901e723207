/*
 * Checks Console's cursor rules, windows, colours, scrolling and clearing through its public calls
 * and the frame it fills. Positions passed to move_cursor and read from cursor_column and
 * cursor_row count from 1 at the window's top-left corner, while frame() and row_text use screen
 * coordinates. The scroll and clear tests first fill the screen with a known pattern, then narrow
 * the window and set colours, and compare cells with what the pattern predicts. That order
 * matters: fill_screen switches to the whole screen, and an accepted set_window homes the cursor.
 */
#include "term/console.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/case_name.hpp"

namespace plebix {
namespace {

// All four edges are inclusive screen coordinates. The defaults cover the whole screen, which is
// why a case table can write {} for that window.
struct Window {
    int left = 1, top = 1, right = kScreenColumns, bottom = kScreenRows;
};

constexpr Window kDoorArea{1, 1, 80, 24};
constexpr Window kBox{11, 6, 30, 10};  // 20 columns by 5 rows, away from every edge

// Cells of the screen in a pattern of glyphs, so a cell that moves or is blanked by
// mistake shows. The bottom-right cell stays blank: writing there scrolls the screen.
void fill_screen(Console& console) {
    // Widening the window also homes the cursor, so the pattern starts at column 1, row 1 whatever
    // state the console was in.
    console.set_window(1, 1, kScreenColumns, kScreenRows);
    // With 80 columns and 25 rows this writes 1999 characters. The glyphs run from '!' (33) to 'z'
    // (122), so none is a control byte that would move the cursor instead of filling a cell.
    for (int i = 0; i < kScreenColumns * kScreenRows - 1; ++i) {
        console.write_char(static_cast<std::uint8_t>('!' + i % 90));
    }
}

// Recomputes the glyph fill_screen put in a cell from its screen position. Column 1, row 2 has
// index 80, giving 33 + 80 = 113, 'q'. Rows lie 80 apart and the pattern repeats after 90, so a
// cell shifted by one row or one column shows a different glyph.
std::uint8_t glyph_filled_at(int column, int row) {
    if (column == kScreenColumns && row == kScreenRows) return ' ';
    return static_cast<std::uint8_t>('!' + ((row - 1) * kScreenColumns + column - 1) % 90);
}

bool inside(const Window& w, int column, int row) {
    return column >= w.left && column <= w.right && row >= w.top && row <= w.bottom;
}

TEST(ConsoleTest, StartsBlankLightGreyOnBlackWithTheCursorHome) {
    const Console console;
    // The fields run glyph, foreground, background.
    for (const Cell& cell : console.frame().cells) EXPECT_EQ(cell, (Cell{' ', 7, 0}));
    EXPECT_EQ(console.cursor_column(), 1);
    EXPECT_EQ(console.cursor_row(), 1);
    EXPECT_EQ(console.frame().bells, 0u);
}

// Bytes written from a window-relative start; where the cursor ends, window-relative.
struct CursorCase {
    const char* name;
    Window window;
    int start_column, start_row;
    std::string bytes;
    int column, row;
};

class ConsoleCursorTest : public ::testing::TestWithParam<CursorCase> {};

TEST_P(ConsoleCursorTest, EndsWhereTheWriteRulesPutIt) {
    const CursorCase& c = GetParam();
    Console console;
    console.set_window(c.window.left, c.window.top, c.window.right, c.window.bottom);
    // The start position has to follow set_window, which would otherwise home the cursor and
    // discard it.
    console.move_cursor(c.start_column, c.start_row);
    console.write_text(c.bytes);
    EXPECT_EQ(console.cursor_column(), c.column);
    EXPECT_EQ(console.cursor_row(), c.row);
    // The frame reports the same cursor in screen coordinates. In kBox, window column 1, row 2 is
    // screen column 11 + 1 - 1 = 11, row 6 + 2 - 1 = 7.
    EXPECT_EQ(console.frame().cursor_column, c.window.left + c.column - 1);
    EXPECT_EQ(console.frame().cursor_row, c.window.top + c.row - 1);
}

// A character written in the last column is stored there and the cursor moves on at once: from
// column 80, row 5, it goes to column 1, row 6. On the window's bottom row the row number cannot
// grow, so it stays 24. In kBox the last column is 20, which is screen column 30.
INSTANTIATE_TEST_SUITE_P(WriteRules, ConsoleCursorTest,
                         ::testing::Values(CursorCase{"PrintableMovesRight", {}, 10, 5, "ab", 12, 5},
                                           CursorCase{"LineFeedKeepsTheColumn", {}, 10, 5, "\n", 10, 6},
                                           CursorCase{"CarriageReturnToColumnOne", {}, 10, 5, "\r", 1, 5},
                                           CursorCase{"LineFeedThenReturnStartsALine", {}, 10, 5, "\n\r", 1, 6},
                                           CursorCase{"BackspaceMovesLeft", {}, 10, 5, "\b", 9, 5},
                                           CursorCase{"BackspaceStopsAtTheLeftEdge", {}, 1, 5, "\b\b", 1, 5},
                                           CursorCase{"BellDoesNotMove", {}, 10, 5, "\a", 10, 5},
                                           CursorCase{"WrapsPastTheRightEdge", {}, 80, 5, "x", 1, 6},
                                           CursorCase{"LineFeedOnTheBottomRowStays", kDoorArea, 10, 24, "\n", 10, 24},
                                           CursorCase{"WrapOnTheBottomRowStaysOnIt", kDoorArea, 80, 24, "x", 1, 24},
                                           CursorCase{"BoxWrapsAtItsOwnEdge", kBox, 20, 1, "x", 1, 2},
                                           CursorCase{"BoxBackspaceStopsAtItsEdge", kBox, 1, 1, "\b", 1, 1},
                                           CursorCase{"BoxReturnGoesToItsColumnOne", kBox, 15, 3, "\r", 1, 3}),
                         testing::CaseName{});

// A move aimed outside the window leaves the cursor where it was.
struct MoveCase {
    const char* name;
    Window window;
    int column, row;
    bool taken;
};

class ConsoleMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ConsoleMoveTest, TakesOnlyPositionsInsideTheWindow) {
    const MoveCase& c = GetParam();
    Console console;
    console.set_window(c.window.left, c.window.top, c.window.right, c.window.bottom);
    // A position that fits in each window used here and that no case aims at, so a refused move
    // can be told from a taken one. A refusal keeps both coordinates, even when only one was out
    // of range.
    console.move_cursor(2, 3);
    console.move_cursor(c.column, c.row);
    EXPECT_EQ(console.cursor_column(), c.taken ? c.column : 2);
    EXPECT_EQ(console.cursor_row(), c.taken ? c.row : 3);
}

// The limits are those of the window, not the screen: column 21 in kBox would be screen column 31,
// which exists, yet the move is refused.
INSTANTIATE_TEST_SUITE_P(
    Window, ConsoleMoveTest,
    ::testing::Values(MoveCase{"WholeScreenCorner", {}, 80, 25, true},
                      MoveCase{"DoorAreaLastRow", kDoorArea, 80, 24, true},
                      MoveCase{"DoorAreaStatusRow", kDoorArea, 5, 25, false}, MoveCase{"ColumnZero", {}, 0, 1, false},
                      MoveCase{"RowZero", {}, 1, 0, false}, MoveCase{"ColumnEightyOne", {}, 81, 1, false},
                      MoveCase{"BoxCorner", kBox, 20, 5, true}, MoveCase{"BoxPastItsRightEdge", kBox, 21, 1, false},
                      MoveCase{"BoxPastItsBottom", kBox, 1, 6, false}),
    testing::CaseName{});

TEST(ConsoleTest, StoresEveryOtherByteAsItsGlyphInTheCurrentColours) {
    Console console;
    console.set_text_color(0x1E);  // only the low four bits count: 14
    console.set_background(9);     // only the low three bits count: 1
    // The explicit length is needed because the first byte is zero; without it the string would
    // end there and be empty.
    console.write_text(std::string("\x00\x1A\xDB\x7F", 4));
    const Frame& frame = console.frame();
    EXPECT_EQ(frame.at(1, 1), (Cell{0x00, 14, 1}));
    EXPECT_EQ(frame.at(2, 1), (Cell{0x1A, 14, 1}));
    EXPECT_EQ(frame.at(3, 1), (Cell{0xDB, 14, 1}));
    EXPECT_EQ(frame.at(4, 1), (Cell{0x7F, 14, 1}));
    EXPECT_EQ(frame.at(5, 1), (Cell{}));
}

TEST(ConsoleTest, BellCountsAndDrawsNothing) {
    Console console;
    console.write_text("\a\a");
    EXPECT_EQ(console.frame().bells, 2u);
    EXPECT_EQ(console.frame().at(1, 1), Cell{});
}

TEST(ConsoleTest, WritingTheLastCellScrollsAtOnce) {
    Console console;
    // The 80th x lands in column 80 of row 25, and the wrap that follows scrolls immediately. The
    // full row is therefore found in row 24, above a blank row 25.
    console.move_cursor(1, 25);
    console.write_text(std::string(80, 'x'));
    EXPECT_EQ(console.row_text(24), std::string(80, 'x'));
    EXPECT_EQ(console.row_text(25), std::string(80, ' '));
    EXPECT_EQ(console.cursor_row(), 25);
    EXPECT_EQ(console.cursor_column(), 1);
}

// Scrolling moves the window's cells up one row, blanks its bottom row in the current
// colours and leaves every cell outside the window alone.
class ConsoleScrollTest : public ::testing::TestWithParam<Window> {};

TEST_P(ConsoleScrollTest, MovesOnlyTheWindow) {
    const Window w = GetParam();
    Console console;
    fill_screen(console);
    // Window and colours are set only after the fill, so the cells outside keep colours 7 and 0
    // and a stray blanked cell stands out.
    console.set_window(w.left, w.top, w.right, w.bottom);
    console.set_text_color(14);
    console.set_background(1);
    // The window's bottom row in its own numbering: 10 - 6 + 1 = 5 for kBox. Column 3 fits even
    // the narrowest window, which is 5 columns wide.
    console.move_cursor(3, w.bottom - w.top + 1);
    // 10 is the line feed, which on the bottom row scrolls and leaves the column at 3.
    console.write_char(10);

    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Cell& cell = console.frame().at(column, row);
            if (!inside(w, column, row)) {
                EXPECT_EQ(cell, (Cell{glyph_filled_at(column, row), 7, 0})) << column << "," << row;
            } else if (row == w.bottom) {
                EXPECT_EQ(cell, (Cell{' ', 14, 1})) << column << "," << row;
            } else {
                // Each row now shows the glyphs of the row below it. For the whole screen, column
                // 80 of row 24 receives the blank corner cell, which glyph_filled_at also accounts
                // for.
                EXPECT_EQ(cell.glyph, glyph_filled_at(column, row + 1)) << column << "," << row;
            }
        }
    }
    EXPECT_EQ(console.cursor_column(), 3);
}

// The last window is a single row, so no row moves up and the scroll only blanks it.
INSTANTIATE_TEST_SUITE_P(Windows, ConsoleScrollTest,
                         ::testing::Values(Window{}, kDoorArea, kBox, Window{1, 3, 40, 25}, Window{5, 25, 9, 25}));

class ConsoleClearTest : public ::testing::TestWithParam<Window> {};

TEST_P(ConsoleClearTest, ClearWindowBlanksOnlyTheWindowInTheCurrentColours) {
    const Window w = GetParam();
    Console console;
    fill_screen(console);
    console.set_window(w.left, w.top, w.right, w.bottom);
    console.set_text_color(2);
    console.set_background(4);
    // Moves off the home position so that the check at the end proves clear_window homed the
    // cursor.
    console.move_cursor(2, 2);
    console.clear_window();

    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Cell expected = inside(w, column, row) ? Cell{' ', 2, 4} : Cell{glyph_filled_at(column, row), 7, 0};
            EXPECT_EQ(console.frame().at(column, row), expected) << column << "," << row;
        }
    }
    EXPECT_EQ(console.cursor_column(), 1);
    EXPECT_EQ(console.cursor_row(), 1);
}

TEST_P(ConsoleClearTest, ClearToEolStopsAtTheWindowEdgeAndKeepsTheCursor) {
    const Window w = GetParam();
    Console console;
    fill_screen(console);
    console.set_window(w.left, w.top, w.right, w.bottom);
    console.set_background(3);
    console.move_cursor(2, 1);
    console.clear_to_eol();

    for (int column = 1; column <= kScreenColumns; ++column) {
        // The cursor is at window column 2, screen column w.left + 1, and its own cell is cleared
        // too. In kBox columns 12 to 30 go blank and column 11 keeps its glyph.
        const bool cleared = column > w.left && column <= w.right;
        const Cell expected = cleared ? Cell{' ', 7, 3} : Cell{glyph_filled_at(column, w.top), 7, 0};
        EXPECT_EQ(console.frame().at(column, w.top), expected) << column;
    }
    // Looks one row further down, where a clear that ran past the cursor's row would show. This
    // needs a window that ends above the last screen row or starts above it, so a one-row window
    // at the bottom would not fit here.
    EXPECT_EQ(console.frame().at(w.right, w.top + 1).glyph, glyph_filled_at(w.right, w.top + 1));
    EXPECT_EQ(console.cursor_column(), 2);
    EXPECT_EQ(console.cursor_row(), 1);
}

INSTANTIATE_TEST_SUITE_P(Windows, ConsoleClearTest, ::testing::Values(Window{}, kDoorArea, kBox));

TEST(ConsoleTest, SetWindowHomesTheCursorInTheNewWindow) {
    Console console;
    console.move_cursor(40, 12);
    console.set_window(kBox.left, kBox.top, kBox.right, kBox.bottom);
    EXPECT_EQ(console.cursor_column(), 1);
    EXPECT_EQ(console.cursor_row(), 1);
    EXPECT_EQ(console.frame().cursor_column, kBox.left);
    EXPECT_EQ(console.frame().cursor_row, kBox.top);
}

// Corners off the screen or crossed would let writes land outside the frame.
TEST(ConsoleTest, IgnoresAWindowThatDoesNotFitTheScreen) {
    // In order: left 0, right 81, top 0, bottom 26, left past right, and top past bottom.
    const Window bad[] = {{0, 1, 80, 25}, {1, 1, 81, 25},  {1, 0, 80, 25},
                          {1, 1, 80, 26}, {30, 1, 20, 25}, {1, 10, 80, 5}};
    for (const Window& w : bad) {
        Console console;
        // Starting from a window smaller than the screen shows that a refused call keeps the
        // previous window. Had it fallen back to the whole screen, the later move to row 25 would
        // succeed.
        console.set_window(kDoorArea.left, kDoorArea.top, kDoorArea.right, kDoorArea.bottom);
        console.move_cursor(7, 8);
        console.set_window(w.left, w.top, w.right, w.bottom);
        EXPECT_EQ(console.cursor_column(), 7);
        EXPECT_EQ(console.cursor_row(), 8);
        console.move_cursor(1, 25);  // still the door area: the status row stays out of reach
        EXPECT_EQ(console.cursor_row(), 8);
    }
}

TEST(ConsoleTest, RowTextGivesTheGlyphsOfAnAbsoluteRow) {
    Console console;
    console.set_window(kBox.left, kBox.top, kBox.right, kBox.bottom);
    console.write_text("hi");
    // The box starts at screen column 11, so 10 blanks come first, and 10 + 2 + 68 makes the full
    // 80 columns.
    EXPECT_EQ(console.row_text(kBox.top), std::string(10, ' ') + "hi" + std::string(68, ' '));
}

}  // namespace
}  // namespace plebix
