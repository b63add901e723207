/*
 * Checks how row 25 of the console is drawn and how a number of seconds becomes clock text. The
 * fixture fills in a caller, a title, a node and a set of colours, and the tests draw on its
 * console and read back cells, cursor and row text. The status line is drawn first, since it sets
 * the window that keeps row 25 from scrolling; the clock is then written into that row. Both have
 * to hand the cursor back where it was.
 */
#include "door/status_line.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plebix {
namespace {

struct ClockCase {
    std::int64_t seconds;
    const char* text;
};

class FormatHmsTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(FormatHmsTest, WritesHoursMinutesAndSecondsInTwoDigitsAtLeast) {
    EXPECT_EQ(format_hms(GetParam().seconds), GetParam().text);
}

// 3725 is 1 x 3600 + 2 x 60 + 5. Hours grow past two digits instead of wrapping into days, so
// 360000 gives 100.
INSTANTIATE_TEST_SUITE_P(TimesLeft, FormatHmsTest,
                         ::testing::Values(ClockCase{3725, "01:02:05"}, ClockCase{59, "00:00:59"},
                                           ClockCase{0, "00:00:00"}, ClockCase{86399, "23:59:59"},
                                           ClockCase{360000, "100:00:00"}, ClockCase{3600 * 1440, "1440:00:00"}));

class StatusLineTest : public ::testing::Test {
protected:
    StatusLineTest() {
        info.title = "Plebix - V1.0";
        info.node = 1;
        info.caller_first_name = "JOHN";
        info.caller_last_name = "SMITH";
        colors.foreground = 3;
        // Intensity is held apart from the foreground: with it, colour 3 is written as 3 + 8 = 11.
        colors.intensity = 8;
        colors.background = 1;
    }

    std::string row(int number) const { return console.row_text(number); }

    Console console;
    ColorState colors;
    DoorInfo info;
};

TEST_F(StatusLineTest, NameTitleAndNodeOnAGreyRow25) {
    draw_status_line(console, colors, info);
    // A 13-character title and node 1 make a 22-character text starting at column 29.
    std::string expected(80, ' ');
    // String indexes start at 0, so index 4 is column 5.
    expected.replace(4, 10, "JOHN SMITH");
    expected.replace(28, 22, "Plebix - V1.0 - Node 1");
    EXPECT_EQ(row(25), expected);
    for (int column = 1; column <= kScreenColumns; ++column) {
        EXPECT_EQ(console.frame().at(column, 25).foreground, 0) << column;
        EXPECT_EQ(console.frame().at(column, 25).background, 7) << column;
    }
}

TEST_F(StatusLineTest, TheDoorGetsRows1To24ItsCursorAndColoursWithoutIntensityBack) {
    console.move_cursor(7, 9);
    draw_status_line(console, colors, info);
    EXPECT_EQ(console.cursor_column(), 7);
    EXPECT_EQ(console.cursor_row(), 9);
    console.write_char('x');
    EXPECT_EQ(console.frame().at(7, 9).foreground, 3);
    EXPECT_EQ(console.frame().at(7, 9).background, 1);

    // The window ends at row 24: a line feed there scrolls rows 1-24 and leaves row 25.
    const std::string status = row(25);
    console.move_cursor(1, 24);
    console.write_text("\n\r");
    EXPECT_EQ(console.cursor_row(), 24);
    EXPECT_EQ(row(25), status);
}

TEST_F(StatusLineTest, ClockAtColumn65RestoresTheColoursWithIntensity) {
    draw_status_line(console, colors, info);
    console.move_cursor(2, 3);
    draw_status_clock(console, colors, 3725);
    EXPECT_EQ(row(25).substr(64, 8), "01:02:05");
    EXPECT_EQ(console.frame().at(65, 25).foreground, 0);
    EXPECT_EQ(console.frame().at(65, 25).background, 7);
    EXPECT_EQ(console.cursor_column(), 2);
    EXPECT_EQ(console.cursor_row(), 3);
    console.write_char('x');
    EXPECT_EQ(console.frame().at(2, 3).foreground, 11);
}

TEST_F(StatusLineTest, LongOrHostileNamesStayOnTheirRowAndNeverScrollTheScreen) {
    console.write_text("top line");
    // From column 5, 36 letters would reach column 40, but the centred text starts at column 29,
    // which leaves 24 of them visible.
    info.caller_first_name = std::string(36, 'A');
    info.caller_last_name = "B\x1B[2J\x07\x08" + std::string(36, 'C');
    draw_status_line(console, colors, info);
    draw_status_clock(console, colors, 100 * 3600);
    // Still there, so the ESC [2J inside the name was not obeyed and nothing scrolled.
    EXPECT_EQ(row(1).substr(0, 8), "top line");
    // The centred text is written over the names where they meet.
    EXPECT_EQ(row(25).substr(4, 24), std::string(24, 'A'));
    EXPECT_EQ(row(25).find('\x1B'), std::string::npos);
    EXPECT_EQ(row(25).substr(64, 9), "100:00:00");
    EXPECT_EQ(console.frame().bells, 0u);
}

}  // namespace
}  // namespace plebix
