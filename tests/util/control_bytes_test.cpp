#include "util/control_bytes.hpp"

#include <gtest/gtest.h>

namespace plebix {
namespace {

TEST(ControlBytes, DropsC0AndDelKeepsTextAndCp437) {
    EXPECT_EQ(without_control_bytes("plain text"), "plain text");
    EXPECT_EQ(without_control_bytes("\x1B[2J\x1B[31mred\x07\r\n\t\x7F!"), "[2J[31mred!");
    EXPECT_EQ(without_control_bytes(std::string("a\0b", 3)), "ab");
    EXPECT_EQ(without_control_bytes("\xC4\xDB\x80\xFF"), "\xC4\xDB\x80\xFF");  // CP437 glyphs stay
    EXPECT_EQ(without_control_bytes(""), "");
}

}  // namespace
}  // namespace plebix
