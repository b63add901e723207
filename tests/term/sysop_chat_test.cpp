#include "term/sysop_chat.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/case_name.hpp"
#include "support/colors.hpp"
#include "support/fakes.hpp"
#include "support/terminal_parts.hpp"
#include "term/drawing.hpp"
#include "term/screen_picture.hpp"

namespace plebix {
namespace {

using testing::CapturingLine;
using testing::FakeHooks;
using testing::ScriptedKeyboard;
using testing::ScriptExhausted;

// The bytes of a cursor move, written out here rather than taken from the code.
std::string at(int column, int row) { return "\x1B[" + std::to_string(row) + ';' + std::to_string(column) + 'H'; }

// A half's new line on a screen row: to its start, cleared, to its start again.
std::string fresh_line(int row) { return at(1, row) + "\x1B[K" + at(1, row); }

std::string fresh_lines(std::vector<int> rows) {
    std::string bytes;
    for (const int row : rows) bytes += fresh_line(row);
    return bytes;
}

const std::string kErase = "\x1B[1D \x1B[1D";
const std::string kClearScreen = "\x1B[2J\x1B[H";
// The fixture's screens are blank in light grey before a chat, so its end repaints that.
const std::string kRepaintOfBlank = repaint_bytes(Frame{}, 1, kScreenRows, 7, 0);

std::string padded(std::string text) {
    text.resize(kScreenColumns, ' ');
    return text;
}

// The local screen's rows by number, 1-25 (index 0 unused).
std::vector<std::string> screen_rows(const Console& console) {
    std::vector<std::string> rows(kScreenRows + 1);
    for (int row = 1; row <= kScreenRows; ++row) rows[static_cast<std::size_t>(row)] = console.row_text(row);
    return rows;
}

std::vector<std::string> blank_screen() {
    std::vector<std::string> rows(kScreenRows + 1, padded(""));
    rows[0].clear();
    return rows;
}

// What the caller and the local screen showed when the door first waited with nothing
// left to read.
struct Snapshot {
    std::string sent;
    std::vector<std::string> rows;
    std::pair<int, int> cursor;  // column, row

    const std::string& row(int number) const { return rows.at(static_cast<std::size_t>(number)); }
};

class SysopChatTest : public ::testing::Test, protected testing::TerminalParts {
protected:
    // Runs the chat on the keys and bytes scripted so far; at the first idle pass it keeps
    // a snapshot and the sysop ends the chat with Escape.
    Snapshot chat_until_idle() {
        Snapshot snapshot;
        hooks.on_idle.push_back([&] {
            snapshot = {line.sent, screen_rows(console), {console.cursor_column(), console.cursor_row()}};
            keys.type("\x1B");
        });
        sysop_chat(out, in, names);
        return snapshot;
    }

    // The frame's bytes as the caller must receive them, its rules as drawing sends them.
    std::string opening(const std::string& sysop_text, const std::string& caller_text) {
        ScriptedKeyboard no_keys;
        FakeHooks quiet{no_keys};
        Console scratch;
        Output drawn{scratch, quiet};
        CapturingLine rules;
        drawn.attach_line(&rules);
        draw_hline(drawn, 1, 1, 79, 0xB2);
        draw_hline(drawn, 1, 10, 79, 0xC4);
        draw_hline(drawn, 1, 19, 79, 0xB2);
        const std::string names_shown = at(5, 1) + sysop_text + at(5, 19) + caller_text;
        return testing::color(PcColor::white) + kClearScreen + rules.sent + names_shown + at(1, 2);
    }

    // What the caller received after the frame for the fixture's names, once the frame
    // was checked.
    std::string after_opening(const std::string& sent) {
        const std::string frame = opening(" Sam Sysop ", " Cal Caller ");
        EXPECT_EQ(sent.substr(0, frame.size()), frame);
        return sent.substr(std::min(frame.size(), sent.size()));
    }

