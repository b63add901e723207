#include "util/clock.hpp"

#include <ctime>

namespace plebix {
namespace {

constexpr long kNanosecondsPerMillisecond = 1'000'000;
constexpr long kNanosecondsPerSecond = 1'000'000'000;

timespec read_clock(clockid_t id) {
    timespec now{};
    clock_gettime(id, &now);
    return now;
}

}  // namespace

// Seconds and the wait for the next one come from the same clock: time() reads a coarser
// one that turns a few milliseconds after CLOCK_REALTIME, so a wait timed by one and
// checked by the other could wake to the old second and skip a whole one.
std::int64_t SystemClock::now_seconds() const { return static_cast<std::int64_t>(read_clock(CLOCK_REALTIME).tv_sec); }

int SystemClock::milliseconds_to_next_second() const {
    const long left_ns = kNanosecondsPerSecond - read_clock(CLOCK_REALTIME).tv_nsec;
    // Rounded up: a wait of this many milliseconds never ends before the second turns.
    return static_cast<int>((left_ns + kNanosecondsPerMillisecond - 1) / kNanosecondsPerMillisecond);
}

std::int64_t SystemClock::monotonic_ms() const {
    const timespec now = read_clock(CLOCK_MONOTONIC);
    return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / kNanosecondsPerMillisecond;
}

const Clock& system_clock() {
    static const SystemClock clock;
    return clock;
}

}  // namespace plebix
