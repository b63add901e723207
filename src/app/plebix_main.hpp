#pragma once

#include <span>

#include "door/console_device.hpp"
#include "util/clock.hpp"

namespace plebix {

// The whole run of the door for the arguments after the program name: the usage screen,
// or the drop file, the door's start and status or voting mode. Returns the exit code;
// a run ended from deep inside leaves by EndOfRun.
int plebix_main(std::span<const char* const> arguments, ConsoleDevice& device, const Clock& clock);

}  // namespace plebix
