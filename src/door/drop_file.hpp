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
// DORINFOZ.DEF when the decimal name is absent. Sets node to the node given.
void read_dorinfo(DoorInfo& info, std::int16_t node, const std::string& directory, const Clock& clock);

// DOOR.SYS. The node comes from line 4 of the file; bbs_name is emptied.
void read_door_sys(DoorInfo& info, const std::string& directory, const Clock& clock);

// CHAIN.TXT. Time left is given in seconds; a speed of 0 or a port of 0 means local mode.
void read_chain_txt(DoorInfo& info, const std::string& directory, const Clock& clock);

}  // namespace plebix
