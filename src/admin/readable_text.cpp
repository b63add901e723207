/*
 * Turns CP437 bytes into UTF-8 one at a time, dropping control bytes, and joins two such results
 * into a full name.
 */
#include "admin/readable_text.hpp"

#include <cstdint>

#include "util/cp437.hpp"
#include "util/utf8.hpp"

namespace plebix {

std::string readable_text(std::string_view cp437) {
    std::string utf8;
    utf8.reserve(cp437.size());
    for (const char c : cp437) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x20 || byte == 0x7F) continue;
        if (byte < 0x80) {
            utf8 += c;
        } else {
            append_utf8(utf8, cp437_to_unicode(byte));
        }
    }
    return utf8;
}

std::string readable_name(std::string_view first_name, std::string_view last_name) {
    std::string name = readable_text(first_name);
    const std::string last = readable_text(last_name);
    // Tested after conversion, so a last name of control bytes alone adds no trailing space.
    if (!last.empty()) name += " " + last;
    return name;
}

}  // namespace plebix
