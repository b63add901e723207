#include <cstdio>
#include <cstdlib>
#include <span>

#include "app/plebix_main.hpp"
#include "door/door_settings.hpp"
#include "door/signal_watch.hpp"
#include "door/system_platform.hpp"
#include "util/clock.hpp"
#include "util/end_of_run.hpp"

namespace {

constexpr int kUsageErrorExitCode = 2;

}  // namespace

int main(int argc, char** argv) {
    std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
    const plebix::SettingsReading reading =
        plebix::read_door_settings(arguments, [](const char* name) { return std::getenv(name); });
    if (!reading.error.empty()) {
        std::fprintf(stderr, "%s\n", reading.error.c_str());
        return kUsageErrorExitCode;
    }
    arguments = arguments.subspan(reading.options);
    plebix::SignalWatch signals;
    plebix::SystemPlatform platform(signals, reading.settings.line, reading.settings.console);
    const plebix::SystemClock clock;
    try {
        return plebix::plebix_main(arguments, platform, clock, reading.settings);
    } catch (const plebix::EndOfRun& end) {
        return end.exit_code;
    }
}
