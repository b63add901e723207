// The door on a clock whose seconds pass kSpeedUp times as fast as the system's, so that
// an end-to-end test sees a limit of minutes run out in seconds. Its milliseconds stay
// real: keys, line waits and the lone Escape keep their own timing.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>

#include "app/door_process.hpp"
#include "util/clock.hpp"

namespace {

constexpr std::int64_t kSpeedUp = 30;
constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

std::int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * kNanosecondsPerSecond + now.tv_nsec;
}

class QuickClock final : public plebix::Clock {
public:
    QuickClock() : start_seconds_(system_.now_seconds()), start_ns_(monotonic_ns()) {}

    std::int64_t now_seconds() const override { return start_seconds_ + quick_ns() / kNanosecondsPerSecond; }

    int milliseconds_to_next_second() const override {
        const std::int64_t quick_left = kNanosecondsPerSecond - quick_ns() % kNanosecondsPerSecond;
        // Rounded up, so that a wait this long never ends before the second turns.
        const std::int64_t real_left = (quick_left + kSpeedUp - 1) / kSpeedUp;
        return static_cast<int>((real_left + kNanosecondsPerMillisecond - 1) / kNanosecondsPerMillisecond);
    }

    std::int64_t monotonic_ms() const override { return system_.monotonic_ms(); }

private:
    std::int64_t quick_ns() const { return (monotonic_ns() - start_ns_) * kSpeedUp; }

    plebix::SystemClock system_;
    std::int64_t start_seconds_;
    std::int64_t start_ns_;
};

}  // namespace

int main(int argc, char** argv) {
    const QuickClock clock;
    return plebix::run_door_process(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)), clock);
}
