/*
 * Checks how a Frame becomes terminal bytes. render_frame draws everything when it has no previous
 * frame, and otherwise sends what differs between two frames, so its output is right only on a
 * terminal that already shows the previous one. Some tests compare exact bytes, to hold down the
 * amount sent; others replay the bytes into a MiniTerminal and compare the resulting frame,
 * whatever the encoding. fit_to_rows comes before rendering when the terminal has fewer rows than
 * the frame, and its tests also pass the row count on to render_frame.
 */
#include "term/presenter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "support/mini_terminal.hpp"

namespace plebix {
namespace {

using testing::MiniTerminal;

Frame blank_frame() { return Frame{}; }

// Writes along one row without wrapping, so the text must fit between the starting column and the
// right edge. Each byte is stored as a PC character code, not as UTF-8.
void write_text(Frame& frame, int column, int row, std::string_view text, std::uint8_t fg = 7, std::uint8_t bg = 0) {
    for (const char c : text) frame.at(column++, row) = Cell{static_cast<std::uint8_t>(c), fg, bg};
}

// A frame with every glyph (but 0x00, which looks like the space it is drawn as), every
// colour and the corners filled in.
Frame busy_frame() {
    Frame frame;
    // The glyph code gives the cell: 255 lands in column 1 + 255 % 80 = 16 of row 1 + 255 / 80 =
    // 4. Neighbouring cells differ in colour, which makes pen changes frequent.
    for (int i = 1; i < 256; ++i) {
        const auto byte = static_cast<std::uint8_t>(i);
        frame.at(1 + i % kScreenColumns, 1 + i / kScreenColumns) =
            Cell{byte, static_cast<std::uint8_t>(byte % 16), static_cast<std::uint8_t>(byte % 8)};
    }
    write_text(frame, 1, 10, "Plebix voting door", 15, 1);
    frame.at(kScreenColumns, 1) = Cell{0xDB, 14, 4};
    frame.at(kScreenColumns, kScreenRows) = Cell{0xBC, 10, 0};
    frame.cursor_column = 33;
    frame.cursor_row = 12;
    return frame;
}

// What the terminal shows after a full draw of `from` and the diff to `to`.
Frame shown_after(const Frame& from, const Frame& to) {
    MiniTerminal terminal;
    // The null previous frame forces a full draw, which gives the diff the screen it relies on.
    // Both go to the same terminal, so a wrong assumption in the diff about cursor or contents
    // shows up.
    terminal.replay(render_frame(nullptr, from));
    terminal.replay(render_frame(&from, to));
    return terminal.frame();
}

TEST(RenderFrameTest, FullDrawClearsThenWritesEveryRowFromItsFirstColumn) {
    const std::string spaces(kScreenColumns, ' ');
    // The first row needs no positioning because the cursor is already home. Later rows are
    // positioned one by one, so the drawing does not depend on how a terminal wraps after column
    // 80.
    std::string expected = "\x1B[0m\x1B[H\x1B[2J\x1B[0;37;40m" + spaces;
    for (int row = 2; row <= kScreenRows; ++row) expected += "\x1B[" + std::to_string(row) + ";1H" + spaces;
    expected += "\x1B[1;1H";
    EXPECT_EQ(render_frame(nullptr, blank_frame()), expected);
}

TEST(RenderFrameTest, FullDrawShowsTheFrameOverAnyScreen) {
    MiniTerminal terminal;
    terminal.replay(render_frame(nullptr, busy_frame()));
    EXPECT_EQ(terminal.frame(), busy_frame());
}

TEST(RenderFrameTest, EqualFramesNeedNoBytes) {
    const Frame frame = busy_frame();
    EXPECT_EQ(render_frame(&frame, frame), "");
}

TEST(RenderFrameTest, OneChangedCellIsPositionedColouredAndWritten) {
    const Frame before = blank_frame();
    Frame after = before;
    after.at(5, 3) = Cell{'X', 7, 0};
    // at() takes column then row, but the sequence has row then column. The pen is sent in full
    // although the cell has the default colours, since a diff does not assume what pen the
    // terminal was left with. The last sequence returns the cursor to the frame's own position.
    EXPECT_EQ(render_frame(&before, after), "\x1B[3;5H\x1B[0;37;40mX\x1B[1;1H");
}

TEST(RenderFrameTest, CursorMoveAloneIsOnePositioning) {
    const Frame before = busy_frame();
    Frame after = before;
    after.cursor_column = 20;
    after.cursor_row = 10;
    // No cell is written, so no colour sequence is sent either.
    EXPECT_EQ(render_frame(&before, after), "\x1B[10;20H");
}

TEST(RenderFrameTest, ARunIsWrittenWithoutRepositioningAndOnePenChange) {
    const Frame before = blank_frame();
    Frame after = before;
    write_text(after, 10, 2, "HELLO", 14, 1);
    // Five letters from column 10 leave the cursor at column 15.
    after.cursor_column = 15;
    after.cursor_row = 2;
    // The cursor ends where the run left it: no final positioning either.
    EXPECT_EQ(render_frame(&before, after), "\x1B[2;10H\x1B[0;93;44mHELLO");
}

TEST(RenderFrameTest, OnlyTheHalfOfThePenThatChangesIsSent) {
    const Frame before = blank_frame();
    Frame after = before;
    after.at(1, 1) = Cell{'a', 2, 0};
    after.at(2, 1) = Cell{'b', 4, 0};
    after.at(3, 1) = Cell{'c', 4, 6};
    after.cursor_column = 4;
    // The first cell sets the whole pen. From 'a' to 'b' only the foreground changes, from 2 to 4,
    // which sends 31; from 'b' to 'c' only the background changes, from 0 to 6, which sends 43.
    // Writing starts at the cursor's old place, so no positioning comes first.
    EXPECT_EQ(render_frame(&before, after), "\x1B[0;32;40ma\x1B[31mb\x1B[43mc");
}

TEST(RenderFrameTest, ShortGapsAreRewrittenLongOnesJumped) {
    Frame before = blank_frame();
    write_text(before, 1, 4, "abcdefghijklmnopqrstuvwxyz");
    Frame near = before;
    near.at(2, 4).glyph = 'B';
    near.at(5, 4).glyph = 'E';
    // Resending the unchanged "cd" costs 2 bytes, where a jump to column 5 would cost 6.
    EXPECT_EQ(render_frame(&before, near), "\x1B[4;2H\x1B[0;37;40mBcdE\x1B[1;1H");

    Frame far = before;
    far.at(2, 4).glyph = 'B';
    far.at(20, 4).glyph = 'T';
    // Here 17 unchanged cells lie between the changes, and the 7 bytes of a jump are cheaper.
    EXPECT_EQ(render_frame(&before, far), "\x1B[4;2H\x1B[0;37;40mB\x1B[4;20HT\x1B[1;1H");
}

TEST(RenderFrameTest, GlyphsGoOutAsUtf8) {
    const Frame before = blank_frame();
    Frame after = before;
    // Codes such as 0x01 and 0x1A are pictures in the PC character set, so they must go out as the
    // symbol and not as raw control bytes. 0x00 differs from the blank cell's glyph, so the cell
    // is sent, but as a space.
    after.at(1, 1).glyph = 0x01;
    after.at(2, 1).glyph = 0xC4;
    after.at(3, 1).glyph = 0xDB;
    after.at(4, 1).glyph = 0x1A;
    after.at(5, 1).glyph = 0x00;
    after.cursor_column = 6;
    EXPECT_EQ(render_frame(&before, after), "\x1B[0;37;40m\xE2\x98\xBA\xE2\x94\x80\xE2\x96\x88\xE2\x86\x92 ");
}

TEST(RenderFrameTest, AsciiStandInsReplaceTheUnicodeGlyphs) {
    const Frame before = blank_frame();
    Frame after = before;
    const std::string_view art = "\xC9\xCD\xBB\xBA\xDB\xB1\x82\x1A";
    for (std::size_t i = 0; i < art.size(); ++i) {
        after.at(1 + static_cast<int>(i), 1).glyph = static_cast<std::uint8_t>(art[i]);
    }
    after.cursor_column = 9;
    EXPECT_EQ(render_frame(&before, after, GlyphSet::kAscii), "\x1B[0;37;40m+=+|##e>");

    // A full draw of every glyph keeps to printable ASCII and the control sequences.
    const std::string full = render_frame(nullptr, busy_frame(), GlyphSet::kAscii);
    EXPECT_TRUE(std::none_of(full.begin(), full.end(), [](char c) { return (c & 0x80) != 0; }));
}

struct ColourCase {
    std::uint8_t foreground, background;
    const char* sgr;
};

class RenderColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(RenderColourTest, PcColoursBecomeTheirAnsiNumbers) {
    const Frame before = blank_frame();
    Frame after = before;
    after.at(1, 1) = Cell{'x', GetParam().foreground, GetParam().background};
    // Matches where the terminal's cursor stands after the one cell, so no positioning follows the
    // 'x'.
    after.cursor_column = 2;
    EXPECT_EQ(render_frame(&before, after), std::string(GetParam().sgr) + "x");
}

// PC numbering has blue as 1 and red as 4, ANSI the reverse: 1 becomes 34, 4 becomes 31, 3 becomes
// 36 and 6 becomes 33, while 0, 2, 5 and 7 keep their digit. Foregrounds 8 to 15 use the 90s, so 9
// becomes 94.
INSTANTIATE_TEST_SUITE_P(PcOrder, RenderColourTest,
                         ::testing::Values(ColourCase{0, 0, "\x1B[0;30;40m"}, ColourCase{1, 1, "\x1B[0;34;44m"},
                                           ColourCase{2, 2, "\x1B[0;32;42m"}, ColourCase{3, 3, "\x1B[0;36;46m"},
                                           ColourCase{4, 4, "\x1B[0;31;41m"}, ColourCase{5, 5, "\x1B[0;35;45m"},
                                           ColourCase{6, 6, "\x1B[0;33;43m"}, ColourCase{7, 7, "\x1B[0;37;47m"},
                                           ColourCase{8, 0, "\x1B[0;90;40m"}, ColourCase{9, 0, "\x1B[0;94;40m"},
                                           ColourCase{10, 0, "\x1B[0;92;40m"}, ColourCase{11, 0, "\x1B[0;96;40m"},
                                           ColourCase{12, 0, "\x1B[0;91;40m"}, ColourCase{13, 0, "\x1B[0;95;40m"},
                                           ColourCase{14, 0, "\x1B[0;93;40m"}, ColourCase{15, 0, "\x1B[0;97;40m"}));

TEST(RenderFrameTest, RingsOnceForEachNewBell) {
    Frame before = blank_frame();
    // bells is a running count, and the difference is what rings: 7 - 5 = 2.
    before.bells = 5;
    Frame after = before;
    after.bells = 7;
    after.cursor_column = 3;
    EXPECT_EQ(render_frame(&before, after), "\a\a\x1B[1;3H");

    after.bells = 4;  // not from the same console: nothing new to ring
    after.cursor_column = 1;
    EXPECT_EQ(render_frame(&before, after), "");
}

struct DiffCase {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*change)(Frame&);
};

class RenderDiffTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(RenderDiffTest, TheTerminalEndsShowingTheNextFrame) {
    const Frame before = busy_frame();
    Frame after = before;
    GetParam().change(after);
    EXPECT_EQ(shown_after(before, after), after);
}

INSTANTIATE_TEST_SUITE_P(Changes, RenderDiffTest,
                         ::testing::Values(DiffCase{"last_column_then_next_row",
                                                    [](Frame& f) {
                                                        // After column 80 is written, where the cursor
                                                        // stands depends on the terminal's wrapping, so the
                                                        // cell in the next row cannot be treated as a
                                                        // continuation of the run.
                                                        f.at(80, 5).glyph = 'A';
                                                        f.at(1, 6).glyph = 'B';
                                                    }},
                                           DiffCase{"bottom_right_corner",
                                                    [](Frame& f) {
                                                        // Writing this cell must not make the terminal
                                                        // scroll, or the whole screen would move up a row.
                                                        f.at(80, 25) = Cell{0xB2, 12, 3};
                                                    }},
                                           DiffCase{"gap_across_colours",
                                                    [](Frame& f) {
                                                        // The two cells between the changes have colours of
                                                        // their own, so filling a short gap must not repaint
                                                        // them in the pen of the first change.
                                                        f.at(1, 1).glyph = 'x';
                                                        f.at(4, 1).glyph = 'y';
                                                    }},
                                           DiffCase{"colour_only", [](Frame& f) { f.at(3, 10).foreground = 12; }},
                                           DiffCase{"scrolled_up",
                                                    [](Frame& f) {
                                                        // Rows are copied from the top down, so each source
                                                        // row is still unchanged when it is read. The bottom
                                                        // row is then blanked.
                                                        for (int row = 1; row < kScreenRows; ++row) {
                                                            for (int column = 1; column <= kScreenColumns; ++column) {
                                                                f.at(column, row) = f.at(column, row + 1);
                                                            }
                                                        }
                                                        for (int column = 1; column <= kScreenColumns; ++column)
                                                            f.at(column, 25) = Cell{};
                                                    }},
                                           DiffCase{"cleared", [](Frame& f) { f = Frame{}; }},
                                           DiffCase{"cursor_to_bottom_right",
                                                    [](Frame& f) {
                                                        f.cursor_column = 80;
                                                        f.cursor_row = 25;
                                                    }}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace plebix

namespace plebix {
namespace {

// 80x24 is the common default of a terminal the sysop watches on: the status line must
// still show, on its last row, with the caller's screen above it less its bottom row.
TEST(FitToRowsTest, TheStatusLineTakesTheLastRowOfAShorterTerminal) {
    Frame frame;
    write_text(frame, 1, 1, "top of the caller's screen");
    write_text(frame, 1, 23, "row 23");
    write_text(frame, 1, 24, "row 24, the caller's bottom row");
    write_text(frame, 1, kScreenRows, "Jane Caller   status line", 0, 7);
    frame.cursor_column = 9;
    frame.cursor_row = 23;

    // The result keeps the full frame size: row 25 moves to row 24 and is left blank itself, and
    // the caller's row 24 is dropped.
    const Frame fitted = fit_to_rows(frame, 24);
    EXPECT_EQ(fitted.at(1, 1), frame.at(1, 1));
    EXPECT_EQ(fitted.at(5, 23), frame.at(5, 23));
    for (int column = 1; column <= kScreenColumns; ++column) {
        EXPECT_EQ(fitted.at(column, 24), frame.at(column, kScreenRows)) << column;
        EXPECT_EQ(fitted.at(column, kScreenRows), Cell{}) << column;
    }
    EXPECT_EQ(fitted.cursor_row, 23);
    EXPECT_EQ(fitted.cursor_column, 9);

    frame.cursor_row = 24;  // on the row that is not shown: just above the status line
    EXPECT_EQ(fit_to_rows(frame, 24).cursor_row, 23);
    frame.cursor_row = kScreenRows;  // the sysop's chat or the status line itself
    EXPECT_EQ(fit_to_rows(frame, 24).cursor_row, 24);
    // A terminal with 25 rows or more gets the frame as it is, not stretched.
    EXPECT_EQ(fit_to_rows(frame, 25), frame);
    EXPECT_EQ(fit_to_rows(frame, 50), frame);
}

TEST(FitToRowsTest, AShorterTerminalIsNeverWrittenBelowItsLastRow) {
    Frame frame = busy_frame();
    frame.cursor_row = kScreenRows;
    const Frame* const shown = &frame;
    // Covers a full draw and a diff. In the diff the previous frame is not fitted, so its row 25
    // differs from the blank one in the new frame, and the row count given to render_frame has to
    // keep that difference from being drawn. The cast gives both list elements one type.
    for (const Frame* previous : {static_cast<const Frame*>(nullptr), shown}) {
        Frame next = frame;
        write_text(next, 1, kScreenRows, "changed status line");
        const std::string drawn = render_frame(previous, fit_to_rows(next, 24), GlyphSet::kUnicode, 24);
        // Any move to row 25 would contain this text, whatever the column.
        EXPECT_EQ(drawn.find("\x1B[25;"), std::string::npos) << drawn;
    }
}

}  // namespace
}  // namespace plebix
