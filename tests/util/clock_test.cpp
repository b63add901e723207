// The real clock: the one the door's status-line clock, time limit and waits run on.

#include "util/clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace plebix {
namespace {

TEST(SystemClock, ReadsTheCalendarSecondAndAWaitForTheNextOne) {
    const SystemClock clock;
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    const std::int64_t now = clock.now_seconds();
    const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr));
    EXPECT_GE(now, before - 1);
    EXPECT_LE(now, after + 1);
    const int wait = clock.milliseconds_to_next_second();
    EXPECT_GE(wait, 1);
    EXPECT_LE(wait, 1000);
}

// A wait as long as the clock says always wakes to the next second, however late the
// machine lets it wake; waking to the old second would make the status clock skip one.
TEST(SystemClock, AWaitForTheNextSecondNeverWakesInTheOldOne) {
    const SystemClock clock;
    for (int round = 0; round < 4; ++round) {
        const std::int64_t second = clock.now_seconds();
        std::this_thread::sleep_for(std::chrono::milliseconds(clock.milliseconds_to_next_second()));
        EXPECT_GT(clock.now_seconds(), second) << "round " << round;
    }
}

TEST(SystemClock, MonotonicMillisecondsNeverGoBackAndFollowTheTime) {
    const SystemClock clock;
    const std::int64_t start = clock.monotonic_ms();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::int64_t later = clock.monotonic_ms();
    EXPECT_GE(later - start, 20);
}

}  // namespace
}  // namespace plebix
