/*
 * Cuts the bytes of a drop file into lines by moving one position forward. DropLines reads its
 * lines once, in the constructor, and keeps them, so a lookup never returns to the bytes.
 */
#include "door/drop_line.hpp"

#include <cassert>

namespace plebix {
namespace {

constexpr char kEndOfFileMark = '\x1a';

}  // namespace

std::string read_drop_line(DropFileText& file, std::size_t max) {
    std::string line;
    while (file.position < file.bytes.size()) {
        const char c = file.bytes[file.position++];
        if (c == kEndOfFileMark) {
            // Going to the end makes later calls return empty lines and keeps DropLines from
            // counting them as present.
            file.position = file.bytes.size();
            break;
        }
        if (c == '\n') break;
        if (c != '\r' && line.size() < max) line.push_back(c);
    }
    return line;
}

DropLines::DropLines(DropFileText file, int count, std::size_t line_max) {
    for (int number = 1; number <= count; ++number) {
        if (file.position < file.bytes.size()) present_ = number;
        lines_.push_back(read_drop_line(file, line_max));
    }
}

const std::string& DropLines::line(int number) const {
    assert(number >= 1 && static_cast<std::size_t>(number) <= lines_.size());
    return lines_[static_cast<std::size_t>(number) - 1];
}

}  // namespace plebix
