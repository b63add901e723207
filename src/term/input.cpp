#include "term/input.hpp"

#include <algorithm>
#include <cctype>

#include "util/decimal.hpp"

namespace plebix {
namespace {

constexpr int kLongestLine = 255;

char upper(std::uint8_t key) { return static_cast<char>(std::toupper(key)); }

}  // namespace

Input::Input(Output& output, LocalKeyboard& keyboard, DoorHooks& hooks)
    : output_(output), keyboard_(keyboard), hooks_(hooks) {}

bool Input::key_waiting() { return local_key_waiting() || remote_key_waiting(); }

bool Input::local_key_waiting() { return keyboard_.key_waiting(); }

bool Input::remote_key_waiting() {
    if (line_ == nullptr) return false;
    const std::int64_t now = hooks_.now_ms();
    remote_keys_.expire(now);
    // Bytes stay on the line until a key needs them, so each is timed when it is read.
    while (!remote_keys_.has_key() && line_->byte_waiting()) remote_keys_.feed(line_->receive(), now);
    return remote_keys_.has_key();
}

std::optional<int> Input::remote_escape_wait_ms() { return remote_keys_.ms_until_timeout(hooks_.now_ms()); }

Key Input::get_key() {
    for (;;) {
        if (const std::optional<Key> key = key_if_waiting()) return *key;
        hooks_.release_timeslice();
    }
}

std::optional<Key> Input::key_if_waiting() {
    for (;;) {
        hooks_.check_time();
        if (local_key_waiting()) {
            const Key key = local_wait_key();
            if (key.extended && hooks_.sysop_key(key.code)) continue;
            return key;
        }
        if (remote_key_waiting()) return remote_wait_key();
        return std::nullopt;
    }
}

Key Input::local_wait_key() {
    // The idle call blocks until input comes, so it is not made once a key is there:
    // that would hold every key back until the next one or the next clock second.
    const auto next_code = [this] {
        for (;;) {
            hooks_.check_time();
            if (keyboard_.key_waiting()) return keyboard_.read_key();
            hooks_.release_timeslice();
        }
    };
    const std::uint8_t code = next_code();
    return code == 0 ? extended_key(next_code()) : character_key(code);
}

Key Input::remote_wait_key() {
    // As for local keys, no idle call once the key is there.
    for (;;) {
        hooks_.check_time();
        if (remote_key_waiting()) break;
        hooks_.release_timeslice();
    }
    // The decoder gives an extended key's two codes together.
    const std::uint8_t code = remote_keys_.pop_key();
    return code == 0 ? extended_key(remote_keys_.pop_key()) : character_key(code);
}

Key Input::wait_key_for_editor() {
    while (!key_waiting()) {
        hooks_.release_timeslice();
        hooks_.door_watchdog();
    }
    return get_key();
}

Key Input::wait_answer_key() {
    for (;;) {
        const Key key = get_key();
        if (!key.extended) return key;
    }
}

void Input::erase_last_echo() {
    output_.send_char(kBackspace);
    output_.send_char(' ');
    output_.send_char(kBackspace);
}

void Input::edit_key(std::string& text, Key key, std::size_t limit, std::optional<char> mask) {
    // A control byte is no character of a line: echoed, a form feed or a shift-out would
    // work on the caller's terminal and the console, and it would count toward the limit
    // of a text that never stores it.
    const bool control = key.code < 0x20 || key.code == 0x7f;
    if (is_erase(key)) {
        if (!text.empty()) {
            text.pop_back();
            erase_last_echo();
        }
    } else if (types_text(key) && !control && text.size() < limit) {
        text.push_back(static_cast<char>(key.code));
        output_.send_char(mask ? static_cast<std::uint8_t>(*mask) : key.code);
    }
}

std::string Input::edit_line(int max, std::optional<char> mask, std::string_view line_end) {
    const auto limit = static_cast<std::size_t>(std::clamp(max, 0, kLongestLine));
    std::string line;
    for (;;) {
        const Key key = wait_key_for_editor();
        if (key == character_key(kEnter)) {
            output_.send_string(line_end);
            hooks_.door_watchdog();
            return line;
        }
        edit_key(line, key, limit, mask);
        hooks_.door_watchdog();
    }
}

std::string Input::input_line(int max) { return edit_line(max, std::nullopt, "\n\r"); }

std::int16_t Input::input_number() { return wrap_to_int16(parse_leading_integer(strip_non_digits(input_line(5)))); }

char Input::yes_no() { return upper(wait_answer_key().code) == 'Y' ? 'Y' : 'N'; }

char Input::input_hotkey(std::string_view allowed) {
    std::string allowed_upper;
    for (const char c : allowed) allowed_upper.push_back(upper(static_cast<std::uint8_t>(c)));
    for (;;) {
        hooks_.door_watchdog();
        const char key = upper(wait_answer_key().code);
        if (allowed_upper.find(key) != std::string::npos) {
            hooks_.door_watchdog();
            return key;
        }
    }
}

std::string Input::input_masked(char mask, int max) { return edit_line(max, mask, "\n"); }

std::string Input::input_spinner(int max) {
    // The frames turn from the second one on; the fourth completes the turn.
    static constexpr char kFrames[4] = {'/', '-', '|', '\\'};
    constexpr int kFrameDelayMs = 45;
    const auto limit = static_cast<std::size_t>(std::clamp(max - 1, 0, kLongestLine));
    std::string text;
    std::size_t frame = 0;
    output_.send_char(' ');
    for (;;) {
        erase_last_echo();
        // Never a wait for a key: the mark turns on while none comes.
        const std::optional<Key> key = key_if_waiting();
        const bool done = key == character_key(kEnter);
        if (done) {
            output_.send_char('\n');
        } else if (key) {
            edit_key(text, *key, limit, std::nullopt);
        }
        frame = (frame + 1) % 4;
        output_.send_char(static_cast<std::uint8_t>(kFrames[frame]));
        hooks_.delay_ms(kFrameDelayMs);
        hooks_.door_watchdog();
        if (done) return text;
    }
}

std::string strip_non_digits(std::string_view text) {
    std::string digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    return digits;
}

}  // namespace plebix
