#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace plebix {

// What the BBS hands the door: <Node> <Dropfile Type> <Path to Door Drop File> </Program>.
struct CommandLine {
    std::int16_t node = 0;
    std::int16_t dropfile_type = 0;  // outside 0-10 and 32 reads as 0
    std::string dropfile_path;
    bool status_mode = false;  // the fourth argument's second character is S or s
};

struct CommandLineReading {
    std::optional<CommandLine> line;  // nothing when the usage screen is due
    std::string why;                  // then why, for the sysop's log
};

// The arguments after the program name. Nothing when fewer than four, when the node does
// not start with a number of 0 or more, or when the fourth argument's second character is
// neither S nor P in either case. Further arguments are ignored.
CommandLineReading parse_command_line(std::span<const char* const> arguments);

}  // namespace plebix
