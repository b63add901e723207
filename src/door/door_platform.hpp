#pragma once

#include <string>

#include "door/caller_line.hpp"
#include "door/console_device.hpp"
#include "door/door_info.hpp"
#include "door/multitasker.hpp"

namespace plebix {

// Where a run finds its console and its caller: the terminal and the line of a real run,
// scripted devices in tests.
class DoorPlatform {
public:
    virtual ~DoorPlatform() = default;

    // The local console for the run, asked once the mode is known: the terminal on
    // standard input and output in local mode, the one the sysop named (or none) for a
    // remote caller. A run that ends before it knows the mode (the usage screen) asks
    // for the local one. Asked at most once per run.
    virtual ConsoleDevice& console(bool local_mode) = 0;

    // Opens the caller's line for a remote run, the one info names when it names one (a
    // descriptor the BBS handed over); nullptr when it cannot be had. The platform keeps
    // it open until it is destroyed.
    virtual CallerLine* open_line(const DoorInfo& info) = 0;
    // What the sysop's log should say of how the line was had; empty for nothing.
    virtual std::string line_notice() const { return {}; }

    // What the multitasker probes answer: nothing on Linux, where there is no DOS to ask.
    virtual MultitaskerProbes multitasker_probes() { return {}; }
};

}  // namespace plebix
