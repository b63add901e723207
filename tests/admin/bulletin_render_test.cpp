// The bulletin on a real terminal emulator (libvterm) of the width it was made for: every
// line must land on a row of its own, whole, so that nothing wrapped.

#include <gtest/gtest.h>

#include "admin/admin_fixture.hpp"
#include "e2e/screen_reader.hpp"
#include "support/case_name.hpp"

namespace plebix::testing {
namespace {

constexpr int kRows = 200;  // more than the bulletin's lines: nothing scrolls away

// The bulletin's lines as they should show: split at "\r\n", colour changes left out.
std::vector<std::string> shown_lines(const std::string& bulletin) {
    std::vector<std::string> lines(1);
    for (std::size_t at = 0; at < bulletin.size(); ++at) {
        if (bulletin[at] == '\x1B') {
            at = bulletin.find('m', at);
        } else if (bulletin.compare(at, 2, "\r\n") == 0) {
            lines.emplace_back();
            ++at;
        } else {
            lines.back() += bulletin[at];
        }
    }
    lines.pop_back();  // after the last "\r\n" only the final reset
    return lines;
}

struct RenderCase {
    const char* name;
    int width;
};

class BulletinOnATerminal : public AdminFixture, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(BulletinOnATerminal, ShowsEveryLineOnARowOfItsOwn) {
    write_topics(results_board());
    const AdminRun result = run({"bulletin", "--charset", "utf-8", "--width", std::to_string(GetParam().width)});
    ASSERT_EQ(result.code, 0) << result.err;
    const std::vector<std::string> lines = shown_lines(result.out);
    ASSERT_LT(static_cast<int>(lines.size()), kRows);

    ScreenReader terminal(GetParam().width, kRows);
    terminal.feed(result.out);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        EXPECT_EQ(terminal.row_text(row), lines[i].substr(0, lines[i].find_last_not_of(' ') + 1)) << "row " << row;
    }
    // A wrapped line would have pushed the cursor past the last row the lines account for.
    EXPECT_EQ(terminal.cursor_row(), static_cast<int>(lines.size()) + 1);
    EXPECT_EQ(terminal.cursor_column(), 1);
}

INSTANTIATE_TEST_SUITE_P(Bulletin, BulletinOnATerminal,
                         ::testing::Values(RenderCase{"columns_80", 80}, RenderCase{"columns_40", 40}), CaseName{});

using BulletinColours = AdminFixture;

TEST_F(BulletinColours, DrawTheBarsInTheDoorsGreens) {
    write_topics({{0, topic_with("Open?", {{"Yes", 1}, {"No", 0}})}});
    const AdminRun result = run({"bulletin", "--charset", "utf-8"});
    ScreenReader terminal(80, kRows);
    terminal.feed(result.out);
    // Row 4 is "  1. Yes ... 100%": its bar is light green full blocks, row 5's dark grey shade.
    const int bar_column = 38;
    const ScreenCell full = terminal.cell(bar_column, 4);
    EXPECT_EQ(full.text, "\u2588");
    EXPECT_EQ(full.foreground, kAnsiGreen);  // made light by bold
    EXPECT_TRUE(full.bold);
    const ScreenCell empty = terminal.cell(bar_column, 5);
    EXPECT_EQ(empty.text, "\u2591");
    EXPECT_EQ(empty.foreground, kAnsiBlack);  // made dark grey by bold
    EXPECT_TRUE(empty.bold);
}

}  // namespace
}  // namespace plebix::testing
