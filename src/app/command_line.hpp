#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace plebix {

// What the BBS hands the door: <Node> <Dropfile Type> <Path to Door Drop File> </Program>.
struct CommandLine {
    std::int16_t node = 0;           // a negative node reads as 0
    std::int16_t dropfile_type = 0;  // outside 0-10 and 32 reads as 0
    std::string dropfile_path;
    bool status_mode = false;  // the fourth argument's second character is S or s
};

// The arguments after the program name; nothing when fewer than four. Further
// arguments are ignored.
std::optional<CommandLine> parse_command_line(std::span<const char* const> arguments);

}  // namespace plebix
