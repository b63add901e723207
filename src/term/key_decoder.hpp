#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "term/pc_scan_codes.hpp"
#include "util/utf8.hpp"

namespace plebix {

// Turns the bytes a terminal sends for keys into the key codes of a PC keyboard: a
// character code, or 0 and then the scan code for an extended key. One decoder reads the
// sysop's terminal (xterm and its kin, rxvt, the Linux console, screen and tmux), another
// the caller's (the same, VT100 and VT220, PuTTY, SyncTERM and other ANSI-BBS terminals).
//
// - ASCII bytes pass through as they are (13 for Enter, 8 and 127 as sent, Ctrl letters
//   1-26), except NUL (Ctrl-@), which comes out as the PC gives it, 0 then 3, so that it
//   is never taken for the start of an extended key.
// - The console's bytes 0x80 and above are UTF-8: a character becomes its CP437 byte when
//   that is 0x80 or above; others are dropped, the glyphs of the control bytes too (a
//   typed U+263A is not Ctrl-A). The caller's are CP437 already and pass as they are.
// - Escape sequences of function, cursor and editing keys, modifiers included, become
//   extended keys. ESC followed by a key is that key with Alt (Alt-C is 0, 46). A
//   complete sequence that names no key is dropped whole.
// - From the caller, a NUL or LF right after a CR is part of that Enter and no key.
// - ESC, "ESC [" and "ESC O" wait for more: when the escape timeout passes without
//   another byte they stand for Escape (27), Alt-[ and Alt-O. Any other unfinished
//   sequence is dropped then.
//
// Time is given by the caller in milliseconds of any monotonic clock.
class KeyDecoder {
public:
    // A terminal on this machine sends a key's bytes at once.
    static constexpr int kConsoleEscapeTimeoutMs = 50;
    // The caller's bytes cross a network or a modem, where a sequence can arrive in
    // pieces; a person takes longer than this between Escape and the next key.
    static constexpr int kCallerEscapeTimeoutMs = 250;

    static KeyDecoder for_console() { return KeyDecoder(true, kConsoleEscapeTimeoutMs, false); }
    static KeyDecoder for_caller() { return KeyDecoder(false, kCallerEscapeTimeoutMs, true); }

    int escape_timeout_ms() const { return escape_timeout_ms_; }

    void feed(std::uint8_t byte, std::int64_t now_ms);
    // Settles a sequence that has waited the escape timeout or longer.
    void expire(std::int64_t now_ms);
    // How long until expire() would settle the sequence now waiting; none when nothing
    // waits.
    std::optional<int> ms_until_timeout(std::int64_t now_ms) const;

    bool has_key() const { return !keys_.empty(); }
    // REQUIRES: has_key().
    std::uint8_t pop_key();

private:
    KeyDecoder(bool utf8, int escape_timeout_ms, bool joins_line_ends)
        : utf8_input_(utf8), escape_timeout_ms_(escape_timeout_ms), joins_line_ends_(joins_line_ends) {}

    enum class State { ground, escape, csi, linux_function, ss3 };

    void take(std::uint8_t byte);
    void take_ground(std::uint8_t byte);
    void take_utf8(std::uint8_t byte);
    void take_escape(std::uint8_t byte);
    void take_csi(std::uint8_t byte);
    void take_linux_function(std::uint8_t byte);
    void take_ss3(std::uint8_t byte);
    // Keeps a parameter or intermediate byte of a CSI or SS3 sequence; false for others.
    bool collect_parameter(std::uint8_t byte);
    // Ends an unfinished sequence as a timeout would, then lets `byte` begin anew.
    void cancel_and_take(std::uint8_t byte);
    void settle_unfinished();

    void finish_csi(std::uint8_t final_byte);
    void finish_ss3(std::uint8_t final_byte);
    void begin_sequence(State state);

    KeyModifiers prefix_modifiers() const;
    void push_extended(ExtendedKey key, KeyModifiers modifiers);
    void push_scan_code(std::uint8_t code);

    bool utf8_input_;
    int escape_timeout_ms_;
    bool joins_line_ends_;
    bool after_carriage_return_ = false;
    std::deque<std::uint8_t> keys_;
    Utf8Decoder utf8_;

    State state_ = State::ground;
    bool alt_prefix_ = false;    // ESC ESC: rxvt's Alt with an extended key
    std::string parameters_;     // of the sequence now waiting, at most kMaxParameterBytes
    bool unrecognised_ = false;  // it has intermediates or more parameters than are kept
    std::int64_t last_byte_ms_ = 0;
};

}  // namespace plebix
