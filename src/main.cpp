#include <cstdlib>
#include <iostream>
#include <optional>
#include <span>
#include <string>

#include "app/door_help.hpp"
#include "app/plebix_main.hpp"
#include "door/signal_watch.hpp"
#include "door/system_platform.hpp"
#include "util/clock.hpp"
#include "util/end_of_run.hpp"

namespace {

// A setting from the environment; unset and empty are the same.
std::optional<std::string> setting(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    const std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
    if (const auto answered = plebix::answer_help_or_version(arguments, std::cout)) return *answered;
    plebix::SignalWatch signals;
    const plebix::SystemClock clock;
    plebix::SystemPlatform platform(signals, clock, setting("PLEBIX_LINE"), setting("PLEBIX_CONSOLE"));
    try {
        return plebix::plebix_main(arguments, platform, clock);
    } catch (const plebix::EndOfRun& end) {
        return end.exit_code;
    }
}
