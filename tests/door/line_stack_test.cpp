// The caller's line as a stack of stages: every byte reaches a stage that changes bytes by
// either road, and the stages of a run sit in their order.

#include "door/line_stack.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_line.hpp"
#include "support/fakes.hpp"
#include "util/byte_span.hpp"

namespace plebix::testing {
namespace {

// Changes one byte and overrides only the byte road.
class ShoutingStage final : public LineStage {
public:
    using LineStage::LineStage;
    void send(std::uint8_t byte) override { below().send(byte == 'a' ? 'A' : byte); }
};

// Leaves the output alone.
class ListeningStage final : public InputStage {
public:
    using InputStage::InputStage;
};

// A line that counts how its bytes came.
class CountingLine final : public CallerLine {
public:
    void send(std::uint8_t byte) override {
        bytes.push_back(static_cast<char>(byte));
        ++byte_calls;
    }
    void send(std::span<const std::uint8_t> span) override {
        bytes.append(span.begin(), span.end());
        ++span_calls;
    }
    bool byte_waiting() override { return false; }
    std::uint8_t receive() override { return 0; }
    bool carrier_detect() override { return true; }
    void set_line_parameters(std::uint8_t) override {}
    bool flush_within(int) override { return true; }
    void drop_unsent() override {}
    int input_fd() const override { return -1; }
    void deinit() override {}

    std::string bytes;
    int byte_calls = 0;
    int span_calls = 0;
};

TEST(LineStage, AStageThatChangesOnlyBytesSeesEveryByteOfASpan) {
    CountingLine bottom;
    LineStack stack(bottom);
    stack.push<ShoutingStage>();
    stack.push<ListeningStage>();
    stack.top().send(byte_span(std::string_view("banana")));
    stack.top().send('a');
    EXPECT_EQ(bottom.bytes, "bAnAnAA");
}

TEST(LineStage, AStageThatLeavesTheOutputAlonePassesASpanWhole) {
    CountingLine bottom;
    LineStack stack(bottom);
    stack.push<ListeningStage>();
    stack.push<ListeningStage>();
    stack.top().send(byte_span(std::string_view("a whole screen")));
    EXPECT_EQ(bottom.bytes, "a whole screen");
    EXPECT_EQ(bottom.span_calls, 1);
    EXPECT_EQ(bottom.byte_calls, 0);
}

TEST(LineStack, AnEmptyStackIsTheBottom) {
    CountingLine bottom;
    LineStack stack(bottom);
    EXPECT_EQ(&stack.top(), &bottom);
}

// Telnet sits below the character set: a CP437 0xFF (no-break space) goes to a UTF-8
// caller as its glyph and is never doubled, to a CP437 caller doubled; commands are taken
// out of the typing before it is decoded.
TEST(CallerLineStack, TelnetSitsBelowTheCharacterSet) {
    struct Case {
        CallerCharset charset;
        std::string sent;
        std::string typed;
        std::string read;
    };
    const Case cases[] = {
        {CallerCharset::utf8, "\xc2\xa0", "\xff\xf1\xc3\xa9", "\x82"},
        {CallerCharset::cp437, "\xff\xff", "\xff\xf1\x82", "\x82"},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        KeyActivity activity(clock);
        ScriptedConsole console;
        FakeCallerLine bottom;
        DoorInfo info;
        info.telnet_line = true;
        info.charset = c.charset;
        LineStack stack = caller_line_stack(bottom, info, activity, console);
        stack.top().flush_within(0);
        bottom.take();  // the negotiation

        stack.top().send(0xFF);
        stack.top().flush_within(0);
        EXPECT_EQ(bottom.take(), c.sent);

        bottom.incoming = c.typed;
        std::string read;
        while (stack.top().byte_waiting()) read.push_back(static_cast<char>(stack.top().receive()));
        EXPECT_EQ(read, c.read);
    }
}

}  // namespace
}  // namespace plebix::testing
