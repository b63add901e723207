#pragma once

#include <cstdint>
#include <string>

#include "door/door_info.hpp"
#include "door/door_settings.hpp"

namespace plebix {

// The door log's start line: "start: caller Jane Doe, DOOR.SYS, line standard input and
// output, charset cp437". The line is the one the run will open (from the settings and
// the drop file), with ", telnet" when the door speaks telnet on it.
std::string describe_start(const DoorInfo& info, const DoorSettings& settings, std::int16_t dropfile_type);

}  // namespace plebix
