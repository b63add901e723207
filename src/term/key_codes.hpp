#pragma once

#include <cstdint>

namespace plebix {

// The control keys the line editors and the chat act on.
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEscape = 27;
inline constexpr std::uint8_t kDelete = 127;

// Most terminals send DEL for their Backspace key, so both erase.
constexpr bool is_erase(std::uint8_t key) { return key == kBackspace || key == kDelete; }

}  // namespace plebix
