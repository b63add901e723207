/*
 * Checks that a screen can be saved, drawn over and put back, both in the local console model and
 * on the caller's terminal. The fixture draws a sample through the output, which updates the
 * console and sends bytes to the line. Repaint bytes are then either fed to a ScreenReader and
 * compared with the console's frame cell by cell, or looked for in what the line captured. The
 * picture has to be taken before the screen is changed, since restoring works from it.
 */
#include "term/screen_picture.hpp"

#include <gtest/gtest.h>

#include <string>

#include "e2e/screen_reader.hpp"
#include "support/terminal_parts.hpp"
#include "util/cp437.hpp"
#include "util/utf8.hpp"

namespace plebix {
namespace {

// The ANSI palette index of each PC colour 0-7.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Gives the glyph in UTF-8, the form in which the screen reader's cell text is compared.
std::string glyph_text(std::uint8_t glyph) {
    std::string text;
    append_utf8(text, cp437_to_unicode(glyph));
    return text;
}

class ScreenPictureTest : public ::testing::Test, protected testing::TerminalParts {
protected:
    // The window stops at row 24, so row 25 lies outside what the tests draw and can be checked
    // for staying untouched.
    ScreenPictureTest() { console.set_window(1, 1, kScreenColumns, 24); }

    // A screen the door might have drawn: a box rule in colour, text in several colours,
    // a full bottom row, and the cursor left in the middle of a prompt.
    void draw_sample() {
        out.set_color(PcColor::yellow, PcBackground::blue);
        out.clear_screen();
        out.send_string("\xC9\xCD\xCD\xBB Plebix");
        out.set_color(PcColor::green, PcBackground::black);
        out.goto_xy(10, 12);
        out.send_string("Topic: ");
        out.set_color(PcColor::white, PcBackground::black);
        out.send_string("Half a li");
        out.goto_xy(1, 24);
        out.set_color(PcColor::light_red, PcBackground::light_grey);
        // Stopping at 79 columns keeps the write out of the window's last cell, where a full line
        // could wrap and scroll the sample.
        out.send_string(std::string(79, '\xB1'));
        // Column 26 is where the prompt ended: 7 characters of "Topic: " from column 10, then 9 of
        // "Half a li".
        out.goto_xy(26, 12);
    }
};

// Rows 1-24 of a caller's terminal, whatever it showed before, show the picture cell for
// cell once the repaint has arrived: the glyph, the background, and for every glyph that
// is no blank its colour and brightness.
TEST_F(ScreenPictureTest, RepaintShowsEveryCellOfThePictureOnARealTerminal) {
    draw_sample();
    const Frame& frame = console.frame();
    ScreenReader caller(80, 25, ScreenEncoding::cp437);
    // The terminal starts full of hashes in other colours with its cursor elsewhere, so a cell or
    // a position the repaint relied on without sending would show up.
    caller.feed("\x1b[31;47m" + std::string(25 * 80, '#') + "\x1b[2;2H");

    caller.feed(repaint_bytes(frame, 1, 24, 15, 0));

    for (int row = 1; row <= 24; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Cell& cell = frame.at(column, row);
            const ScreenCell shown = caller.cell(column, row);
            ASSERT_EQ(shown.text, glyph_text(cell.glyph)) << column << "," << row << "\n" << caller.dump();
            ASSERT_EQ(shown.background, kAnsiOfPc[cell.background]) << column << "," << row;
            // A blank shows no foreground, so the repaint is free to leave its colour different.
            if (cell.glyph == ' ') continue;
            // The low three bits give the hue and the rest brightness, checked as bold below.
            // Yellow is 14: 14 & 7 is 6, which maps to ANSI 3, and 14 is at least 8, so it is
            // bold.
            ASSERT_EQ(shown.foreground, kAnsiOfPc[cell.foreground & 7]) << column << "," << row;
            ASSERT_EQ(shown.bold, cell.foreground >= 8) << column << "," << row;
        }
    }
    EXPECT_EQ(caller.cursor_column(), 26);
    EXPECT_EQ(caller.cursor_row(), 12);
    EXPECT_EQ(caller.row_text(25), std::string(80, '#')) << "the row below is not touched";
}

TEST_F(ScreenPictureTest, RepaintLeavesTheGivenPenForWhatComesNext) {
    draw_sample();
    ScreenReader caller(80, 25, ScreenEncoding::cp437);
    // The extra letters carry no colour codes, so they show the pen and cursor the repaint left.
    // Pen 10 on 1 reads back as bold ANSI 2 on 4, unlike the white on black text before it.
    caller.feed(repaint_bytes(console.frame(), 1, 24, 10, 1) + "ne");
    const ScreenCell typed = caller.cell(26, 12);
    EXPECT_EQ(typed.text, "n");
    EXPECT_EQ(typed.foreground, 2);
    EXPECT_TRUE(typed.bold);
    EXPECT_EQ(typed.background, 4);
}

// Sent raw, these bytes could act on the caller's terminal instead of drawing. A space in their
// place still fills the column, so a and b stay at 2 and 4.
TEST_F(ScreenPictureTest, ControlGlyphsGoOutAsSpaces) {
    Frame frame;
    frame.at(1, 1).glyph = 0x01;
    frame.at(2, 1).glyph = 'a';
    frame.at(3, 1).glyph = 0x7F;
    frame.at(4, 1).glyph = 'b';
    const std::string bytes = repaint_bytes(frame, 1, 1, 7, 0);
    EXPECT_NE(bytes.find(" a b"), std::string::npos);
    EXPECT_EQ(bytes.find('\x01'), std::string::npos);
    EXPECT_EQ(bytes.find('\x7F'), std::string::npos);
}

TEST_F(ScreenPictureTest, RestoringPutsTheModelThePenAndTheColourStateBack) {
    draw_sample();
    // No cell of the sample has this colour pair, so the pen can only come back if it was saved
    // apart from the cells.
    out.set_color(PcColor::light_green, PcBackground::black);
    const Frame before = console.frame();
    const ScreenPicture picture = take_picture(out);
    const std::string status_row = console.row_text(25);
    // Drops the bytes of the drawing, so that the later take covers just the chat and the restore.
    line.take();

    out.set_color(PcColor::light_grey, PcBackground::red);
    out.clear_screen();
    out.send_string("chat");
    restore_picture(out, picture);

    EXPECT_EQ(console.frame(), before);
    EXPECT_EQ(console.row_text(25), status_row);
    EXPECT_EQ(console.text_color(), 10);
    EXPECT_EQ(console.background(), 0);
    EXPECT_EQ(out.color_state().foreground, picture.colors.foreground);
    EXPECT_EQ(out.color_state().intensity, picture.colors.intensity);
    const std::string sent = line.take();
    // The chat's own output comes first, so only the end is compared. It must be the repaint of
    // rows 1 to 24 with pen 10 on 0, the light green on black set before the picture was taken.
    EXPECT_TRUE(sent.ends_with(repaint_bytes(before, 1, 24, 10, 0)));
}

TEST_F(ScreenPictureTest, LocalModeRestoresTheModelAlone) {
    // The line is detached before anything is drawn, so its capture must still be empty at the
    // end, while the console's frame has to come back in full.
    out.attach_line(nullptr);
    draw_sample();
    const Frame before = console.frame();
    const ScreenPicture picture = take_picture(out);
    out.clear_screen();
    restore_picture(out, picture);
    EXPECT_EQ(console.frame(), before);
    EXPECT_EQ(line.take(), "");
}

}  // namespace
}  // namespace plebix
