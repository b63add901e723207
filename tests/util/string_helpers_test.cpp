/*
 * Pins the helpers for fixed-width fields, small edits of a string, time-based random numbers and
 * the base name of a path. The padding functions return a new string, whereas delete_leading,
 * append_char and file_name_part change their argument, so the table loops copy the row's text
 * first. random_between is given the second by its caller, which lets the tests choose the time
 * and repeat exactly.
 */
#include "util/string_helpers.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace plebix {
namespace {

struct NumberFieldCase {
    std::int16_t value;
    std::uint16_t width;
    std::string field;
};

TEST(PadNumber, RightAlignsTheNumberAndCutsItToTheField) {
    // A number too long for its field loses its last characters: 1234 in width 3 gives "123", and
    // -5 in width 1 leaves only the sign. A caller that needs the true value must make the field
    // wide enough.
    const NumberFieldCase cases[] = {
        {7, 3, "  7"}, {-5, 3, " -5"},  {100, 3, "100"},       {1234, 3, "123"},        {-5, 1, "-"},     {0, 1, "0"},
        {42, 0, ""},   {-32768, 0, ""}, {-32768, 6, "-32768"}, {-32768, 8, "  -32768"}, {32767, 2, "32"},
    };
    for (const NumberFieldCase& c : cases) {
        EXPECT_EQ(pad_number(c.value, c.width), c.field) << c.value << " in width " << c.width;
    }
}

TEST(PadNumberLeft, LeftAlignsTheNumberAndCutsItToTheField) {
    const NumberFieldCase cases[] = {
        {7, 3, "7  "}, {-5, 3, "-5 "}, {100, 3, "100"}, {1234, 3, "123"}, {9, 0, ""}, {-32768, 6, "-32768"},
    };
    for (const NumberFieldCase& c : cases) {
        EXPECT_EQ(pad_number_left(c.value, c.width), c.field) << c.value << " in width " << c.width;
    }
}

TEST(PadText, FillsTheFieldWithSpacesOrCutsTheText) {
    struct Case {
        std::string text;
        std::uint16_t width;
        std::string right_padded;
        std::string left_padded;
    };
    // The side of the padding does not change the side of the cut: both functions keep the start
    // of a long text, so "abcdef" in width 4 is "abcd" either way.
    const Case cases[] = {
        {"ab", 4, "ab  ", "  ab"}, {"abcd", 4, "abcd", "abcd"}, {"abcdef", 4, "abcd", "abcd"},
        {"", 3, "   ", "   "},     {"abc", 0, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pad_right(c.text, c.width), c.right_padded) << '"' << c.text << "\" in width " << c.width;
        EXPECT_EQ(pad_left(c.text, c.width), c.left_padded) << '"' << c.text << "\" in width " << c.width;
    }
}

// The widths are chosen so that a length kept in one byte would show: 1000 would shrink to 232,
// 300 to 44 and 256 to 0.
TEST(PadText, WidthsBeyondTwoHundredFiftyFiveStillGiveTheWholeField) {
    EXPECT_EQ(pad_number(5, 1000), std::string(999, ' ') + "5");
    EXPECT_EQ(pad_number_left(5, 300), "5" + std::string(299, ' '));
    EXPECT_EQ(pad_right("x", 65535).size(), 65535u);
    EXPECT_EQ(pad_left(std::string(300, 'y'), 256), std::string(256, 'y'));
}

TEST(DeleteLeading, RemovesTheFirstCharacters) {
    struct Case {
        std::string text;
        int n;
        std::string rest;
    };
    // The count is limited to the text: a negative one removes nothing, and one past the end
    // empties the string.
    const Case cases[] = {
        {"V12", 1, "12"},
        {"abc", 0, "abc"},
        {"abc", 3, ""},
        {"", 0, ""},
        // Outside what callers pass: kept harmless.
        {"abc", -2, "abc"},
        {"abc", 10, ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        delete_leading(text, c.n);
        EXPECT_EQ(text, c.rest) << '"' << c.text << "\" less " << c.n;
    }
}

TEST(DeleteLeading, HandlesTextLongerThanACommandLine) {
    std::string text = "R" + std::string(200, '7');
    delete_leading(text, 1);
    EXPECT_EQ(text, std::string(200, '7'));
}

TEST(AppendChar, AddsOneCharacter) {
    std::string text;
    append_char(text, 'x');
    EXPECT_EQ(text, "x");
    append_char(text, '\xdb');
    // A byte above 0x7F is appended as it is, with no conversion to UTF-8.
    EXPECT_EQ(text, "x\xdb");
}

TEST(RandomBetween, GivesTheSameValueWithinOneSecond) {
    for (std::int64_t second = 1'700'000'000; second < 1'700'000'050; ++second) {
        // The result depends on the arguments alone; a generator that moved on with each call
        // would give two different values here.
        EXPECT_EQ(random_between(0, 1000, second), random_between(0, 1000, second)) << second;
    }
}

TEST(RandomBetween, StaysFromLowToBelowHighAndReachesBothEnds) {
    std::set<int> seen;
    // 2000 seconds for six possible values leave ample room for each to turn up, as the comparison
    // with the full set needs.
    for (std::int64_t second = 0; second < 2000; ++second) {
        const std::int16_t value = random_between(-3, 3, second);
        ASSERT_GE(value, -3);
        ASSERT_LT(value, 3);
        seen.insert(value);
    }
    // The upper bound is exclusive, so 3 is missing from the set while -3 is in it.
    EXPECT_EQ(seen, (std::set<int>{-3, -2, -1, 0, 1, 2}));
}

TEST(RandomBetween, DiffersFromSecondToSecond) {
    std::set<int> seen;
    for (std::int64_t second = 1'700'000'000; second < 1'700'000'020; ++second) {
        seen.insert(random_between(0, 30000, second));
    }
    // Asks for more than ten different values out of twenty seconds, so a few chance repeats do
    // not fail the test.
    EXPECT_GT(seen.size(), 10u);
}

TEST(RandomBetween, IsSafeAtTheEdgesOfItsArguments) {
    // The seconds are one before the epoch, the epoch itself and one that needs more than 32 bits.
    for (std::int64_t second : {std::int64_t{-5}, std::int64_t{0}, std::int64_t{1} << 40}) {
        // The span from -32768 to 32767 is 65535, more than std::int16_t holds, so it has to be
        // worked out in a wider type.
        const std::int16_t wide = random_between(-32768, 32767, second);
        EXPECT_LT(wide, 32767);
        EXPECT_EQ(random_between(5, 6, second), 5);
        // An empty range gives its lower bound, and so does the reversed one below. A remainder by
        // high - low would divide by zero here.
        EXPECT_EQ(random_between(5, 5, second), 5);
        EXPECT_EQ(random_between(9, 2, second), 9);
    }
}

TEST(FileNamePart, KeepsTheBareNameOfAtMostEightCharacters) {
    struct Case {
        std::string path;
        std::string name;
    };
    // Backslash, slash and the drive's colon all end the directory part, which goes first;
    // otherwise the dot in "C:\DOORS.D\FILE" would cut the path too early. The rest then ends at
    // its first dot, so "archive.tar.gz" gives "archive" and ".profile" gives nothing, and at most
    // eight characters are kept.
    const Case cases[] = {
        {"C:\\DOORS\\PLEBIX.EXE", "PLEBIX"},
        {"C:PLEBIX.EXE", "PLEBIX"},
        {"\\BBS\\DOORS\\VOTE", "VOTE"},
        {"/home/bbs/doors/plebix", "plebix"},
        {"LONGFILENAME.TXT", "LONGFILE"},
        {"EIGHTCHR.DAT", "EIGHTCHR"},
        {"archive.tar.gz", "archive"},
        {"C:\\DOORS.D\\FILE", "FILE"},
        {"C:\\DOORS\\", ""},
        {".profile", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        file_name_part(path);
        EXPECT_EQ(path, c.name) << c.path;
    }
}

}  // namespace
}  // namespace plebix
