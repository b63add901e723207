#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plebix {

// Field layout. Every result is exactly width characters: a shorter text is padded with
// spaces, a longer one keeps its first width characters (so a number too wide for its
// field loses its last digits, not its first).

// The decimal text of value, right-aligned: pad_number(7, 3) is "  7".
std::string pad_number(std::int16_t value, std::uint16_t width);
// The decimal text of value, left-aligned: pad_number_left(7, 3) is "7  ".
std::string pad_number_left(std::int16_t value, std::uint16_t width);
// text followed by spaces.
std::string pad_right(std::string_view text, std::uint16_t width);
// Spaces followed by text.
std::string pad_left(std::string_view text, std::uint16_t width);

// Removes the first n characters of text. n is meant to lie in 0..length; an n below 0
// removes nothing, one above the length empties the text.
void delete_leading(std::string& text, int n);

void append_char(std::string& text, char c);

// A pseudo-random value from low to high - 1, from a generator seeded with now_seconds at
// every call: two calls in the same second give the same value. Gives low when high is
// not above low.
std::int16_t random_between(std::int16_t low, std::int16_t high, std::int64_t now_seconds);

// Whether something exists under path, its last part matched ignoring case as DOS does.
// Tests existence only, not whether it may be read.
bool file_exists(const std::string& path);

// Cuts path down to its bare file name: everything up to the last "/", "\" or ":" (the
// directories and a drive) goes, so does the extension from the first "." on, and at most
// 8 characters stay. "C:\DOORS\PLEBIX.EXE" becomes "PLEBIX".
void file_name_part(std::string& path);

}  // namespace plebix