    ChatNames names{"Sam", "Sysop", "Cal", "Caller"};
};

// ---- The frame ----

TEST_F(SysopChatTest, OpensWithTheFrameInWhiteOnBlackAndTheCursorInTheSysopsHalf) {
    const Snapshot shown = chat_until_idle();
    EXPECT_EQ(shown.sent, opening(" Sam Sysop ", " Cal Caller "));

    const std::string dark(79, '\xB2');
    EXPECT_EQ(shown.row(1), padded(dark.substr(0, 4) + " Sam Sysop " + dark.substr(15)));
    EXPECT_EQ(shown.row(10), padded(std::string(79, '\xC4')));
    EXPECT_EQ(shown.row(19), padded(dark.substr(0, 4) + " Cal Caller " + dark.substr(16)));
    for (int row : {2, 9, 11, 18, 20}) EXPECT_EQ(shown.row(row), padded("")) << row;
    EXPECT_EQ(shown.cursor, std::pair(1, 2));
}

TEST_F(SysopChatTest, NamesReachTheScreensWithoutControlBytes) {
    names = {"Ev\x1B[2Jil", "Sys\aop", "Cal\r\n", "\x1B[31mRed\x7F"};
    const Snapshot shown = chat_until_idle();
    EXPECT_EQ(shown.sent, opening(" Ev[2Jil Sysop ", " Cal [31mRed "));
    EXPECT_EQ(shown.row(1).substr(4, 15), " Ev[2Jil Sysop ");
    EXPECT_EQ(shown.row(19).substr(4, 13), " Cal [31mRed ");
}

// ---- Typing into the halves ----

struct TypingCase {
    const char* name;
    std::string sysop_keys;
    std::string caller_bytes;
    std::string sent;  // after the frame
    std::vector<std::pair<int, std::string>> rows;
    std::pair<int, int> cursor;  // column, row
};

void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.name; }

class ChatTypingTest : public SysopChatTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(ChatTypingTest, EchoesToBothScreens) {
    const TypingCase& c = GetParam();
    keys.type(c.sysop_keys);
    line.incoming = c.caller_bytes;
    const Snapshot shown = chat_until_idle();
    EXPECT_EQ(after_opening(shown.sent), c.sent);
    for (const auto& [row, text] : c.rows) EXPECT_EQ(shown.row(row), padded(text)) << row;
    EXPECT_EQ(shown.cursor, c.cursor);
}

const std::string k79a(79, 'a');
const std::string k79x(79, 'x');
// Line 2 holds "old" when the ring comes round to it again.
const std::string kOldOnLineTwoThenBackToLineOne = "\rold" + std::string(7, '\r');

INSTANTIATE_TEST_SUITE_P(
    SysopChat, ChatTypingTest,
    ::testing::Values(
        TypingCase{"SysopLineFullAfter79CharactersGoesOnAtAClearedNextLine",
                   kOldOnLineTwoThenBackToLineOne + k79a + "b",
                   "",
                   fresh_line(3) + "old" + fresh_lines({4, 5, 6, 7, 8, 9, 2}) + k79a + fresh_line(3) + "b",
                   {{2, k79a}, {3, "b"}},
                   {2, 3}},
        TypingCase{"CallerLineFullAfter79CharactersGoesOnAtAClearedNextLine",
                   "",
                   kOldOnLineTwoThenBackToLineOne + k79a + "b",
                   at(1, 11) + fresh_line(12) + "old" + fresh_lines({13, 14, 15, 16, 17, 18, 11}) + k79a +
                       fresh_line(12) + "b",
                   {{11, k79a}, {12, "b"}},
                   {2, 12}},
        TypingCase{"SysopEnterOnLineEightComesBackToAClearedLineOne",
                   "first" + std::string(8, '\r') + "x",
                   "",
                   "first" + fresh_lines({3, 4, 5, 6, 7, 8, 9, 2}) + "x",
                   {{2, "x"}},
                   {2, 2}},
        TypingCase{"CallerEnterOnLineEightComesBackToAClearedLineOne",
                   "",
                   "first" + std::string(8, '\r') + "x",
                   at(1, 11) + "first" + fresh_lines({12, 13, 14, 15, 16, 17, 18, 11}) + "x",
                   {{11, "x"}},
                   {2, 11}},
        TypingCase{"BackspaceAtColumnOneDoesNothingNotEvenOnALaterLine",
                   "\bab\r\bc",
                   "",
                   "ab" + fresh_line(3) + "c",
                   {{2, "ab"}, {3, "c"}},
                   {2, 3}},
        TypingCase{"BackspaceWipesOneCharacter", "abc\bd", "", "abc" + kErase + "d", {{2, "abd"}}, {4, 2}},
        // The wipe gives the column back: the line is full after 79 more, not 78.
        TypingCase{"BackspaceGivesTheColumnBack",
                   "a\b" + k79x + "y",
                   "",
                   "a" + kErase + k79x + fresh_line(3) + "y",
                   {{2, k79x}, {3, "y"}},
                   {2, 3}},
        // A caller's terminal sends DEL for its Backspace key.
        TypingCase{"CallersDeleteWipesLikeBackspace",
                   "",
                   "ab\x7F"
                   "c",
                   at(1, 11) + "ab" + kErase + "c",
                   {{11, "ac"}},
                   {3, 11}},
        TypingCase{"ExtendedKeysTypeNothing",
                   std::string("\0;", 2) + "z",
                   "\x1B[A"
                   "k\x1BOP",
                   "z" + at(1, 11) + "k",
                   {{2, "z"}, {11, "k"}},
                   {2, 11}},
        TypingCase{"CallersLeftErasesLikeBackspace", "", "ab\x1B[D", at(1, 11) + "ab" + kErase, {{11, "a"}}, {2, 11}},
        // One key from each side a pass, the sysop's first; each side moves the cursor
        // to its own half before its character shows.
        TypingCase{"AlternatingSidesEachMoveTheCursorToTheirOwnHalf",
                   "ab",
                   "xy",
                   "a" + at(1, 11) + "x" + at(2, 2) + "b" + at(2, 11) + "y",
                   {{2, "ab"}, {11, "xy"}},
                   {3, 11}}),
    testing::CaseName());

TEST_F(SysopChatTest, TheTimeKeysWorkInsideTheChatButAltCOpensNoSecondChat) {
    keys.type_extended(kAltCScanCode);
    keys.type_extended(kAltF6ScanCode);
    keys.type("a");
    const Snapshot shown = chat_until_idle();
    EXPECT_EQ(hooks.sysop_keys, std::vector<std::uint8_t>{kAltF6ScanCode});
    EXPECT_EQ(after_opening(shown.sent), "a");
}

// ---- The end ----

TEST_F(SysopChatTest, SysopsEscapeEndsTheChatAfterThePassAndRepaintsTheScreen) {
    keys.type(
        "hi\x1B"
        "later");
    line.incoming = "xyz";
    sysop_chat(out, in, names);

    // The pass that took Escape still takes the caller's byte; nothing after it is read.
    // Escape moves no cursor.
    EXPECT_EQ(after_opening(line.sent),
              "h" + at(1, 11) + "x" + at(2, 2) + "i" + at(2, 11) + "y" + "z" + kRepaintOfBlank);
    EXPECT_EQ(line.incoming, "");
    EXPECT_FALSE(keys.exhausted());
    EXPECT_EQ(screen_rows(console), blank_screen());
    EXPECT_EQ(hooks.idle_waits, 0);
}

TEST_F(SysopChatTest, CallersEscapeEndsTheChatOnceItsWaitIsOver) {
    keys.type("ab");
    line.incoming = "x\x1B";
    hooks.on_idle.push_back([this] { hooks.ms += KeyDecoder::kCallerEscapeTimeoutMs; });
    sysop_chat(out, in, names);

    // Escape itself is not echoed.
    EXPECT_EQ(after_opening(line.sent), "a" + at(1, 11) + "x" + at(2, 2) + "b" + kRepaintOfBlank);
    EXPECT_EQ(screen_rows(console), blank_screen());
}

TEST_F(SysopChatTest, CallersCursorKeyIsNoEscape) {
    line.incoming = "\x1B[Ahi";
    hooks.on_idle.push_back([this] { keys.type("\x1B"); });
    sysop_chat(out, in, names);
    EXPECT_EQ(after_opening(line.sent), at(1, 11) + "hi" + kRepaintOfBlank);
}

// What was on both screens before the chat is there again after it, to the cell, with
// the cursor and the pen where they were.
TEST_F(SysopChatTest, BothScreensArePutBackAsTheyStoodBeforeTheChat) {
    console.set_window(1, 1, kScreenColumns, 24);  // row 25 is the status line's
    out.set_color(PcColor::yellow, PcBackground::blue);
    out.goto_xy(3, 5);
    out.send_string("Topic: Half a li");
    out.set_color(PcColor::light_green, PcBackground::black);
    console.move_cursor(20, 5);
    const Frame before = console.frame();
    const ScreenPicture picture = take_picture(out);
    line.take();

    keys.type("hello\x1B");
    sysop_chat(out, in, names);

    EXPECT_EQ(console.frame(), before);
    EXPECT_EQ(console.text_color(), 10);
    EXPECT_EQ(console.background(), 0);
    EXPECT_EQ(out.color_state().foreground, picture.colors.foreground);
    EXPECT_EQ(out.color_state().background, picture.colors.background);
    const std::string sent = line.take();
    const std::string repaint = repaint_bytes(before, 1, 24, 10, 0);
    ASSERT_GE(sent.size(), repaint.size());
    EXPECT_EQ(sent.substr(sent.size() - repaint.size()), repaint);
}

// ---- Waiting ----

TEST_F(SysopChatTest, WaitsInTheIdleCallUntilTheCallerTypes) {
    hooks.on_idle.push_back([] {});
    hooks.on_idle.push_back([this] { line.incoming = "k\x1B"; });
    hooks.on_idle.push_back([this] { hooks.ms += KeyDecoder::kCallerEscapeTimeoutMs; });
    sysop_chat(out, in, names);
    EXPECT_EQ(hooks.idle_waits, 3);
    EXPECT_EQ(after_opening(line.sent), at(1, 11) + "k" + kRepaintOfBlank);
}

TEST_F(SysopChatTest, AHangUpWhileNobodyTypesEndsTheRunAtTheNextPass) {
    hooks.on_idle.push_back([this] { hooks.carrier_lost = true; });
    EXPECT_THROW(sysop_chat(out, in, names), EndOfRun);
    EXPECT_EQ(hooks.idle_waits, 1);
}

TEST_F(SysopChatTest, LocalModeReadsOnlyTheLocalKeyboard) {
    out.attach_line(nullptr);
    in.attach_line(nullptr);
    line.incoming = "\x1B";
    keys.type("solo");
    EXPECT_THROW(sysop_chat(out, in, names), ScriptExhausted);  // the caller's Escape is never read
    EXPECT_EQ(console.row_text(2), padded("solo"));
}

}  // namespace
}  // namespace plebix
