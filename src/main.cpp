#include <cstdlib>
#include <iostream>
#include <optional>
#include <span>
#include <string>

#include "app/guarded_run.hpp"
#include "app/plebix_main.hpp"
#include "door/signal_watch.hpp"
#include "door/system_platform.hpp"
#include "util/clock.hpp"

namespace {

// A setting from the environment; unset and empty are the same.
std::optional<std::string> setting(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    // In place until the process has ended: a signal during the shut-down is one more
    // request to stop, never a kill.
    plebix::SignalWatch signals(plebix::SignalWatch::AtEnd::kKeepHandlers);
    const std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
    return plebix::guarded_run(
        [&] {
            // Inside the guard, so that the terminals are restored before a failure is told.
            plebix::SystemPlatform platform(signals, setting("PLEBIX_LINE"), setting("PLEBIX_CONSOLE"));
            const plebix::SystemClock clock;
            return plebix::plebix_main(arguments, platform, clock);
        },
        std::cerr);
}
