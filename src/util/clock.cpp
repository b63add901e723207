#include "util/clock.hpp"

#include <chrono>
#include <ctime>

namespace plebix {

std::int64_t SystemClock::now_seconds() const { return static_cast<std::int64_t>(std::time(nullptr)); }

int SystemClock::milliseconds_to_next_second() const {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // time() reads a coarser clock that may turn a few milliseconds later.
    constexpr int kCoarseClockLagMs = 5;
    return 1000 - static_cast<int>(now.tv_nsec / 1'000'000) + kCoarseClockLagMs;
}

std::int64_t SystemClock::monotonic_ms() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace plebix
