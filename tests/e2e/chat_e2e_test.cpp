// The sysop's chat with a remote caller, as a sysop would try it with the real door: the
// caller on one pty (read as CP437), the sysop at the console on another (read as UTF-8).
// Alt-C opens the split screen on both ends from any key wait; each side types into its
// own half; Escape from either side puts both screens back as they were and the waiting
// dialogue goes on; the carrier and the status clock keep being watched while the chat is
// open.

#include "e2e/line_drop.hpp"
#include "e2e/remote_run.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plebix {
namespace {

using namespace std::chrono_literals;

// The sysop's keys as an xterm sends them: Alt-C is ESC c, Backspace is DEL. A lone ESC
// is Escape once nothing follows it for a moment.
constexpr std::string_view kAltC =
    "\x1b"
    "c";
constexpr std::string_view kEscape = "\x1b";
constexpr std::string_view kConsoleBackspace = "\x7f";

// Rows 1 to 24 are the picture the door draws on both screens; the console's row 25 is
// its status line.
constexpr int kPictureRows = 24;
constexpr int kStatusRow = 25;
constexpr int kAnsiLightGrey = 7;

std::string repeated(std::string_view glyph, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += glyph;
    return text;
}

// A name row: dark shade over 79 columns with " <first> <last> " from column 5.
std::string name_row(std::string_view full_name) {
    const std::string label = " " + std::string(full_name) + " ";
    return repeated("▓", 4) + label + repeated("▓", 79 - 4 - label.size());
}

// The whole chat picture with these lines in the sysop's half (rows 2-9) and the caller's
// half (rows 11-18); everything else blank.
std::vector<std::string> chat_picture(const std::vector<std::string>& sysop_lines,
                                      const std::vector<std::string>& caller_lines) {
    std::vector<std::string> rows(kPictureRows);
    rows[0] = name_row("Sam Sysop");
    rows[9] = repeated("─", 79);
    rows[18] = name_row("Jane Caller");
    for (std::size_t i = 0; i < sysop_lines.size(); ++i) rows[1 + i] = sysop_lines[i];
    for (std::size_t i = 0; i < caller_lines.size(); ++i) rows[10 + i] = caller_lines[i];
    return rows;
}

// Waits until rows 1 onwards of the end's screen read exactly these; throws with every
// screen when they do not.
void await_picture(PtySession& door, const FarEnd& end, const std::vector<std::string>& rows) {
    const auto shown = [&rows](const ScreenReader& screen) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (screen.row_text(static_cast<int>(i) + 1) != rows[i]) return false;
        }
        return true;
    };
    if (!door.wait_until(end, shown, kScreenTimeout)) {
        std::string wanted;
        for (const std::string& row : rows) wanted += "  [" + row + "]\n";
        throw std::runtime_error("waited in vain for the picture\n" + wanted + door.describe());
    }
}

// What a screen shows on rows 1-24, cell for cell: each glyph and its background, and the
// colour of each glyph that is no blank (a blank shows no foreground); and the cursor. The
// terminal's own colours count as what a BBS terminal shows for them, light grey on black.
struct ShownPicture {
    std::vector<std::string> cells;
    int cursor_column = 0;
    int cursor_row = 0;
    bool operator==(const ShownPicture&) const = default;

    static ShownPicture of(const ScreenReader& screen) {
        ShownPicture picture{{}, screen.cursor_column(), screen.cursor_row()};
        for (int row = 1; row <= kPictureRows; ++row) {
            for (int column = 1; column <= screen.columns(); ++column) {
                const ScreenCell& cell = screen.cell(column, row);
                const int background = cell.background == kDefaultColor ? kAnsiBlack : cell.background;
                const int foreground = cell.foreground == kDefaultColor ? kAnsiLightGrey : cell.foreground;
                std::string shown = cell.text + " bg " + std::to_string(background);
                if (cell.text != " ") shown += " fg " + std::to_string(foreground) + (cell.bold ? " bold" : "");
                picture.cells.push_back(shown);
            }
        }
        return picture;
    }
};

// Waits until the end's screen shows the picture again; throws with every screen when it
// does not.
void await_same_picture(PtySession& door, const FarEnd& end, const ShownPicture& picture) {
    const auto same = [&picture](const ScreenReader& screen) { return ShownPicture::of(screen) == picture; };
    if (!door.wait_until(end, same, kScreenTimeout)) {
        throw std::runtime_error("the screen was not put back as it stood before the chat; " + door.describe());
    }
}

