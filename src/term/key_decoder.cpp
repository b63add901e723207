#include "term/key_decoder.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <string_view>
#include <utility>

#include "term/key_codes.hpp"
#include "util/cp437.hpp"

namespace plebix {
namespace {

constexpr std::uint8_t kCtrlAtScanCode = 3;
constexpr std::uint8_t kAltLeftBracketScanCode = 26;
constexpr std::uint8_t kAltOScanCode = 24;

// Key sequences carry a handful of parameter bytes; anything longer is no key and is only
// counted past, so a flood of them costs no memory.
constexpr std::size_t kMaxParameterBytes = 16;

// The -1 lets finish_csi tell "ESC [ @" from "ESC [ 2 @"; modifier 1 means no modifier, so omitted
// fields need no special case.
struct KeyParameters {
    int first = -1;  // -1: not given
    int modifier = 1;
};

// "n", "n;m", ";m" or nothing, with n and m of at most four digits.
std::optional<KeyParameters> parse_key_parameters(std::string_view text) {
    KeyParameters result;
    std::array<int*, 2> fields = {&result.first, &result.modifier};
    std::size_t field = 0;
    std::size_t digits = 0;
    for (const char c : text) {
        if (c == ';') {
            if (++field == fields.size()) return std::nullopt;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 4) {
            int& value = *fields[field];
            // The first digit replaces the default: without that test "3" would become -1 * 10 + 3
            // = -7. "1;5" gives first 1 and modifier 5, and the four-digit cap keeps a value at
            // 9999 or below, so it cannot overflow.
            value = (digits++ == 0 ? 0 : value * 10) + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    return result;
}

// xterm's modifier parameter: 1 plus a bit mask of Shift 1, Alt 2, Ctrl 4, Meta 8.
KeyModifiers xterm_modifiers(int parameter) {
    // Parameter 6 leaves bits 5, which is Shift and Ctrl. Values of 1 or less, the missing -1
    // included, give no modifiers.
    const int bits = parameter > 1 ? parameter - 1 : 0;
    return {.shift = (bits & 1) != 0, .ctrl = (bits & 4) != 0, .alt = (bits & (2 | 8)) != 0};
}

KeyModifiers combined(KeyModifiers a, KeyModifiers b) {
    return {.shift = a.shift || b.shift, .ctrl = a.ctrl || b.ctrl, .alt = a.alt || b.alt};
}

// The final letters that CSI and SS3 forms share.
std::optional<ExtendedKey> letter_key(std::uint8_t final_byte) {
    switch (final_byte) {
    case 'A': return ExtendedKey::up;
    case 'B': return ExtendedKey::down;
    case 'C': return ExtendedKey::right;
    case 'D': return ExtendedKey::left;
    case 'H': return ExtendedKey::home;
    case 'F': return ExtendedKey::end;
    case 'P': return ExtendedKey::f1;
    case 'Q': return ExtendedKey::f2;
    case 'R': return ExtendedKey::f3;
    case 'S': return ExtendedKey::f4;
    default: return std::nullopt;
    }
}

// ANSI-BBS terminals (SyncTERM among them) end their editing keys with letters of their
// own after CSI.
std::optional<ExtendedKey> ansi_bbs_key(std::uint8_t final_byte) {
    switch (final_byte) {
    case 'K': return ExtendedKey::end;
    case 'V': return ExtendedKey::page_up;
    case 'U': return ExtendedKey::page_down;
    case '@': return ExtendedKey::insert;
    default: return std::nullopt;
    }
}

// rxvt marks Shift (CSI) and Ctrl (SS3) cursor keys with lower-case finals.
std::optional<ExtendedKey> lower_case_arrow(std::uint8_t final_byte) {
    switch (final_byte) {
    case 'a': return ExtendedKey::up;
    case 'b': return ExtendedKey::down;
    case 'c': return ExtendedKey::right;
    case 'd': return ExtendedKey::left;
    default: return std::nullopt;
    }
}

// The number of "ESC [ n ~": VT220 editing keys, xterm and rxvt function keys (7 and 8
// are rxvt's Home and End).
std::optional<ExtendedKey> numbered_key(int number) {
    switch (number) {
    case 1:
    case 7: return ExtendedKey::home;
    case 2: return ExtendedKey::insert;
    case 3: return ExtendedKey::del;
    case 4:
    case 8: return ExtendedKey::end;
    case 5: return ExtendedKey::page_up;
    case 6: return ExtendedKey::page_down;
    case 11: return ExtendedKey::f1;
    case 12: return ExtendedKey::f2;
    case 13: return ExtendedKey::f3;
    case 14: return ExtendedKey::f4;
    case 15: return ExtendedKey::f5;
    case 17: return ExtendedKey::f6;
    case 18: return ExtendedKey::f7;
    case 19: return ExtendedKey::f8;
    case 20: return ExtendedKey::f9;
    case 21: return ExtendedKey::f10;
    case 23: return ExtendedKey::f11;
    case 24: return ExtendedKey::f12;
    default: return std::nullopt;
    }
}

// rxvt ends the numbered keys with '$' for Shift, '^' for Ctrl and '@' for both.
std::optional<KeyModifiers> numbered_key_final(std::uint8_t final_byte) {
    switch (final_byte) {
    case '~': return KeyModifiers{};
    case '$': return KeyModifiers{.shift = true};
    case '^': return KeyModifiers{.ctrl = true};
    case '@': return KeyModifiers{.shift = true, .ctrl = true};
    default: return std::nullopt;
    }
}

// The keypad in application mode sends SS3 and a letter for each character key.
std::optional<std::uint8_t> keypad_character(std::uint8_t final_byte) {
    // The two strings pair up by position and must stay the same length: 'p' is at index 6, where
    // the other holds '0'.
    constexpr std::string_view kFinals = "jklmnopqrstuvwxy";
    constexpr std::string_view kCharacters = "*+,-./0123456789";
    if (final_byte == 'M') return 13;
    if (final_byte == 'X') return '=';
    const auto at = kFinals.find(static_cast<char>(final_byte));
    if (at == std::string_view::npos) return std::nullopt;
    return static_cast<std::uint8_t>(kCharacters[at]);
}

bool is_final_byte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

void KeyDecoder::feed(std::uint8_t byte, std::int64_t now_ms) {
    // The timeout is checked against the previous byte's time, before that time is replaced. With
    // a 250 ms timeout, ESC at 0 and 'c' at 300 give Escape and then c, not Alt-C.
    expire(now_ms);
    take(byte);
    last_byte_ms_ = now_ms;
}

void KeyDecoder::expire(std::int64_t now_ms) {
    // Ground waits for nothing and has no deadline; a partial UTF-8 character is not timed either.
    if (state_ != State::ground && now_ms - last_byte_ms_ >= escape_timeout_ms_) settle_unfinished();
}

std::optional<int> KeyDecoder::ms_until_timeout(std::int64_t now_ms) const {
    if (state_ == State::ground) return std::nullopt;
    const std::int64_t left = last_byte_ms_ + escape_timeout_ms_ - now_ms;
    // An overdue sequence gives 0 rather than a negative wait. With a 250 ms timeout, a last byte
    // at 1000 and now 1100 leave 150.
    return static_cast<int>(std::clamp<std::int64_t>(left, 0, escape_timeout_ms_));
}

// Yields one code, not one key: after a 0 the reader must pop again for the scan code.
std::uint8_t KeyDecoder::pop_key() {
    assert(has_key());
    const std::uint8_t key = keys_.front();
    keys_.pop_front();
    return key;
}

void KeyDecoder::take(std::uint8_t byte) {
    // Terminals and packages that end a line with CR NUL or CR LF (WWIV's STDIO mode, a
    // telnet client on a line that speaks no telnet) mean one Enter: the byte after the
    // CR is never a key of its own, or it would answer the next prompt.
    const bool after_enter = std::exchange(after_carriage_return_, false);
    if (joins_line_ends_ && after_enter && (byte == 0 || byte == '\n')) return;
    switch (state_) {
    case State::ground: take_ground(byte); break;
    case State::escape: take_escape(byte); break;
    case State::csi: take_csi(byte); break;
    case State::linux_function: take_linux_function(byte); break;
    case State::ss3: take_ss3(byte); break;
    }
}

void KeyDecoder::take_ground(std::uint8_t byte) {
    if (byte >= 0x80) {
        if (utf8_input_) return take_utf8(byte);
        keys_.push_back(byte);
        return;
    }
    utf8_.reset();
    if (byte == kEscape) {
        state_ = State::escape;
        alt_prefix_ = false;
    } else if (byte == 0) {
        push_scan_code(kCtrlAtScanCode);
    } else {
        after_carriage_return_ = byte == '\r';
        keys_.push_back(byte);
    }
}

void KeyDecoder::take_utf8(std::uint8_t byte) {
    if (utf8_.feed(byte) != Utf8Decoder::Result::complete) return;
    const auto cp437 = unicode_to_cp437(utf8_.code_point());
    // The bytes C3 A9 (U+00E9) queue the single code 0x82.
    if (cp437 && *cp437 >= 0x80) keys_.push_back(*cp437);
}

void KeyDecoder::take_escape(std::uint8_t byte) {
    if (byte == kEscape) {
        // A third ESC releases one Escape and leaves two pending, so a run of ESC bytes loses
        // none: three followed by a timeout give three Escapes.
        if (alt_prefix_) keys_.push_back(kEscape);
        alt_prefix_ = true;
        return;
    }
    // These two bytes are tested before the Alt lookup, so Alt-[ and Alt-O are recognised only
    // when the sequence is cut short with nothing after the introducer.
    if (byte == '[') return begin_sequence(State::csi);
    if (byte == 'O') return begin_sequence(State::ss3);
    state_ = State::ground;
    // A doubled ESC means Alt only for a whole sequence; before a plain key the first is an Escape
    // of its own, so ESC ESC c is Escape and then Alt-C.
    if (alt_prefix_) keys_.push_back(kEscape);
    if (const auto code = alt_scan_code(byte)) return push_scan_code(*code);
    keys_.push_back(kEscape);
    // With no Alt code for the byte, the Escape stands alone and the byte is handled as if it had
    // come in ground.
    take_ground(byte);
}

void KeyDecoder::take_csi(std::uint8_t byte) {
    // '[' lies in the final byte range too, so the Linux console form must be tested first, and
    // only directly after "ESC [".
    if (byte == '[' && parameters_.empty() && !unrecognised_) {
        state_ = State::linux_function;
    } else if (byte == '$' || is_final_byte(byte)) {
        finish_csi(byte);
    } else if (!collect_parameter(byte)) {
        cancel_and_take(byte);
    }
}

void KeyDecoder::take_linux_function(std::uint8_t byte) {
    if (!is_final_byte(byte)) return cancel_and_take(byte);
    state_ = State::ground;
    if (byte >= 'A' && byte <= 'E') {
        push_extended(static_cast<ExtendedKey>(static_cast<int>(ExtendedKey::f1) + (byte - 'A')), prefix_modifiers());
    }
}

void KeyDecoder::take_ss3(std::uint8_t byte) {
    if (is_final_byte(byte)) {
        finish_ss3(byte);
    } else if (!collect_parameter(byte)) {
        cancel_and_take(byte);
    }
}

bool KeyDecoder::collect_parameter(std::uint8_t byte) {
    if (byte < 0x20 || byte > 0x3F) return false;
    // Parameter bytes are kept; intermediates (0x20-0x2F) begin no key sequence.
    if (byte < 0x30 || parameters_.size() == kMaxParameterBytes) {
        unrecognised_ = true;
    } else {
        parameters_.push_back(static_cast<char>(byte));
    }
    // Also true for bytes that were not kept, so that the sequence runs on to its final byte and
    // is dropped whole instead of spilling characters.
    return true;
}

void KeyDecoder::cancel_and_take(std::uint8_t byte) {
    // Settling returns to ground first, so the byte is read afresh: "ESC [ 1" and then Enter drops
    // the sequence and keeps the Enter.
    settle_unfinished();
    take_ground(byte);
}

void KeyDecoder::settle_unfinished() {
    const bool bare = parameters_.empty() && !unrecognised_;
    const State state = state_;
    state_ = State::ground;
    // The escape state is handled before bare is used, since parameters_ and unrecognised_ may
    // still hold values from an earlier sequence.
    if (state == State::escape) {
        keys_.push_back(kEscape);
        if (alt_prefix_) keys_.push_back(kEscape);
        return;
    }
    const bool alt_key = bare && (state == State::csi || state == State::ss3);
    if (!alt_key) return;
    // "ESC ESC [" cut short is Escape, then Alt-[.
    if (alt_prefix_) keys_.push_back(kEscape);
    push_scan_code(state == State::csi ? kAltLeftBracketScanCode : kAltOScanCode);
}

void KeyDecoder::finish_csi(std::uint8_t final_byte) {
    // Back to ground before any return, so a rejected sequence cannot swallow the next key.
    state_ = State::ground;
    const auto parameters = parse_key_parameters(parameters_);
    if (unrecognised_ || !parameters) return;
    const KeyModifiers modifiers = combined(prefix_modifiers(), xterm_modifiers(parameters->modifier));

    // A numbered key has its number; "ESC [ @" without one is an ANSI-BBS Insert.
    const auto final_modifiers = numbered_key_final(final_byte);
    if (final_modifiers && parameters->first >= 0) {
        if (const auto key = numbered_key(parameters->first)) {
            push_extended(*key, combined(modifiers, *final_modifiers));
        }
        // An unknown number ends here, so its final byte is not tried as a letter key. "ESC [ 3 ;
        // 5 ~" reaches numbered_key with 3 and becomes Ctrl-Delete.
        return;
    }
    // A 1 is let through because it merely holds the place before a modifier: "ESC [ 1 ; 5 A" is
    // Ctrl-Up.
    if (parameters->first > 1) return;  // "ESC [ n A" and the like move a cursor, no key
    if (const auto key = letter_key(final_byte)) return push_extended(*key, modifiers);
    if (final_byte == 'Z') return push_extended(ExtendedKey::back_tab, modifiers);
    if (const auto key = ansi_bbs_key(final_byte)) return push_extended(*key, modifiers);
    if (const auto key = lower_case_arrow(final_byte)) {
        push_extended(*key, combined(modifiers, KeyModifiers{.shift = true}));
    }
}

void KeyDecoder::finish_ss3(std::uint8_t final_byte) {
    state_ = State::ground;
    const auto parameters = parse_key_parameters(parameters_);
    if (unrecognised_ || !parameters) return;
    // Old xterms put the modifier straight after SS3: "ESC O 3 P" is Alt-F1.
    const KeyModifiers modifiers = combined(prefix_modifiers(), xterm_modifiers(parameters->first));

    if (const auto key = letter_key(final_byte)) return push_extended(*key, modifiers);
    if (const auto key = lower_case_arrow(final_byte)) {
        return push_extended(*key, combined(modifiers, KeyModifiers{.ctrl = true}));
    }
    // Keypad keys queue a plain character, so any modifiers are ignored.
    if (const auto character = keypad_character(final_byte)) keys_.push_back(*character);
}

// Leaves alt_prefix_ alone, so that "ESC ESC [ A" still comes out as Alt-Up.
void KeyDecoder::begin_sequence(State state) {
    state_ = state;
    parameters_.clear();
    unrecognised_ = false;
}

KeyModifiers KeyDecoder::prefix_modifiers() const { return {.alt = alt_prefix_}; }

void KeyDecoder::push_extended(ExtendedKey key, KeyModifiers modifiers) { push_scan_code(scan_code(key, modifiers)); }

// Both codes are queued in one step; Input::remote_wait_key pops the second without checking that
// it is there.
void KeyDecoder::push_scan_code(std::uint8_t code) {
    keys_.push_back(0);
    keys_.push_back(code);
}

}  // namespace plebix
