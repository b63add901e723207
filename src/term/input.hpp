#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "term/door_hooks.hpp"
#include "term/local_keyboard.hpp"
#include "term/output.hpp"

namespace plebix {

// Keys from the local keyboard and the caller's line merged into one stream, the local
// keyboard first, and the line editors on top. Every echo goes through Output, so both
// screens see it. Every wait blocks in the runtime's idle call, never in a busy loop.
class Input {
public:
    Input(Output& output, LocalKeyboard& keyboard, DoorHooks& hooks);

    bool key_waiting();
    bool local_key_waiting();
    bool remote_key_waiting();  // false in local mode

    // The next key. An extended local key comes back as its scan code alone, after the
    // runtime has seen it (the sysop's command keys).
    std::uint8_t get_key();
    // The next raw local code: an extended key takes two calls, 0 and then the scan code.
    std::uint8_t local_wait_key();
    // The next byte from the caller's line, unchanged. REQUIRES: remote_key_waiting() was
    // true; in local mode it would wait for ever.
    std::uint8_t remote_wait_key();

    // At most max characters (255 when max is larger); Enter ends the line. Backspace
    // and DEL erase the last character.
    std::string input_line(int max);
    // Up to 5 characters of any kind; the digits among them as a 16-bit number.
    std::int16_t input_number();
    // 'Y' for y or Y, 'N' for any other key; no echo.
    char yes_no();
    // Waits for a key of the set (compared in upper case) and returns it upper-cased.
    char input_hotkey(std::string_view allowed);
    // Echoes the mask character for every character kept; Enter echoes a lone line feed.
    std::string input_masked(char mask, int max);
    // At most max - 1 characters, with a turning mark after the text while it waits.
    std::string input_spinner(int max);

private:
    // One key for a line editor: the idle passes run the watchdog.
    std::uint8_t wait_key_for_editor();
    // The line editor under input_line and input_masked: echoes each character kept, or
    // the mask in its place, and line_end for Enter.
    std::string edit_line(int max, std::optional<char> mask, std::string_view line_end);

    Output& output_;
    LocalKeyboard& keyboard_;
    DoorHooks& hooks_;
};

// text with every character other than the digits 0 to 9 removed, digits in order.
std::string strip_non_digits(std::string_view text);

}  // namespace plebix
