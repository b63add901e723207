/*
 * Turns the door's positional arguments into a CommandLine, where a node or drop file type out of
 * range leaves the field's default of 0 instead of failing the parse.
 */
#include "app/command_line.hpp"

#include <cctype>
#include <string_view>

#include "door/load_dropfile.hpp"
#include "util/decimal.hpp"

namespace plebix {

std::optional<CommandLine> parse_command_line(std::span<const char* const> arguments) {
    if (arguments.size() < 4) return std::nullopt;
    CommandLine line;
    // The wrap to 16 bits comes before the range test, so the test judges the value that is
    // stored.
    const std::int16_t node = wrap_to_int16(parse_leading_integer(arguments[0]));
    if (node >= 0) line.node = node;
    const std::int16_t type = wrap_to_int16(parse_leading_integer(arguments[1]));
    if ((type >= 0 && type <= 10) || type == kDropfileDoor32) line.dropfile_type = type;
    line.dropfile_path = arguments[2];
    const std::string_view mode = arguments[3];
    // The first character is not looked at, so "-s" selects status mode as "/S" does. The cast
    // keeps toupper defined for bytes above 127.
    line.status_mode = mode.size() >= 2 && std::toupper(static_cast<unsigned char>(mode[1])) == 'S';
    return line;
}

}  // namespace plebix
