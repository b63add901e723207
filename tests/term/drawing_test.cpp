/*
 * Checks the box, line and type-out routines from two sides: the exact bytes sent down the line
 * and the screen those bytes leave on the local console. Most tests share the parts supplied by
 * TerminalParts, where line.take() hands over the bytes sent so far and empties the record.
 * DrawingOrderTest wires up its own Output with hooks that note how many bytes had gone out at
 * each delay and watchdog call, which pins the order of sending and waiting.
 */
#include "term/drawing.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/case_name.hpp"
#include "support/terminal_parts.hpp"

namespace plebix {
namespace {

using testing::CaseName;

class DrawingTest : public ::testing::Test, protected testing::TerminalParts {};

// Corners top-left, top-right, bottom-left, bottom-right, then the horizontal and the
// vertical edge.
struct BoxStyleCase {
    const char* name;
    BoxStyle style;
    const char* parts;
};

// DrawingTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class DrawingBoxStyleTest : public DrawingTest, public ::testing::WithParamInterface<BoxStyleCase> {};

TEST_P(DrawingBoxStyleTest, DrawsTheCornersAndEdgesOfItsStyle) {
    const std::string p = GetParam().parts;
    // Columns 3 to 5 and rows 2 to 4, the smallest box with an inside cell, so one drawing shows
    // four corners, both edges and the cleared middle.
    draw_box(out, 3, 2, 5, 4, PcColor::light_grey, PcBackground::black, GetParam().style);

    // Colours go out first, then each row with its own cursor position. The escape sequence puts
    // the row before the column, so column 3, row 2 is sent as 2;3. Starting from a std::string
    // makes each p[i] append as a character.
    EXPECT_EQ(line.take(), std::string("\x1B[0;37m\x1B[40m") + "\x1B[2;3H" + p[0] + p[4] + p[1] + "\x1B[3;3H" + p[5] +
                               ' ' + p[5] + "\x1B[4;3H" + p[2] + p[4] + p[3]);
    // substr counts from 0, so offset 2 is column 3. The braces build a string from single
    // characters, where p[0] + p[4] would add them as integers.
    EXPECT_EQ(console.row_text(2).substr(2, 3), std::string({p[0], p[4], p[1]}));
    EXPECT_EQ(console.row_text(3).substr(2, 3), std::string({p[5], ' ', p[5]}));
    EXPECT_EQ(console.row_text(4).substr(2, 3), std::string({p[2], p[4], p[3]}));
}

// NoFrame still draws: its corners and edges are spaces. The mixed styles borrow one edge from
// each plain style: DoubleAcross has Double's horizontal and Single's vertical, and DoubleDown the
// reverse.
INSTANTIATE_TEST_SUITE_P(
    DrawingStyles, DrawingBoxStyleTest,
    ::testing::Values(BoxStyleCase{"NoFrame", BoxStyle::no_frame, "      "},
                      BoxStyleCase{"Single", BoxStyle::single_line, "\xDA\xBF\xC0\xD9\xC4\xB3"},
                      BoxStyleCase{"Double", BoxStyle::double_line, "\xC9\xBB\xC8\xBC\xCD\xBA"},
                      BoxStyleCase{"DoubleAcross", BoxStyle::double_across, "\xD5\xB8\xD4\xBE\xCD\xB3"},
                      BoxStyleCase{"DoubleDown", BoxStyle::double_down, "\xD6\xB7\xD3\xBD\xC4\xBA"}),
    CaseName{});

TEST_F(DrawingTest, FullWidthBoxIsWhiteOnBlueWithItsInsideCleared) {
    // Four full rows of x make it visible that the inside is cleared, and row 4 shows that the box
    // stops at row 3. The take that follows drops these bytes so the next one holds the box alone.
    out.send_string(std::string(4 * 80, 'x'));
    line.take();
    draw_box(out, 1, 1, 80, 3, PcColor::white, PcBackground::blue, BoxStyle::double_line);

    // 80 columns less the two corners or side edges leaves 78.
    const std::string across(78, '\xCD');
    const std::string inside(78, ' ');
    EXPECT_EQ(line.take(), "\x1B[1;37m\x1B[44m\x1B[1;1H\xC9" + across + "\xBB\x1B[2;1H\xBA" + inside +
                               "\xBA\x1B[3;1H\xC8" + across + "\xBC");
    EXPECT_EQ(console.row_text(1), "\xC9" + across + "\xBB");
    EXPECT_EQ(console.row_text(2), "\xBA" + inside + "\xBA");
    EXPECT_EQ(console.row_text(3), "\xC8" + across + "\xBC");
    EXPECT_EQ(console.row_text(4), std::string(80, 'x'));
    for (int row = 1; row <= 3; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const Cell& cell = console.frame().at(column, row);
            // The sequence 1;37 is stored as foreground 15 and 44 as background 1. ASSERT stops at
            // the first wrong cell instead of reporting up to 240 of them.
            ASSERT_EQ(cell.foreground, 15) << column << "," << row;
            ASSERT_EQ(cell.background, 1) << column << "," << row;
        }
    }
    EXPECT_EQ(console.frame().at(1, 4).background, 0);
}

struct SmallBoxCase {
    const char* name;
    int left, top, right, bottom;
    // The bytes after the two colour sequences, which are the same in each case and are added by
    // the test.
    const char* sent;
};

class DrawingSmallBoxTest : public DrawingTest, public ::testing::WithParamInterface<SmallBoxCase> {};

TEST_P(DrawingSmallBoxTest, CornersMeetWithNothingBetween) {
    const SmallBoxCase& c = GetParam();
    draw_box(out, c.left, c.top, c.right, c.bottom, PcColor::light_grey, PcBackground::black, BoxStyle::single_line);
    EXPECT_EQ(line.take(), std::string("\x1B[0;37m\x1B[40m") + c.sent);
}

// Columns 10 and 11 leave 11 - 10 - 1 = 0 cells between the corners, so no horizontal edge is
// sent. Rows 5 and 6 leave no middle row, so no vertical edge is sent.
INSTANTIATE_TEST_SUITE_P(DrawingSizes, DrawingSmallBoxTest,
                         ::testing::Values(SmallBoxCase{"TwoColumns", 10, 5, 11, 7,
                                                        "\x1B[5;10H\xDA\xBF\x1B[6;10H\xB3\xB3\x1B[7;10H\xC0\xD9"},
                                           SmallBoxCase{"TwoRows", 10, 5, 12, 6,
                                                        "\x1B[5;10H\xDA\xC4\xBF\x1B[6;10H\xC0\xC4\xD9"},
                                           SmallBoxCase{"TwoByTwo", 1, 1, 2, 2, "\x1B[1;1H\xDA\xBF\x1B[2;1H\xC0\xD9"}),
                         CaseName{});

struct UndrawableBoxCase {
    const char* name;
    // style is an int so that a case can hold -1 or 5. Those two cases use a box of good size, so
    // only the style can be the reason nothing is drawn.
    int left, top, right, bottom, style;
};

class DrawingUndrawableBoxTest : public DrawingTest, public ::testing::WithParamInterface<UndrawableBoxCase> {};

TEST_P(DrawingUndrawableBoxTest, DrawsAndSendsNothing) {
    const UndrawableBoxCase& c = GetParam();
    draw_box(out, c.left, c.top, c.right, c.bottom, PcColor::white, PcBackground::blue, static_cast<BoxStyle>(c.style));
    EXPECT_EQ(line.take(), "");
    EXPECT_EQ(console.frame(), Console().frame());
    // The watchdog still runs once when the box is refused.
    EXPECT_EQ(hooks.watchdogs, 1);
}

INSTANTIATE_TEST_SUITE_P(DrawingBoxes, DrawingUndrawableBoxTest,
                         ::testing::Values(UndrawableBoxCase{"OneColumn", 5, 2, 5, 6, 1},
                                           UndrawableBoxCase{"RightBeforeLeft", 9, 2, 5, 6, 1},
                                           UndrawableBoxCase{"OneRow", 2, 4, 9, 4, 1},
                                           UndrawableBoxCase{"BottomAboveTop", 2, 6, 9, 4, 1},
                                           UndrawableBoxCase{"StyleBelowZero", 2, 2, 9, 6, -1},
                                           UndrawableBoxCase{"StyleFive", 2, 2, 9, 6, 5}),
                         CaseName{});

TEST_F(DrawingTest, HorizontalLineFillsColumnsOneTo79) {
    draw_hline(out, 1, 10, 79, 0xC4);
    EXPECT_EQ(line.take(), "\x1B[10;1H" + std::string(79, '\xC4'));
    EXPECT_EQ(console.row_text(10), std::string(79, '\xC4') + " ");
    EXPECT_EQ(console.row_text(9), std::string(80, ' '));
    EXPECT_EQ(console.row_text(11), std::string(80, ' '));
    // 79 characters from column 1 end in column 79, and the cursor rests on column 80 without
    // wrapping to the next row.
    EXPECT_EQ(console.cursor_column(), 80);
    EXPECT_EQ(console.cursor_row(), 10);
}

TEST_F(DrawingTest, VerticalLinePutsTheCharacterDownOneColumn) {
    draw_vline(out, 40, 5, 3, 0xB3);
    // Each character needs its own position, because writing one moves the cursor right, not down.
    EXPECT_EQ(line.take(), "\x1B[5;40H\xB3\x1B[6;40H\xB3\x1B[7;40H\xB3");
    const std::string marked = std::string(39, ' ') + "\xB3" + std::string(40, ' ');
    for (int row = 5; row <= 7; ++row) EXPECT_EQ(console.row_text(row), marked) << row;
    EXPECT_EQ(console.row_text(4), std::string(80, ' '));
    EXPECT_EQ(console.row_text(8), std::string(80, ' '));
}

TEST_F(DrawingTest, LinesOfNoLengthOnlyMoveTheCursor) {
    draw_hline(out, 3, 4, 0, 0xC4);
    draw_vline(out, 3, 4, 0, 0xB3);
    draw_hline(out, 3, 4, -2, 0xC4);
    // Three calls, yet two position sequences in total and no line character; a negative length
    // draws no more than zero does.
    EXPECT_EQ(line.take(), "\x1B[4;3H\x1B[4;3H");
}

struct TypeOutCase {
    const char* name;
    const char* text;
    const char* sent;
    std::vector<int> delays;
    const char* shown;
    int cursor_column;
};

class DrawingTypeOutTest : public DrawingTest, public ::testing::WithParamInterface<TypeOutCase> {};

// For "ab" the block after a is followed by a step left, so b overwrites it. After the last letter
// a space and another step left wipe the final block, leaving the cursor in column 3. Empty text
// still sends that wipe but has no delay.
TEST_P(DrawingTypeOutTest, TypesWithABlockAheadAndWipesIt) {
    const TypeOutCase& c = GetParam();
    type_out(out, c.text);
    EXPECT_EQ(line.take(), c.sent);
    EXPECT_EQ(hooks.delays, c.delays);
    EXPECT_EQ(console.row_text(1).substr(0, 4), c.shown);
    EXPECT_EQ(console.cursor_column(), c.cursor_column);
    EXPECT_EQ(console.cursor_row(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    DrawingTexts, DrawingTypeOutTest,
    ::testing::Values(TypeOutCase{"Empty", "", " \x1B[1D", {}, "    ", 1},
                      TypeOutCase{"TwoLetters", "ab", "a\xDB\x1B[1Db\xDB\x1B[1D \x1B[1D", {50, 50}, "ab  ", 3}),
    CaseName{});

// Where on the line each delay and watchdog fell, in bytes sent before it.
class WitnessHooks final : public DoorHooks {
public:
    explicit WitnessHooks(const testing::CapturingLine& line) : line_(line) {}
    void door_watchdog() override { watchdogs_at.push_back(line_.sent.size()); }
    void check_time() override {}
    void release_timeslice() override {}
    void delay_ms(int) override { delays_at.push_back(line_.sent.size()); }
    bool sysop_key(std::uint8_t) override { return false; }
    // The clock stands still, so no time passes for the code under test.
    std::int64_t now_ms() override { return 0; }

    std::vector<std::size_t> watchdogs_at;
    std::vector<std::size_t> delays_at;

private:
    // Not owned: the line must outlive these hooks.
    const testing::CapturingLine& line_;
};

class DrawingOrderTest : public ::testing::Test {
protected:
    DrawingOrderTest() { out.attach_line(&line); }

    // Members are built in this order: hooks refers to line, and out to console and hooks, so each
    // must come after what it uses.
    testing::CapturingLine line;
    WitnessHooks hooks{line};
    Console console;
    Output out{console, hooks};
};

// A caller who hung up during a drawing is noticed once it is all sent, not later.
TEST_F(DrawingOrderTest, EachRoutineEndsWithTheWatchdogAfterItsLastByte) {
    const std::vector<std::pair<const char*, std::function<void()>>> routines = {
        {"draw_box",
         [this] { draw_box(out, 1, 1, 4, 3, PcColor::light_grey, PcBackground::black, BoxStyle::single_line); }},
        {"draw_hline", [this] { draw_hline(out, 1, 1, 5, 0xC4); }},
        {"draw_vline", [this] { draw_vline(out, 1, 1, 3, 0xB3); }},
        {"type_out", [this] { type_out(out, "ab"); }},
    };
    for (const auto& [name, draw] : routines) {
        SCOPED_TRACE(name);
        // Emptying the line and the watchdog record together makes both count from zero for each
        // routine.
        line.take();
        hooks.watchdogs_at.clear();
        draw();
        // back() on an empty vector is undefined, so the test must stop here if no watchdog ran.
        ASSERT_FALSE(hooks.watchdogs_at.empty());
        // Only the last watchdog has to fall at the end; earlier ones during the drawing are
        // allowed.
        EXPECT_EQ(hooks.watchdogs_at.back(), line.sent.size());
    }
}

TEST_F(DrawingOrderTest, EachTypedCharacterAndItsBlockAreSentBeforeItsDelay) {
    type_out(out, "ab");
    // Each step is 1 + 1 + 4 = 6 bytes, so the delays fall at 6 and 12. The closing wipe comes
    // after both and is not counted.
    EXPECT_EQ(hooks.delays_at, (std::vector<std::size_t>{6, 12}));  // character, block, ESC [ 1 D
}

}  // namespace
}  // namespace plebix
