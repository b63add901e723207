// The bulletin on a real terminal emulator (libvterm) of the width it was made for: every
// line must land on a row of its own, whole, so that nothing wrapped.

#include <vterm.h>

#include <gtest/gtest.h>

#include <memory>

#include "admin/admin_fixture.hpp"
#include "support/case_name.hpp"
#include "util/utf8.hpp"

namespace plebix::testing {
namespace {

constexpr int kRows = 200;  // more than the bulletin's lines: nothing scrolls away

struct Terminal {
    explicit Terminal(int width) : vt(vterm_new(kRows, width), vterm_free), columns(width) {
        vterm_set_utf8(vt.get(), 1);
        screen = vterm_obtain_screen(vt.get());
        vterm_screen_reset(screen, 1);
    }
    void feed(const std::string& bytes) { vterm_input_write(vt.get(), bytes.data(), bytes.size()); }
    VTermScreenCell cell(int row, int column) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
        return cell;
    }
    // The row's characters, trailing blanks left off.
    std::string row_text(int row) const {
        std::string text;
        for (int column = 0; column < columns; ++column) {
            const uint32_t c = cell(row, column).chars[0];
            append_utf8(text, c == 0 ? U' ' : static_cast<char32_t>(c));
        }
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    VTermPos cursor() const {
        VTermPos position{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt.get()), &position);
        return position;
    }

    std::unique_ptr<VTerm, void (*)(VTerm*)> vt;
    VTermScreen* screen = nullptr;
    int columns;
};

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

    Terminal terminal(GetParam().width);
    terminal.feed(result.out);
    for (std::size_t row = 0; row < lines.size(); ++row) {
        EXPECT_EQ(terminal.row_text(static_cast<int>(row)), lines[row].substr(0, lines[row].find_last_not_of(' ') + 1))
            << "row " << row;
    }
    // A wrapped line would have pushed the cursor past the last row the lines account for.
    EXPECT_EQ(terminal.cursor().row, static_cast<int>(lines.size()));
    EXPECT_EQ(terminal.cursor().col, 0);
}

INSTANTIATE_TEST_SUITE_P(Bulletin, BulletinOnATerminal,
                         ::testing::Values(RenderCase{"columns_80", 80}, RenderCase{"columns_40", 40}), CaseName{});

using BulletinColours = AdminFixture;

TEST_F(BulletinColours, DrawTheBarsInTheDoorsGreens) {
    write_topics({{0, topic_with("Open?", {{"Yes", 1}, {"No", 0}})}});
    const AdminRun result = run({"bulletin", "--charset", "utf-8"});
    Terminal terminal(80);
    terminal.feed(result.out);
    // Row 3 is "  1. Yes ... 100%": its bar is light green full blocks, row 4's dark grey shade.
    const int bar_column = 37;
    const VTermScreenCell full = terminal.cell(3, bar_column);
    EXPECT_EQ(full.chars[0], 0x2588u);
    ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&full.fg));
    EXPECT_EQ(full.fg.indexed.idx, 2);  // green, made light by bold
    EXPECT_TRUE(full.attrs.bold);
    const VTermScreenCell empty = terminal.cell(4, bar_column);
    EXPECT_EQ(empty.chars[0], 0x2591u);
    ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&empty.fg));
    EXPECT_EQ(empty.fg.indexed.idx, 0);  // black, made dark grey by bold
    EXPECT_TRUE(empty.attrs.bold);
}

}  // namespace
}  // namespace plebix::testing
