#pragma once

#include <cstdint>
#include <string>

#include "door/door_info.hpp"
#include "util/clock.hpp"

namespace plebix {

// The drop-file readers. Each reads its file from directory (which ends in "/"), fills
// the fields its layout names, turns on the carrier check, the time check and the status
// line, and sets the end time from minutes_allowed and the clock. Fields the layout does
// not name keep their values. The file is found by its exact name, else by its name in
// any case. Only its first 64 KiB are read.
//
// A file that cannot be opened or read (missing, a directory, no permission) writes
// "Cannot open input file.\n" to standard error and throws EndOfRun{1}.

// DORINFOn.DEF, n the node in decimal; for nodes 10 to 35 also DORINFOA.DEF to
// DORINFOZ.DEF when the decimal name is absent; when no name tried is there, the one
// DORINFO*.DEF of the directory if it holds exactly one. Sets node to the node given.
void read_dorinfo(DoorInfo& info, std::int16_t node, const std::string& directory, const Clock& clock);

// DOOR.SYS. The node comes from line 4 of the file; bbs_name is emptied.
void read_door_sys(DoorInfo& info, const std::string& directory, const Clock& clock);

// CHAIN.TXT. Time left is given in seconds; a speed of 0 or a port of 0 means local mode.
void read_chain_txt(DoorInfo& info, const std::string& directory, const Clock& clock);

// DOOR32.SYS: comm type (0 local, 1 serial, 2 telnet), comm handle, speed, BBS name,
// user record, real name, handle, security level, minutes left, emulation, node, each
// line kept up to kDoor32LineMax characters. The name is the real name, or the handle
// when that is empty, split as DOOR.SYS splits its line 10. Comm type 0 is a local run
// with the status line and the time limit. A comm handle that is a descriptor inherited
// from the BBS becomes inherited_line, and with comm type 2 a telnet line; -1, 0 to 2
// (standard input and output), or one that is not open leaves the line on standard input
// and output. A handle that is no line (comm type 2 needs a connected socket, any other a
// terminal open for reading and writing) is refused as a drop file that cannot be read,
// with the handle and what it is on standard error. The node comes from line 11 unless
// that line is missing.
void read_door32_sys(DoorInfo& info, const std::string& directory, const Clock& clock);

}  // namespace plebix
