#include "admin/readable_text.hpp"

#include <gtest/gtest.h>

namespace plebix {
namespace {

using namespace std::literals;

TEST(ReadableText, ConvertsThePcCharacterSetToUtf8) {
    EXPECT_EQ(readable_text("Caf\x82 \xC9\xCD\xBB \xE1"sv), "Caf\u00E9 \u2554\u2550\u2557 \u00DF");
}

TEST(ReadableText, LeavesOutEveryControlByte) {
    // An escape sequence a caller typed, a line break and DEL: none may reach a terminal.
    EXPECT_EQ(readable_text("\x1B[2JRed\r\nalert\x7F\x01\x1F\0!"sv), "[2JRedalert!");
}

TEST(ReadableName, JoinsTheNamesOnlyWhenThereIsALastName) {
    EXPECT_EQ(readable_name("John", "Smith"), "John Smith");
    EXPECT_EQ(readable_name("Sysop", ""), "Sysop");
    EXPECT_EQ(readable_name("Sysop", "\x1B"), "Sysop");
}

}  // namespace
}  // namespace plebix
