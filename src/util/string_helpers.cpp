#include "util/string_helpers.hpp"

namespace plebix {

std::string pad_number(std::int16_t value, std::uint16_t width) {
    const std::string text = std::to_string(value);
    if (text.size() >= width) return text.substr(0, width);
    return std::string(width - text.size(), ' ') + text;
}

void delete_leading(std::string& text, int n) {
    if (n <= 0) return;
    text.erase(0, static_cast<std::size_t>(n));
}

void append_char(std::string& text, char c) { text.push_back(c); }

}  // namespace plebix
