#include "term/input.hpp"

#include <gtest/gtest.h>

#include "support/fakes.hpp"
#include "support/terminal_parts.hpp"

namespace plebix {
namespace {

using testing::ScriptExhausted;

class InputTest : public ::testing::Test, protected testing::TerminalParts {};

struct NumberCase {
    const char* typed;
    std::int16_t value;
    const char* echo;
};

class InputNumberTest : public InputTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(InputNumberTest, ReadsTheDigitsOfWhatWasTyped) {
    keys.type(GetParam().typed);
    EXPECT_EQ(in.input_number(), GetParam().value);
    EXPECT_EQ(line.take(), GetParam().echo);
}

INSTANTIATE_TEST_SUITE_P(Entries, InputNumberTest,
                         ::testing::Values(NumberCase{"12a3\r", 123, "12a3\n\r"},
                                           NumberCase{"123456\r", 12345, "12345\n\r"},  // a sixth is refused
                                           NumberCase{"\r", 0, "\n\r"},
                                           NumberCase{"abc\r", 0, "abc\n\r"},
                                           NumberCase{"65537\r", 1, "65537\n\r"},
                                           NumberCase{"40000\r", -25536, "40000\n\r"},
                                           NumberCase{"-7\r", 7, "-7\n\r"},
                                           NumberCase{"12\b3\r", 13, "12\b \b3\n\r"}));

TEST_F(InputTest, LineHoldsAtMost255Characters) {
    keys.type(std::string(300, 'k') + "\r");
    EXPECT_EQ(in.input_line(300), std::string(255, 'k'));
    EXPECT_EQ(line.take(), std::string(255, 'k') + "\n\r");
}

TEST_F(InputTest, KeysBeyondTheMaximumAreDroppedSilently) {
    keys.type("abcd\r");
    EXPECT_EQ(in.input_line(3), "abc");
    EXPECT_EQ(line.take(), "abc\n\r");
}

TEST_F(InputTest, BackspaceAndDeleteEraseButNotPastTheStart) {
    keys.type("\b\x7F" "ab\x7F" "c\b\bd\r");
    EXPECT_EQ(in.input_line(10), "d");
    EXPECT_EQ(line.take(), "ab\b \bc\b \b\b \bd\n\r");
}

TEST_F(InputTest, EmptyLineStillEchoesTheLineEnd) {
    keys.type("\r");
    EXPECT_EQ(in.input_line(3), "");
    EXPECT_EQ(line.take(), "\n\r");
}

TEST_F(InputTest, OnlyCarriageReturnEndsALine) {
    line.incoming = std::string("a\nb\x1B") + "\r";
    EXPECT_EQ(in.input_line(10), "a\nb\x1B");
}

TEST_F(InputTest, EditorWaitsInTheIdleCallAndRunsTheWatchdog) {
    keys.type("\r");
    in.input_line(3);
    EXPECT_EQ(hooks.idle_waits, 0);
    EXPECT_GE(hooks.watchdogs, 1);
    EXPECT_THROW(in.input_line(3), ScriptExhausted);  // nothing typed: it waits, it does not spin
}

TEST_F(InputTest, LocalKeysComeBeforeTheCallersAndBytesComeUnchanged) {
    line.incoming = "\x7F\x1B[A";
    keys.type("L");
    EXPECT_EQ(in.get_key(), 'L');
    EXPECT_EQ(in.get_key(), 0x7F);
    EXPECT_EQ(in.get_key(), 0x1B);
    EXPECT_EQ(in.get_key(), '[');
    EXPECT_EQ(in.get_key(), 'A');
}

TEST_F(InputTest, ExtendedLocalKeyReturnsItsScanCodeAfterTheRuntimeSawIt) {
    keys.type_extended(59);    // F1
    keys.type_extended(72);    // up arrow
    keys.type_extended(0x2E);  // Alt-C: the runtime runs the chat, the dialogue gets a full stop
    EXPECT_EQ(in.get_key(), 59);
    EXPECT_EQ(in.get_key(), 'H');
    EXPECT_EQ(in.get_key(), '.');
    EXPECT_EQ(hooks.sysop_keys, (std::vector<std::uint8_t>{59, 72, 46}));
}

TEST_F(InputTest, ExtendedKeyTypedIntoALineIsStoredAsItsScanCode) {
    keys.type_extended(46);  // Alt-C hands back a full stop
    keys.type("\r");
    EXPECT_EQ(in.input_line(5), ".");
}

TEST_F(InputTest, KeyWaitsCheckTheTimeOnEveryPass) {
    keys.type("x");
    in.get_key();
    EXPECT_GE(hooks.time_checks, 1);
    EXPECT_THROW(in.get_key(), ScriptExhausted);
}

TEST_F(InputTest, RemoteWaitKeyTakesTheCallersByteUnchangedAndNoLocalKey) {
    keys.type("L");
    line.incoming = "\x1B\x7F";
    EXPECT_EQ(in.remote_wait_key(), 0x1B);
    EXPECT_EQ(in.remote_wait_key(), 0x7F);
    EXPECT_FALSE(keys.exhausted());
    EXPECT_GE(hooks.time_checks, 2);
    EXPECT_EQ(hooks.idle_waits, 0);
}

TEST_F(InputTest, RemoteWaitKeyWaitsInTheIdleCallForTheByte) {
    hooks.on_idle.push_back([] {});
    hooks.on_idle.push_back([this] { line.incoming = "z"; });
    EXPECT_EQ(in.remote_wait_key(), 'z');
    EXPECT_EQ(hooks.idle_waits, 2);
    EXPECT_GE(hooks.time_checks, 3);
}

TEST_F(InputTest, LocalModeAsksNoLine) {
    out.attach_line(nullptr);
    line.incoming = "x";
    EXPECT_FALSE(in.key_waiting());
    EXPECT_FALSE(in.remote_key_waiting());
}

struct YesNoCase {
    const char* key;
    char answer;
};

class YesNoTest : public InputTest, public ::testing::WithParamInterface<YesNoCase> {};

TEST_P(YesNoTest, OnlyYIsYes) {
    keys.type(GetParam().key);
    EXPECT_EQ(in.yes_no(), GetParam().answer);
    EXPECT_EQ(line.take(), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, YesNoTest,
                         ::testing::Values(YesNoCase{"y", 'Y'}, YesNoCase{"Y", 'Y'}, YesNoCase{"n", 'N'},
                                           YesNoCase{"N", 'N'}, YesNoCase{"\r", 'N'}, YesNoCase{"\x1B", 'N'},
                                           YesNoCase{"q", 'N'}));

TEST_F(InputTest, HotkeyWaitsForAKeyOfTheSetAndUpperCasesIt) {
    keys.type("xq1b");
    EXPECT_EQ(in.input_hotkey("aB"), 'B');
    EXPECT_EQ(line.take(), "");
}

TEST_F(InputTest, MaskedInputEchoesTheMaskAndALoneLineFeed) {
    keys.type("se\bcre\x7Ft\r");
    EXPECT_EQ(in.input_masked('*', 4), "scrt");
    EXPECT_EQ(line.take(), "**\b \b***\b \b*\n");
}

TEST_F(InputTest, MaskedInputDropsKeysPastItsMaximum) {
    keys.type("abcdef\r");
    EXPECT_EQ(in.input_masked('#', 3), "abc");
    EXPECT_EQ(line.take(), "###\n");
}

TEST_F(InputTest, SpinnerTurnsItsMarkEveryFortyFiveMilliseconds) {
    keys.type("ab\r");
    EXPECT_EQ(in.input_spinner(2), "a");  // at most max - 1 characters
    const std::string erase = "\b \b";
    EXPECT_EQ(line.take(), " " + erase + "a-" + erase + "|" + erase + "\n\\");
    EXPECT_EQ(hooks.delays, (std::vector<int>{45, 45, 45}));
}

TEST(StripNonDigits, KeepsTheDigitsInOrder) {
    EXPECT_EQ(strip_non_digits("1x2"), "12");
    EXPECT_EQ(strip_non_digits("a1b2c3!"), "123");
    EXPECT_EQ(strip_non_digits("none"), "");
    EXPECT_EQ(strip_non_digits(""), "");
}

}  // namespace
}  // namespace plebix
