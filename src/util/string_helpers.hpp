#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plebix {

// The decimal text of value, right-aligned in exactly width characters: pad_number(7, 3)
// is "  7". A text too wide for its field keeps its first width characters (so it loses
// its last digits, not its first).
std::string pad_number(std::int16_t value, std::uint16_t width);

// Removes the first n characters of text. n is meant to lie in 0..length; an n below 0
// removes nothing, one above the length empties the text.
void delete_leading(std::string& text, int n);

void append_char(std::string& text, char c);

// The rest of the helper set: the layer's interface, kept whole although no dialogue
// calls them yet. Each field they fill is exactly width characters, as pad_number's is.

// Layer interface; a results column with the count first could use it. The decimal text
// of value, left-aligned: pad_number_left(7, 3) is "7  ".
std::string pad_number_left(std::int16_t value, std::uint16_t width);
// Layer interface; a list with a name column could use it. text followed by spaces.
std::string pad_right(std::string_view text, std::uint16_t width);
// Layer interface; a right-aligned label could use it. Spaces followed by text.
std::string pad_left(std::string_view text, std::uint16_t width);

// Layer interface; a dialogue that draws a topic at random could use it. A pseudo-random
// value from low to high - 1, from a generator seeded with now_seconds at every call, so
// two calls in the same second give the same value. Gives low when high is not above low.
std::int16_t random_between(std::int16_t low, std::int16_t high, std::int64_t now_seconds);

// Layer interface; a screen naming the door's own program file could use it. Cuts path
// down to its bare file name: everything up to the last "/", "\" or ":" (the directories
// and a drive) goes, so does the extension from the first "." on, and at most 8
// characters stay. "C:\DOORS\PLEBIX.EXE" becomes "PLEBIX".
void file_name_part(std::string& path);

}  // namespace plebix
