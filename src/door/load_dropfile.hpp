#pragma once

#include <cstdint>
#include <string>

#include "door/door_info.hpp"
#include "util/clock.hpp"

namespace plebix {

// Drop-file types as the command line names them.
inline constexpr std::int16_t kDropfileDorinfo = 0;
inline constexpr std::int16_t kDropfileDoorSys = 1;
inline constexpr std::int16_t kDropfileChainTxt = 2;
inline constexpr std::int16_t kDropfileLocal = 10;
inline constexpr std::int16_t kDropfileDoor32 = 32;

// Fills info for the run: sets node, then reads the drop file of the given type from the
// directory path ("/" is appended when it does not end in one; an empty path is "/"; a
// path that names a file stands for the directory that holds it), or
// for type 10 takes the local defaults. Any other type reads nothing. Throws EndOfRun{1}
// when a drop file cannot be read (see drop_file.hpp).
void load_dropfile(DoorInfo& info, std::int16_t type, std::int16_t node, std::string path, const Clock& clock);

// The sysop at the console with no caller on a line: local mode on node 1, both names
// "Sysop", 30 minutes, and no carrier test, time limit or status line. title,
// last_clock_second and the DOOR.SYS lines are left as they are.
void local_defaults(DoorInfo& info, const Clock& clock);

}  // namespace plebix