void expect_cursor_at(const FarEnd& end, int column, int row) {
    EXPECT_EQ(end.screen().cursor_column(), column) << end.screen().dump();
    EXPECT_EQ(end.screen().cursor_row(), row) << end.screen().dump();
}

// A remote run seen as the chat's two typists: the caller on the line, the sysop at the
// console. Each piece typed is waited for on the caller's screen before the test goes on,
// so that keys of the two sides really come in turn.
class ChatRun {
public:
    ChatRun(const VotingBoard& board, RemoteCaller caller) : run_(board, caller) {}

    PtySession& door() { return run_.door(); }
    FarEnd& caller() { return run_.caller_end(); }
    FarEnd& console() { return run_.console(); }
    RemoteRun& run() { return run_; }

    void open_chat() {
        door().send(console(), kAltC);
        const std::vector<std::string> empty = chat_picture({}, {});
        await_picture(door(), caller(), empty);
        await_picture(door(), console(), empty);
    }
    void sysop_types(std::string_view keys, std::string_view shown) { type(console(), keys, shown); }
    void caller_types(std::string_view keys, std::string_view shown) { type(caller(), keys, shown); }

private:
    void type(FarEnd& end, std::string_view keys, std::string_view shown) {
        door().send(end, keys);
        if (!door().wait_for_text(caller(), shown, kScreenTimeout)) {
            throw std::runtime_error("typed text \"" + std::string(shown) + "\" not shown; " + door().describe());
        }
    }

    RemoteRun run_;
};

// A DORINFO drop file names the sysop, Sam Sysop, as well as the caller, Jane Caller.
RemoteCaller jane(LineKind line = LineKind::standard_pty) {
    RemoteCaller caller;
    caller.drop_file = DropKind::dorinfo;
    caller.drop.full_name = "Jane Caller";
    caller.line = line;
    return caller;
}

class Chat : public ::testing::Test {
protected:
    VotingBoard board;
};

// --- The chat at the menu prompt ------------------------------------------------------

TEST_F(Chat, AltCAtTheMenuDrawsBothNameRowsAndTheDividerOnBothScreens) {
    ChatRun chat(board, jane());
    await_prompt(chat.door(), kMenuPrompt);
    chat.open_chat();  // waits for the exact picture on both screens
    expect_cursor_at(chat.caller(), 1, 2);
    expect_cursor_at(chat.console(), 1, 2);
    // The status line stays the console's own.
    EXPECT_EQ(chat.console().screen().find_column(kStatusRow, "Jane Caller"), 5) << chat.door().describe();
}

TEST_F(Chat, EachSidesTypingStandsInItsOwnHalfOnBothScreens) {
    ChatRun chat(board, jane());
    await_prompt(chat.door(), kMenuPrompt);
    chat.open_chat();

    // Turn about, so that every piece first takes the screen cursor to the typist's half;
    // each side corrects a typo with its own terminal's Backspace (DEL from the console's
    // xterm, BS from the caller's).
    chat.sysop_types("Hellp", "Hellp");
    chat.caller_types("Hi", "Hi");
    chat.sysop_types(std::string(kConsoleBackspace) + "o Jane", "Hello Jane");
    chat.caller_types("  Sa\bam", "Hi  Sam");
    chat.sysop_types("\rHow are you?", "How are you?");
    chat.caller_types("\rFine", "Fine");

    const std::vector<std::string> picture = chat_picture({"Hello Jane", "How are you?"}, {"Hi  Sam", "Fine"});
    await_picture(chat.door(), chat.caller(), picture);
    await_picture(chat.door(), chat.console(), picture);
    expect_cursor_at(chat.caller(), 5, 12);
    expect_cursor_at(chat.console(), 5, 12);
}

TEST_F(Chat, EscapeFromTheCallerPutsBothScreensBackAndTheMenuGoesOn) {
    board.write_file("USER.MNU", "\x1b[0;1;33m\x1b[44mTea room menu\n\r\x1b[0m\xC9\xCD\xCD\xBB\n\r");
    ChatRun chat(board, jane());
    PtySession& door = chat.door();
    await_prompt(door, kMenuPrompt);
    // The console is drawn when the door waits, a moment after the caller's screen.
    ASSERT_TRUE(door.wait_for_text(chat.console(), kMenuPrompt, kScreenTimeout)) << door.describe();
    const ShownPicture caller_before = ShownPicture::of(chat.caller().screen());
    const ShownPicture console_before = ShownPicture::of(chat.console().screen());

    chat.open_chat();
    chat.sysop_types("Anything else?", "Anything else?");
    chat.caller_types("No, bye", "No, bye");
    door.send(chat.caller(), kEscape);

    await_same_picture(door, chat.caller(), caller_before);
    await_same_picture(door, chat.console(), console_before);
    // The menu line is as empty as it was: Q quits.
    door.send("Q\r");
    EXPECT_EQ(door.wait_exit(kExitTimeout), 0) << door.describe();
}

