#include "term/sysop_chat.hpp"

#include <string>

#include "term/drawing.hpp"
#include "term/key_codes.hpp"
#include "term/screen_picture.hpp"
#include "util/control_bytes.hpp"

namespace plebix {
namespace {

constexpr int kLineWidth = 79;
constexpr int kLinesPerHalf = 8;

constexpr int kSysopNameRow = 1;
constexpr int kDividerRow = 10;
constexpr int kCallerNameRow = 19;
constexpr int kNameColumn = 5;

// A screen line in a half is its line number plus the half's offset.
constexpr int kSysopRowOffset = 1;
constexpr int kCallerRowOffset = 10;

// One side's half of the screen: where its next character goes. Its eight lines form a
// ring that does not scroll, each cleared as typing reaches it.
class ChatHalf {
public:
    ChatHalf(Output& out, int row_offset) : out_(out), row_offset_(row_offset) {}

    void move_screen_cursor_here() { out_.goto_xy(column_, line_ + row_offset_); }

    // Echoes one key typed on this side: a character, Enter or an erase.
    void take_key(Key key) {
        if (key == character_key(kEnter)) {
            start_new_line();
        } else if (is_erase(key)) {
            // A DEL echoed would leave a mark and throw the column count off from what
            // the caller sees.
            erase_last();
        } else if (types_text(key)) {
            out_.send_char(key.code);
            if (++column_ > kLineWidth) start_new_line();
        }
    }

private:
    // Never into the previous line.
    void erase_last() {
        if (column_ == 1) return;
        --column_;
        out_.send_string("\x1B[1D");
        out_.send_char(' ');
        out_.send_string("\x1B[1D");
    }

    void start_new_line() {
        column_ = 1;
        line_ = line_ % kLinesPerHalf + 1;
        out_.goto_xy(1, line_ + row_offset_);
        out_.clear_eol();
        out_.goto_xy(1, line_ + row_offset_);
    }

    Output& out_;
    const int row_offset_;
    int column_ = 1;
    int line_ = 1;
};

// Which half holds the screen cursor, so that it moves only when the other side types.
class ScreenCursor {
public:
    explicit ScreenCursor(ChatHalf& start) : in_(&start) {}

    // Takes one key typed into the half; true for Escape, which ends the chat.
    bool type_into(ChatHalf& half, Key key) {
        if (key == character_key(kEscape)) return true;
        if (!acts_on_screen(key)) return false;
        if (in_ != &half) {
            half.move_screen_cursor_here();
            in_ = &half;
        }
        half.take_key(key);
        return false;
    }

private:
    // Extended keys type nothing, bar the ones that erase.
    static bool acts_on_screen(Key key) { return types_text(key) || is_erase(key); }

    ChatHalf* in_;
};

void show_name_row(Output& out, int row, std::string_view first, std::string_view last) {
    // The names come from a drop file: shown as they stand, they could carry escape
    // sequences to the caller's terminal.
    const std::string first_shown = without_control_bytes(first);
    const std::string last_shown = without_control_bytes(last);
    out.goto_xy(kNameColumn, row);
    out.door_printf(" %s %s ", first_shown.c_str(), last_shown.c_str());
}

void draw_frame(Output& out, const ChatNames& names) {
    out.set_color(PcColor::white, PcBackground::black);
    out.clear_screen();
    draw_hline(out, 1, kSysopNameRow, kLineWidth, 0xB2);
    draw_hline(out, 1, kDividerRow, kLineWidth, 0xC4);
    draw_hline(out, 1, kCallerNameRow, kLineWidth, 0xB2);
    show_name_row(out, kSysopNameRow, names.sysop_first, names.sysop_last);
    show_name_row(out, kCallerNameRow, names.caller_first, names.caller_last);
}

}  // namespace

void sysop_chat(Output& out, Input& in, const ChatNames& names) {
    const ScreenPicture before = take_picture(out);
    draw_frame(out, names);
    ChatHalf sysop(out, kSysopRowOffset);
    ChatHalf caller(out, kCallerRowOffset);
    sysop.move_screen_cursor_here();
    ScreenCursor cursor(sysop);

    // Escape from either side ends the chat once the pass is over.
    for (bool escape_typed = false; !escape_typed;) {
        out.hooks().door_watchdog();
        bool key_taken = false;
        if (in.local_key_waiting()) {
            const Key key = in.local_wait_key();
            // The time keys work here too; Alt-C opens no chat inside this one.
            const bool time_key = key.extended && key.code != kAltCScanCode && out.hooks().sysop_key(key.code);
            if (!time_key) escape_typed |= cursor.type_into(sysop, key);
            key_taken = true;
        }
        if (in.remote_key_waiting()) {
            escape_typed |= cursor.type_into(caller, in.remote_wait_key());
            key_taken = true;
        }
        // A pass with nothing to read waits in the idle call, which blocks until either
        // side may have typed, instead of polling back to back: a chat left open would
        // otherwise burn a whole core. The idle call returns at least once a second, and
        // the watchdog opens every pass, so carrier and time are still checked.
        if (!key_taken) out.hooks().release_timeslice();
    }
    restore_picture(out, before);
    out.hooks().door_watchdog();
}

}  // namespace plebix
