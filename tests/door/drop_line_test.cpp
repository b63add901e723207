/*
 * Feeds byte strings to read_drop_line and DropLines and compares the lines that come back with
 * the expected ones. A DropFileText keeps its place between reads, so each call gets the line
 * after the last one. DropLines is given such a text and a line count up front and is then asked
 * for lines by number.
 */
#include "door/drop_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plebix {
namespace {

// The longest line in the cases that comes back whole: with "bcde" behind it, 40 characters are
// cut to these 36 and the next read gives NEXT.
const std::string line_36(36, 'a');

std::vector<std::string> first_lines(const std::string& bytes, int count) {
    DropFileText file{bytes};
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back(read_drop_line(file));
    return lines;
}

TEST(ReadDropLine, ReadsDosTextLineByLine) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // The size of each lines list sets how many reads are made: "ONE\nTWO\n" with four entries
    // also reads twice past the end.
    const Case cases[] = {
        {"CR LF line ends", "ONE\r\nTWO\r\n", {"ONE", "TWO", "", ""}},
        {"LF line ends", "ONE\nTWO\n", {"ONE", "TWO", "", ""}},
        {"no line end on the last line", "ONE\nTWO", {"ONE", "TWO", ""}},
        {"stray carriage returns dropped", "O\rN\rE\r\r\nTWO", {"ONE", "TWO"}},
        {"empty lines", "\n\r\nTHREE\n", {"", "", "THREE", ""}},
        {"empty file", "", {"", ""}},
        {"exactly 36 characters", line_36 + "\nNEXT\n", {line_36, "NEXT", ""}},
        {"exactly 36 characters, CR LF", line_36 + "\r\nNEXT\r\n", {line_36, "NEXT", ""}},
        {"40 characters", line_36 + "bcde\nNEXT\n", {line_36, "NEXT", ""}},
        {"a very long line", line_36 + std::string(5000, 'z') + "\r\nNEXT", {line_36, "NEXT"}},
        {"Ctrl-Z inside a line", "ONE\nT\x1aWO\nTHREE\n", {"ONE", "T", "", ""}},
        {"Ctrl-Z on a line of its own", "ONE\n\x1a\nTHREE\n", {"ONE", "", "", ""}},
        {"Ctrl-Z past the kept characters", line_36 + "b\x1a\nNEXT\n", {line_36, "", ""}},
        {"bytes above 127 kept", "\x8e\xdb\xff\n", {"\x8e\xdb\xff", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(first_lines(c.bytes, static_cast<int>(c.lines.size())), c.lines) << c.name;
    }
}

TEST(ReadDropLine, StaysEmptyForEverAtTheEndOfTheFile) {
    DropFileText file{"LAST"};
    EXPECT_EQ(read_drop_line(file), "LAST");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(read_drop_line(file), "");
}

TEST(DropLines, NumbersLinesFromOneAndFillsMissingOnesWithEmptyLines) {
    const DropLines lines(DropFileText{"FIRST\r\nSECOND\r\n"}, 4);
    EXPECT_EQ(lines.line(1), "FIRST");
    EXPECT_EQ(lines.line(2), "SECOND");
    EXPECT_EQ(lines.line(3), "");
    EXPECT_EQ(lines.line(4), "");
}

TEST(DropLines, AnEmptyLineIsPresentALineAfterTheEndIsNot) {
    // The literal is split after \x1a because F is a hex digit: in one piece the escape would run
    // on into FOURTH.
    const DropLines lines(DropFileText{"FIRST\r\n\r\nTHIRD\x1a"
                                       "FOURTH\r\n"},
                          5);
    EXPECT_TRUE(lines.present(1));
    EXPECT_TRUE(lines.present(2));
    EXPECT_TRUE(lines.present(3));
    EXPECT_FALSE(lines.present(4));  // behind the Ctrl-Z
    EXPECT_FALSE(lines.present(5));
    EXPECT_FALSE(DropLines(DropFileText{""}, 1).present(1));
}

}  // namespace
}  // namespace plebix
