#pragma once

#include "door/door_platform.hpp"
#include "door/door_runtime.hpp"

namespace plebix {

// Brings the door up once the drop file is read: for a remote caller the line, opened
// and set to the drop file's speed; the status line when the drop file asks for one; the
// cleared screen in light grey on black; the kit's banner when the runtime asks for it;
// a multitasker the probes found, named on the console alone; the one-second pause. A line that cannot be had
// ends the run (EndOfRun{1}) with "Fossil driver is not loaded." on standard output,
// before anything is shown.
void door_init(DoorRuntime& runtime, DoorPlatform& platform);

}  // namespace plebix
