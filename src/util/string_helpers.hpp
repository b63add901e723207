#pragma once

#include <cstdint>
#include <string>

namespace plebix {

// The decimal text of value, right-aligned in exactly width characters: pad_number(7, 3)
// is "  7". A text too wide for its field keeps its first width characters (so it loses
// its last digits, not its first).
std::string pad_number(std::int16_t value, std::uint16_t width);

// Removes the first n characters of text. n is meant to lie in 0..length; an n below 0
// removes nothing, one above the length empties the text.
void delete_leading(std::string& text, int n);

void append_char(std::string& text, char c);

}  // namespace plebix
