#pragma once

#include <cstdint>

namespace plebix {

// The control keys the line editors and the chat act on.
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEscape = 27;
inline constexpr std::uint8_t kDelete = 127;

// The scan codes of the sysop's command keys and of the editing keys the line editors
// take as an erase.
inline constexpr std::uint8_t kAltCScanCode = 46;
inline constexpr std::uint8_t kAltF5ScanCode = 108;
inline constexpr std::uint8_t kAltF6ScanCode = 109;
inline constexpr std::uint8_t kLeftScanCode = 75;
inline constexpr std::uint8_t kDeleteKeyScanCode = 83;

// One key as a dialogue receives it: a character code, or an extended key (a function,
// cursor or editing key, an Alt combination) by its PC scan code, which is no character.
struct Key {
    std::uint8_t code = 0;
    bool extended = false;
    bool operator==(const Key&) const = default;
};

constexpr Key character_key(std::uint8_t code) { return Key{code, false}; }
constexpr Key extended_key(std::uint8_t scan_code) { return Key{scan_code, true}; }

// Extended keys and Escape type nothing: no line or answer ever holds them.
constexpr bool types_text(Key key) { return !key.extended && key.code != kEscape; }

// Most terminals send DEL for their Backspace key, so both erase. The editors keep no
// cursor inside the line, so Left and Delete erase the last character as well.
constexpr bool is_erase(Key key) {
    if (key.extended) return key.code == kLeftScanCode || key.code == kDeleteKeyScanCode;
    return key.code == kBackspace || key.code == kDelete;
}

}  // namespace plebix
