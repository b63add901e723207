#include "util/string_helpers.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plebix {
namespace {

struct NumberFieldCase {
    std::int16_t value;
    std::uint16_t width;
    std::string field;
};

TEST(PadNumber, RightAlignsTheNumberAndCutsItToTheField) {
    const NumberFieldCase cases[] = {
        {7, 3, "  7"},      {-5, 3, " -5"},         {100, 3, "100"},   {1234, 3, "123"},
        {-5, 1, "-"},       {0, 1, "0"},            {42, 0, ""},       {-32768, 0, ""},
        {-32768, 6, "-32768"}, {-32768, 8, "  -32768"}, {32767, 2, "32"},
    };
    for (const NumberFieldCase& c : cases) {
        EXPECT_EQ(pad_number(c.value, c.width), c.field) << c.value << " in width " << c.width;
    }
}

TEST(PadNumber, WidthsBeyondTwoHundredFiftyFiveStillGiveTheWholeField) {
    EXPECT_EQ(pad_number(5, 1000), std::string(999, ' ') + "5");
}

TEST(DeleteLeading, RemovesTheFirstCharacters) {
    struct Case {
        std::string text;
        int n;
        std::string rest;
    };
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
    EXPECT_EQ(text, "x\xdb");
}

}  // namespace
}  // namespace plebix
