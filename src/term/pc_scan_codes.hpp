#pragma once

#include <cstdint>
#include <optional>

namespace plebix {

// The keys a PC keyboard reports as extended keys (0, then a scan code).
enum class ExtendedKey {
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    up,
    down,
    left,
    right,
    home,
    end,
    page_up,
    page_down,
    insert,
    del,
    back_tab,
};

struct KeyModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// The scan code of the PC enhanced keyboard for the key as pressed with the modifiers
// held: Alt counts over Ctrl and Ctrl over Shift, as on the PC; the cursor keys have the
// same code with Shift as without.
std::uint8_t scan_code(ExtendedKey key, KeyModifiers modifiers);

// The scan code of Alt held with the key that types this ASCII character (either case
// of a letter; the digits, the punctuation of the main block, Backspace and Enter), if
// the PC has one. Alt-C is 46, Alt-1 120, Alt-0 129.
std::optional<std::uint8_t> alt_scan_code(std::uint8_t ascii);

}  // namespace plebix
