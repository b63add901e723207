#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "door/caller_charset.hpp"

namespace plebix {

// The door's own settings. Each is read from its PLEBIX_ variable of the environment and
// can be given as an option ahead of the four arguments, which wins: PLEBIX_IDLE_MINUTES
// is --idle-minutes=N, and so on (the name in lower case, "_" as "-"), for BBS packages
// that fill values only into a door's arguments. An empty variable is an unset one.
struct DoorSettings {
    // PLEBIX_LOG: unset or "syslog" logs to syslog, "none" nowhere, anything else is a
    // file the lines are appended to.
    std::optional<std::string> log;
    // PLEBIX_LINE: a device, or tcp:HOST:PORT, to use as the caller's line.
    std::optional<std::string> line;
    // PLEBIX_CONSOLE: the sysop's terminal device for a remote run.
    std::optional<std::string> console;
    // PLEBIX_TELNET: 1 speaks telnet on the line, 0 never; unset, the drop file decides
    // (DOOR32.SYS comm type 2 with the socket handed over).
    std::optional<bool> telnet;
    // PLEBIX_CHARSET: cp437, utf-8, utf-8-input or auto.
    CallerCharset charset = CallerCharset::cp437;
    // PLEBIX_IDLE_MINUTES: no key for this long ends a remote run; 0 never.
    int idle_minutes = 10;
};

struct SettingsReading {
    DoorSettings settings;
    // How many of the arguments were setting options: the four arguments follow them.
    std::size_t options = 0;
    // Why the settings cannot be used, as one line for standard error; empty when they can.
    std::string error;
};

// The value of an environment variable, or nullptr.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// Reads the settings from the environment and from the leading "--name=value" arguments.
// Options stop at the first argument that does not start with "--" or has no "=" (so
// "--help" is left for the command line). An unknown option or a value a setting cannot
// take is an error.
SettingsReading read_door_settings(std::span<const char* const> arguments, const EnvironmentLookup& environment);

}  // namespace plebix
