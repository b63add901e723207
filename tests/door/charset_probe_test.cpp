// Asking the caller's terminal whether it speaks UTF-8: the answer picked out of the
// caller's bytes, the choice it makes, and the wait when no answer comes.

#include "door/charset_probe.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "support/case_name.hpp"
#include "support/fake_line.hpp"

namespace plebix::testing {
namespace {

// The terminal's bytes are already waiting on the line when the question is asked, so an answer
// and typed keys can stand in any order in one string.
struct Answer {
    const char* name;
    std::string from_terminal;
    CallerCharset charset;
    std::string typed;  // what the door reads afterwards
};

class AskCallerCharset : public ::testing::TestWithParam<Answer> {};

TEST_P(AskCallerCharset, PicksTheCharsetAndKeepsWhatWasTyped) {
    const Answer& answer = GetParam();
    FakeCallerLine below;
    ScriptedConsole device;
    CharsetLine line(below, CallerCharset::cp437);
    below.incoming = answer.from_terminal;
    const CallerCharset charset = ask_caller_charset(line, device);
    EXPECT_EQ(charset, answer.charset);
    line.set_charset(charset);
    std::string typed;
    while (line.byte_waiting()) typed.push_back(static_cast<char>(line.receive()));
    EXPECT_EQ(typed, answer.typed);
    line.flush_within(0);
    // A terminal that reads UTF-8 draws the bytes C3 A9 as one glyph and reports column 2; one
    // that shows a glyph for each byte reports column 3.
    EXPECT_EQ(below.take(), "\r\xc3\xa9\x1b[6n\r\x1b[K") << "the question, and the line erased";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AskCallerCharset,
    ::testing::Values(Answer{"Utf8Terminal", "\x1b[12;2R", CallerCharset::utf8, ""},
                      Answer{"Cp437Terminal", "\x1b[12;3R", CallerCharset::cp437, ""},
                      Answer{"TypingAroundTheAnswer", "v\x1b[1;2R\u00e9", CallerCharset::utf8, "v\x82"},
                      Answer{"AnArrowKeyIsNoAnswer", "\x1b[A\x1b[3;2R", CallerCharset::utf8, "\x1b[A"},
                      Answer{"ABrokenAnswerIsTyping", "\x1b[3;Xq", CallerCharset::cp437, "\x1b[3;Xq"},
                      // 2 more than the largest 32-bit number: no column 2.
                      Answer{"AHugeColumnIsNoUtf8Terminal", "\x1b[1;4294967298R", CallerCharset::cp437, ""}),
    CaseName());

TEST(AskCallerCharset, NoAnswerWithinHalfASecondIsCp437) {
    FakeCallerLine below;
    ScriptedConsole device;
    CharsetLine line(below, CallerCharset::cp437);
    EXPECT_EQ(ask_caller_charset(line, device), CallerCharset::cp437);
    // The waits asked of the console must add up to the whole limit, neither cut short nor
    // overrun.
    EXPECT_EQ(std::accumulate(device.sleeps.begin(), device.sleeps.end(), 0), kCharsetAnswerWaitMs);
}

TEST(AskCallerCharset, TheAnswerEndsTheWaitAtOnce) {
    FakeCallerLine below;
    ScriptedConsole device;
    CharsetLine line(below, CallerCharset::cp437);
    below.incoming = "\x1b[1;2R";
    ask_caller_charset(line, device);
    // With the answer already on the line, not one sleep may be asked for.
    EXPECT_TRUE(device.sleeps.empty());
}

}  // namespace
}  // namespace plebix::testing
