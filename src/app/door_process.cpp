#include "app/door_process.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/door_help.hpp"
#include "app/guarded_run.hpp"
#include "app/plebix_main.hpp"
#include "door/door_settings.hpp"
#include "door/signal_watch.hpp"
#include "door/system_platform.hpp"
#include "util/door_log.hpp"

namespace plebix {
namespace {

constexpr int kUsageErrorExitCode = 2;

}  // namespace

int run_door_process(std::span<const char* const> arguments, const Clock& clock) {
    if (const auto answered = answer_help_or_version(arguments, std::cout)) return *answered;
    const SettingsReading reading = read_door_settings(arguments, [](const char* name) { return std::getenv(name); });
    DoorLog log = DoorLog::for_setting(reading.settings.log, std::cerr);
    if (!reading.error.empty()) {
        std::fprintf(stderr, "%s\n", reading.error.c_str());
        log.write(reading.error);
        log.set_end_reason("a setting the door cannot use");
        log.write_end(kUsageErrorExitCode);
        return kUsageErrorExitCode;
    }
    arguments = arguments.subspan(reading.options);
    // In place until the process has ended: a signal during the shut-down is one more
    // request to stop, never a kill.
    SignalWatch signals(SignalWatch::AtEnd::kKeepHandlers);
    const int exit_code = guarded_run(
        [&] {
            // Inside the guard, so that the terminals are restored before a failure is told.
            SystemPlatform platform(signals, clock, reading.settings.line, reading.settings.console);
            return plebix_main(arguments, platform, clock, reading.settings, log);
        },
        std::cerr, log);
    log.write_end(exit_code);
    return exit_code;
}

}  // namespace plebix
