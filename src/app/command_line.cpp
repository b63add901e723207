#include "app/command_line.hpp"

#include <cctype>
#include <string_view>

#include "door/load_dropfile.hpp"
#include "util/decimal.hpp"

namespace plebix {
namespace {

// A node is a number of 0 or more: text that starts with none ("x") or a negative one
// ("-1") is a BBS entry gone wrong, and guessing node 0 for it would put a caller on
// another node's drop file.
bool is_node_number(std::string_view text) { return starts_with_integer(text) && parse_leading_integer(text) >= 0; }

char mode_letter(std::string_view mode) {
    return mode.size() >= 2 ? static_cast<char>(std::toupper(static_cast<unsigned char>(mode[1]))) : '\0';
}

}  // namespace

CommandLineReading parse_command_line(std::span<const char* const> arguments) {
    if (arguments.size() < 4) return {std::nullopt, "fewer than four arguments"};
    if (!is_node_number(arguments[0])) {
        return {std::nullopt, "the node \"" + std::string(arguments[0]) + "\" is not a number of 0 or more"};
    }
    const std::string_view mode = arguments[3];
    if (mode_letter(mode) != 'S' && mode_letter(mode) != 'P') {
        return {std::nullopt, "the program \"" + std::string(mode) + "\" is neither /P nor /S"};
    }
    CommandLine line;
    line.node = wrap_to_int16(parse_leading_integer(arguments[0]));
    const std::int16_t type = wrap_to_int16(parse_leading_integer(arguments[1]));
    if ((type >= 0 && type <= 10) || type == kDropfileDoor32) line.dropfile_type = type;
    line.dropfile_path = arguments[2];
    line.status_mode = mode_letter(mode) == 'S';
    return {line, {}};
}

}  // namespace plebix
