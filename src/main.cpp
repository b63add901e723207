#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <span>

#include "app/door_help.hpp"
#include "app/guarded_run.hpp"
#include "app/plebix_main.hpp"
#include "door/door_settings.hpp"
#include "door/signal_watch.hpp"
#include "door/system_platform.hpp"
#include "util/clock.hpp"
#include "util/door_log.hpp"

namespace {

constexpr int kUsageErrorExitCode = 2;

}  // namespace

int main(int argc, char** argv) {
    std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
    if (const auto answered = plebix::answer_help_or_version(arguments, std::cout)) return *answered;
    const plebix::SettingsReading reading =
        plebix::read_door_settings(arguments, [](const char* name) { return std::getenv(name); });
    plebix::DoorLog log = plebix::DoorLog::for_setting(reading.settings.log, std::cerr);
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
    plebix::SignalWatch signals(plebix::SignalWatch::AtEnd::kKeepHandlers);
    const int exit_code = plebix::guarded_run(
        [&] {
            // Inside the guard, so that the terminals are restored before a failure is told.
            const plebix::SystemClock clock;
            plebix::SystemPlatform platform(signals, clock, reading.settings.line, reading.settings.console);
            return plebix::plebix_main(arguments, platform, clock, reading.settings, log);
        },
        std::cerr, log);
    log.write_end(exit_code);
    return exit_code;
}
