// The terminal emulator the tests render screens with behaves as the terminals most
// callers use today: the erase does not home, CP437 reads as a BBS terminal reads it.

#include "e2e/vterm_view.hpp"

#include <gtest/gtest.h>

namespace plebix {
namespace {

TEST(VtermView, EraseKeepsTheCursorWhereItWas) {
    VtermView view(80, 25, ScreenEncoding::utf8);
    view.feed("\x1b[12;30Hmark\x1b[2J");
    EXPECT_EQ(view.find_row("mark"), 0);
    EXPECT_EQ(view.cursor_row(), 12);
    EXPECT_EQ(view.cursor_column(), 34);
    view.feed("\x1b[H");
    EXPECT_EQ(view.cursor_row(), 1);
    EXPECT_EQ(view.cursor_column(), 1);
}

TEST(VtermView, ReadsCp437BytesAsTheirGlyphsAndKeepsColours) {
    VtermView view(80, 25, ScreenEncoding::cp437);
    view.feed("\x1b[1;33m\x1b[44m\xC4\xB2" "a\x1b[0;32mb");
    EXPECT_EQ(view.row_text(1), "─▓ab");
    const VtermCell first = view.cell(1, 1);
    EXPECT_EQ(first.foreground, 3);
    EXPECT_TRUE(first.bold);
    EXPECT_EQ(first.background, 4);
    const VtermCell last = view.cell(4, 1);
    EXPECT_EQ(last.foreground, 2);
    EXPECT_FALSE(last.bold);
    EXPECT_EQ(last.background, kDefaultColor);
}

TEST(VtermView, TakesASequenceSplitAcrossFeeds) {
    VtermView view(80, 25, ScreenEncoding::utf8);
    view.feed("\x1b[5");
    view.feed(";7Hx");
    EXPECT_EQ(view.cell(7, 5).text, "x");
}

}  // namespace
}  // namespace plebix
