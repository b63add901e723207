#include "term/drawing.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/terminal_parts.hpp"

namespace plebix {
namespace {

class DrawingTest : public ::testing::Test, protected testing::TerminalParts {};

TEST_F(DrawingTest, HorizontalLineFillsColumnsOneTo79) {
    draw_hline(out, 1, 10, 79, 0xC4);
    EXPECT_EQ(line.take(), "\x1B[10;1H" + std::string(79, '\xC4'));
    EXPECT_EQ(console.row_text(10), std::string(79, '\xC4') + " ");
    EXPECT_EQ(console.row_text(9), std::string(80, ' '));
    EXPECT_EQ(console.row_text(11), std::string(80, ' '));
    EXPECT_EQ(console.cursor_column(), 80);
    EXPECT_EQ(console.cursor_row(), 10);
}

// Where on the line each watchdog fell, in bytes sent before it.
class WitnessHooks final : public DoorHooks {
public:
    explicit WitnessHooks(const testing::CapturingLine& line) : line_(line) {}
    void door_watchdog() override { watchdogs_at.push_back(line_.sent.size()); }
    void check_time() override {}
    void release_timeslice() override {}
    void delay_ms(int) override {}
    bool sysop_key(std::uint8_t) override { return false; }
    std::int64_t now_ms() override { return 0; }

    std::vector<std::size_t> watchdogs_at;

private:
    const testing::CapturingLine& line_;
};

// A caller who hung up during a drawing is noticed once it is all sent, not later.
TEST(DrawingOrderTest, HorizontalLineEndsWithTheWatchdogAfterItsLastByte) {
    testing::CapturingLine line;
    WitnessHooks hooks{line};
    Console console;
    Output out{console, hooks};
    out.attach_line(&line);
    draw_hline(out, 1, 1, 5, 0xC4);
    ASSERT_FALSE(hooks.watchdogs_at.empty());
    EXPECT_EQ(hooks.watchdogs_at.back(), line.sent.size());
}

}  // namespace
}  // namespace plebix
