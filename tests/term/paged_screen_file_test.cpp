#include "term/paged_screen_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/case_name.hpp"
#include "support/door_harness.hpp"
#include "support/terminal_parts.hpp"

namespace plebix {
namespace {

constexpr const char* kGreyOnClearedScreen = "\x1B[0;37m\x1B[40m\x1B[2J\x1B[H";
constexpr const char* kPrompt = "\n\rPress any key to continue\n\r";

class PagedScreenFileTest : public ::testing::Test, protected testing::TerminalParts {
protected:
    testing::ScratchDirectory scratch;
};

// The screen file's lines are numbered text; a pause comes right after the line feed of
// each line in pauses_after, before the rest of that line's end, and once more at the end.
struct PageCase {
    const char* name;
    int lines;
    const char* line_end;
    std::vector<int> pauses_after;
};

std::string numbered_line(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "Line %02d", number);
    return text;
}

class PagedLayoutTest : public PagedScreenFileTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PagedLayoutTest, PausesAfterEvery21LineFeedsAndAtTheEnd) {
    const PageCase& c = GetParam();
    std::string file;
    std::string expected = kGreyOnClearedScreen;
    for (int number = 1; number <= c.lines; ++number) {
        file += numbered_line(number) + c.line_end;
        expected += numbered_line(number) + "\n";
        if (std::find(c.pauses_after.begin(), c.pauses_after.end(), number) != c.pauses_after.end()) {
            expected += kPrompt;
        }
        expected += std::string(c.line_end).substr(1);
    }
    expected += kPrompt;
    // One key per pause: a pause too many runs the script out, one too few leaves a key.
    keys.type(std::string(c.pauses_after.size() + 1, 'k'));

    show_ansi_file_paged(out, in, scratch.write("PAGED.ANS", file));

    EXPECT_EQ(line.take(), expected);
    EXPECT_TRUE(keys.exhausted());
}

INSTANTIATE_TEST_SUITE_P(Files, PagedLayoutTest,
                         ::testing::Values(PageCase{"Empty", 0, "\n", {}}, PageCase{"TwentyLines", 20, "\n", {}},
                                           PageCase{"TwentyOneLinesEndingInLineFeed", 21, "\n", {21}},
                                           PageCase{"TwentyOneDosLines", 21, "\n\r", {21}},
                                           PageCase{"FiftyDosLines", 50, "\n\r", {21, 42}}),
                         testing::CaseName{});

TEST_F(PagedScreenFileTest, TextAfterTheLastLineFeedComesBeforeTheClosingPause) {
    keys.type("k");
    show_ansi_file_paged(out, in, scratch.write("TAIL.ANS", "one\ntwo"));
    EXPECT_EQ(line.take(), kGreyOnClearedScreen + std::string("one\ntwo") + kPrompt);
}

TEST_F(PagedScreenFileTest, IsDrawnInGreyOnACleanScreen) {
    out.set_color(PcColor::yellow, PcBackground::red);
    out.send_string("old text");
    keys.type("k");
    show_ansi_file_paged(out, in, scratch.write("TWO.ANS", "one\n\rtwo\n\r"));

    EXPECT_EQ(console.row_text(1), "one" + std::string(77, ' '));
    EXPECT_EQ(console.row_text(2), "two" + std::string(77, ' '));
    EXPECT_EQ(console.row_text(3), std::string(80, ' '));
    EXPECT_EQ(console.row_text(4).substr(0, 26), "Press any key to continue ");
    for (const auto& [column, row] : {std::pair{1, 1}, std::pair{80, 25}}) {
        EXPECT_EQ(console.frame().at(column, row).foreground, 7);
        EXPECT_EQ(console.frame().at(column, row).background, 0);
    }
}

TEST_F(PagedScreenFileTest, APauseGoesOnAfterAnyKeyWithoutEchoingIt) {
    std::string file;
    for (int number = 1; number <= 42; ++number) file += "x\n";
    keys.type_extended(kAltF6ScanCode);  // the sysop's key acts and ends no pause
    keys.type_extended(59);              // F1 is any key: it ends the first pause
    keys.type("\x1B");                   // so is Escape, for the second
    line.incoming = "y";                 // the caller's key ends the closing pause
    show_ansi_file_paged(out, in, scratch.write("KEYS.ANS", file));

    EXPECT_EQ(line.take(), kGreyOnClearedScreen + file.substr(0, 42) + kPrompt + file.substr(42) + kPrompt + kPrompt);
    EXPECT_EQ(hooks.sysop_keys, (std::vector<std::uint8_t>{kAltF6ScanCode, 59}));
    EXPECT_TRUE(keys.exhausted());
    EXPECT_TRUE(line.incoming.empty());
}

TEST_F(PagedScreenFileTest, TheNameIsMatchedWithoutRegardToCase) {
    scratch.write("paged.ans", "lower case");
    keys.type("k");
    show_ansi_file_paged(out, in, (scratch.path() / "PAGED.ANS").string());
    EXPECT_EQ(line.take(), kGreyOnClearedScreen + std::string("lower case") + kPrompt);
}

TEST_F(PagedScreenFileTest, AMissingFileGetsTheMessageOnlyNoClearingNoPause) {
    out.send_string("old text");
    line.take();
    const std::string path = (scratch.path() / "NOPE.ANS").string();
    show_ansi_file_paged(out, in, path);  // no key is scripted: a pause would throw

    EXPECT_EQ(line.take(), "File:  " + path + " was not found.  Please inform Sysop.\n\r");
    EXPECT_EQ(console.row_text(1).substr(0, 8), "old text");
}

}  // namespace
}  // namespace plebix
