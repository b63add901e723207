#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plebix {

// The glyph a PC text screen shows for a CP437 byte, as a Unicode code point. Every byte
// has one, the control range 0x01-0x1F and 0x7F included (0x01 is U+263A, 0x7F U+2302);
// 0x00 shows as a space.
char32_t cp437_to_unicode(std::uint8_t byte);

// A printable ASCII character that stands for the byte's glyph on a terminal that cannot
// show Unicode: printable ASCII as it is, line art as '+', '-', '=' and '|', blocks and
// shades as '#', letters without their accents.
char cp437_to_ascii(std::uint8_t byte);

// The CP437 byte whose glyph is the code point, if there is one. ASCII maps to itself;
// the glyphs of the control range and of 0x7F map back to those bytes.
std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point);

// A whole UTF-8 text in CP437; nothing when it is not valid UTF-8 or holds a character
// CP437 has no glyph for.
std::optional<std::string> cp437_from_utf8(std::string_view utf8);

}  // namespace plebix
