#pragma once

#include <span>

#include "door/door_platform.hpp"
#include "door/door_settings.hpp"
#include "util/clock.hpp"
#include "util/door_log.hpp"

namespace plebix {

// The whole run of the door for the arguments after the program name and the setting
// options: the usage screen, or the drop file, the door's start and status or voting
// mode, with the console and the caller's line the platform gives and the caller's
// character set, telnet and idle limit as settings say. Returns the exit code; a run
// ended from deep inside leaves by EndOfRun. The run's start, what goes wrong in it and
// why it ends go to log (the end line is the caller's to write, once the run is over).
int plebix_main(std::span<const char* const> arguments, DoorPlatform& platform, const Clock& clock,
                const DoorSettings& settings = {}, DoorLog log = {});

}  // namespace plebix
