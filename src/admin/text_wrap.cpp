#include "admin/text_wrap.hpp"

namespace plebix {
namespace {

bool starts_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// The byte offset just past the first count characters of text (its end when it has fewer).
std::size_t after_characters(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        if (starts_character(text[at]) && seen++ == count) break;
    }
    return at;
}

}  // namespace

std::size_t text_columns(std::string_view utf8) {
    std::size_t columns = 0;
    for (const char byte : utf8) columns += starts_character(byte) ? 1 : 0;
    return columns;
}

std::vector<std::string> wrap_text(std::string_view utf8, std::size_t width) {
    std::vector<std::string> lines;
    std::string_view rest = utf8;
    while (true) {
        const std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        if (text_columns(rest) <= width) {
            lines.emplace_back(rest.substr(0, rest.find_last_not_of(' ') + 1));
            break;
        }
        // The last space that leaves at most width characters before it, or a hard cut.
        const std::size_t limit = after_characters(rest, width);
        const std::size_t space = rest.substr(0, limit + 1).rfind(' ');
        const std::size_t cut = space == std::string_view::npos ? limit : space;
        const std::string_view line = rest.substr(0, cut);
        lines.emplace_back(line.substr(0, line.find_last_not_of(' ') + 1));
        rest.remove_prefix(cut);
    }
    return lines;
}

}  // namespace plebix
