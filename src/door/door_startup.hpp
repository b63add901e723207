#pragma once

#include "door/door_runtime.hpp"

namespace plebix {

// Brings the door up once the drop file is read: the caller's line, the cleared screen
// in light grey on black, and the one-second pause. Ends the run (EndOfRun) when the
// line cannot be had.
void door_init(DoorRuntime& runtime);

// Takes the door down before the run ends: the line is let go and the local screen
// reset to the whole 80x25 and cleared. The caller's screen keeps what it shows.
void door_exit(DoorRuntime& runtime);

}  // namespace plebix
