#pragma once

#include <span>

#include "util/clock.hpp"

namespace plebix {

// The door as a process, for the arguments after the program name: --help and --version,
// the setting options and variables, the door log, the signal handlers, and the guarded
// run on the system's line and console with the clock given. Returns the exit code.
int run_door_process(std::span<const char* const> arguments, const Clock& clock);

}  // namespace plebix
