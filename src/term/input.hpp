#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "term/door_hooks.hpp"
#include "term/key_codes.hpp"
#include "term/key_decoder.hpp"
#include "term/local_keyboard.hpp"
#include "term/output.hpp"
#include "term/remote_link.hpp"

namespace plebix {

// Keys from the local keyboard and the caller's line merged into one stream, the local
// keyboard first, and the line editors on top. Every echo goes through Output, so both
// screens see it. Every wait blocks in the runtime's idle call, never in a busy loop.
//
// The caller's bytes go through a key decoder: an escape sequence from the caller's
// terminal is one extended key, and a lone Escape is Escape once the caller's escape
// timeout has passed without another byte. Extended keys and Escape type nothing: the
// line editors pass over them (Left and Delete erase, as Backspace does). The one-key
// answers pass over extended keys only: to them Escape is a key like any other.
class Input {
public:
    Input(Output& output, LocalKeyboard& keyboard, DoorHooks& hooks);

    // The caller's line the keys come from, the same the output goes to; nullptr (the
    // default) is local mode.
    void attach_line(RemoteLink* line) { line_ = line; }

    bool key_waiting();
    bool local_key_waiting();
    // A whole key from the caller is ready. False in local mode.
    bool remote_key_waiting();

    // The next key. The sysop's command keys do their work here and are used up, so the
    // dialogue gets the next key after them.
    Key get_key();
    // The next local key, an extended one whole.
    Key local_wait_key();
    // The next key from the caller. REQUIRES: remote_key_waiting() was true; in local
    // mode it would wait for ever.
    Key remote_wait_key();
    // How long an idle wait may block before the caller's unfinished sequence is due to
    // be settled; none when none waits.
    std::optional<int> remote_escape_wait_ms();

    // At most max characters (255 when max is larger); Enter ends the line. Backspace,
    // DEL, Left and Delete erase the last character.
    std::string input_line(int max);
    // Up to 5 characters of any kind; the digits among them as a 16-bit number.
    std::int16_t input_number();
    // 'Y' for y or Y, 'N' for any other character, Escape included; no echo.
    char yes_no();

    // The rest of the line editors and one-key answers: the layer's interface, kept whole
    // although no dialogue calls them yet.

    // Layer interface; a menu of one-letter commands could use it. Waits for a key of
    // the set (compared in upper case) and returns it upper-cased; no echo.
    char input_hotkey(std::string_view allowed);
    // Layer interface; a sysop password prompt could use it. At most max characters
    // (255 at the most), as input_line takes them, each echoed as the mask character;
    // Enter echoes a lone line feed.
    std::string input_masked(char mask, int max);
    // Layer interface; a prompt that shows the door is alive could use it. At most
    // max - 1 characters, with a mark after the text that turns every 45 ms while it
    // waits (-, |, \, / and again); Enter echoes a lone line feed.
    std::string input_spinner(int max);

private:
    // One key for a line editor: the idle passes run the watchdog.
    Key wait_key_for_editor();
    // The next key that is no extended key, for the one-key answers.
    Key wait_answer_key();
    // The next key if one is there, once the sysop's command keys ahead of it have done
    // their work; none when no other key is waiting.
    std::optional<Key> key_if_waiting();
    // The line editor under input_line and input_masked: echoes each character kept, or
    // the mask in its place, and line_end for Enter.
    std::string edit_line(int max, std::optional<char> mask, std::string_view line_end);
    // What a line editor does with a key other than Enter: an erase takes the last
    // character back off the line and the screen, a key that types text is kept (while
    // fewer than limit are) and echoed as itself or the mask; the rest does nothing.
    void edit_key(std::string& text, Key key, std::size_t limit, std::optional<char> mask);
    void erase_last_echo();

    Output& output_;
    LocalKeyboard& keyboard_;
    DoorHooks& hooks_;
    RemoteLink* line_ = nullptr;
    KeyDecoder remote_keys_ = KeyDecoder::for_caller();
};

// text with every character other than the digits 0 to 9 removed, digits in order.
std::string strip_non_digits(std::string_view text);

}  // namespace plebix