// --- The chat in the middle of a dialogue ---------------------------------------------

TEST_F(Chat, AltCDuringAHalfTypedTopicLeavesTheScreensAndTheLineAsTheyWere) {
    ChatRun chat(board, jane());
    PtySession& door = chat.door();
    answer(door, kMenuPrompt, "A\r");
    answer(door, "Topic:", "Tea");
    await_text(door, "Topic: Tea");
    ASSERT_TRUE(door.wait_for_text(chat.console(), "Topic: Tea", kScreenTimeout)) << door.describe();
    const ShownPicture caller_before = ShownPicture::of(chat.caller().screen());
    const ShownPicture console_before = ShownPicture::of(chat.console().screen());

    chat.open_chat();
    chat.sysop_types("Please keep it short", "Please keep it short");
    door.send(chat.console(), kEscape);
    await_same_picture(door, chat.caller(), caller_before);
    await_same_picture(door, chat.console(), console_before);

    // The caller finishes the line where it stood.
    door.send(" or coffee\r");
    ASSERT_TRUE(door.wait_for_text(chat.console(), "Topic: Tea or coffee", kScreenTimeout)) << door.describe();
    answer(door, "Are you sure?", "Y");
    answer(door, "Allow other users to add choices?", "N");
    answer(door, "Choice  1:", "Tea\r\r");
    answer(door, "Choice  2:", "Coffee\r\r");
    answer(door, "Choice  3:", "\r");
    answer(door, "Add this topic?", "Y");
    answer(door, kMenuPrompt, "Q\r");
    EXPECT_EQ(door.wait_exit(kExitTimeout), 0) << door.describe();

    const StoredFiles files = board.files();
    EXPECT_EQ(files.in_use(0), 1);
    EXPECT_EQ(files.topic_text(0), "Tea or coffee");
    EXPECT_EQ(files.creator(0), "Jane Caller");
    ASSERT_EQ(files.choice_count(0), 2);
    EXPECT_EQ(files.line1(0, 1), "Tea");
    EXPECT_EQ(files.line1(0, 2), "Coffee");
}

// --- The watchdog while the chat is open ----------------------------------------------

TEST_F(Chat, TheStatusClockKeepsCountingWhileTheChatIsOpen) {
    ChatRun chat(board, jane());
    await_prompt(chat.door(), kMenuPrompt);
    chat.open_chat();
    chat.caller_types("tick", "tick");
    const std::string status = chat.console().screen_row(kStatusRow);
    const auto clock_moved = [&status](const ScreenReader& console) {
        const std::string now = console.row_text(kStatusRow);
        return now != status && console.find_column(kStatusRow, "Jane Caller") == 5;
    };
    EXPECT_TRUE(chat.door().wait_until(chat.console(), clock_moved, kScreenTimeout)) << chat.door().describe();
    await_picture(chat.door(), chat.console(), chat_picture({}, {"tick"}));
}

class ChatCarrierLoss : public Chat, public ::testing::WithParamInterface<LineDrop> {};

TEST_P(ChatCarrierLoss, EndsTheRunWithCode1WithinASecondShowingNoCarrier) {
    const LineDrop& drop = GetParam();
    RemoteCaller caller = jane(drop.line);
    // At its end the door leaves the cursor below its picture; one row more keeps the
    // picture where it was drawn.
    caller.console_rows = 26;
    ChatRun chat(board, caller);
    PtySession& door = chat.door();
    await_prompt(door, kMenuPrompt);
    chat.open_chat();
    chat.caller_types("Are you", "Are you");

    drop_line_and_expect_no_carrier(chat.run(), drop);
    const ScreenReader& console = chat.console().screen();
    EXPECT_EQ(console.find_row("Are you"), 0) << "the chat is gone; " << door.describe();
}

INSTANTIATE_TEST_SUITE_P(ChatLineDrops, ChatCarrierLoss, ::testing::ValuesIn(kLineDrops),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace plebix
