/*
 * Checks how text is broken into lines of a given width, and how columns are counted, from a table
 * of cases that each run as a test of their own.
 */
#include "admin/text_wrap.hpp"

#include <gtest/gtest.h>

#include "support/case_name.hpp"

namespace plebix::testing {
namespace {

struct WrapCase {
    const char* name;
    std::string text;
    std::size_t width;
    // Lines carry no spaces at their ends; a text of nothing but spaces gives no line at all, not
    // an empty one.
    std::vector<std::string> lines;
};

class WrapsText : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapsText, AtSpacesWithinTheWidth) { EXPECT_EQ(wrap_text(GetParam().text, GetParam().width), GetParam().lines); }

INSTANTIATE_TEST_SUITE_P(
    TextWrap, WrapsText,
    ::testing::Values(
        WrapCase{"fits", "Red and blue", 12, {"Red and blue"}},
        WrapCase{"at_the_last_space", "Red and blue", 11, {"Red and", "blue"}},
        // A space just past the width is a break too.
        WrapCase{"space_right_after_width", "Red and blue", 7, {"Red and", "blue"}},
        WrapCase{"spaces_at_breaks_go", "  one   two  ", 4, {"one", "two"}},
        WrapCase{"long_word_cut", "abcdefghij xy", 4, {"abcd", "efgh", "ij", "xy"}}, WrapCase{"empty", "", 5, {}},
        WrapCase{"only_spaces", "   ", 5, {}},
        // Characters, not bytes: "é" and "█" are one column each.
        WrapCase{"counts_characters", "Caf\u00E9 \u2588\u2588\u2588 x", 8, {"Caf\u00E9 \u2588\u2588\u2588", "x"}},
        WrapCase{"cuts_between_characters", "\u00E9\u00E9\u00E9", 2, {"\u00E9\u00E9", "\u00E9"}}),
    CaseName{});

TEST(TextColumns, CountsCharacters) {
    // In UTF-8 é takes two bytes and the block three, so these eight bytes make five columns.
    EXPECT_EQ(text_columns("Caf\u00E9\u2588"), 5u);
    EXPECT_EQ(text_columns(""), 0u);
}

}  // namespace
}  // namespace plebix::testing
