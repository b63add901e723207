#pragma once

#include <cstdint>

namespace plebix {

// The calendar clock in whole seconds, and a monotonic clock in milliseconds for short
// waits and rate limits. 64-bit, so it runs past 2038. Logic that tests drive takes a
// Clock& and never reads the system time itself.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t now_seconds() const = 0;
    // How long until now_seconds() moves on, in milliseconds (1 to 1000), so a wait can
    // end just as the next second begins: once that many milliseconds have passed,
    // now_seconds() reads the next second.
    virtual int milliseconds_to_next_second() const = 0;
    // Milliseconds of a clock that never jumps, for timing keys, waits and frame rates;
    // its start is arbitrary.
    virtual std::int64_t monotonic_ms() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t now_seconds() const override;
    int milliseconds_to_next_second() const override;
    std::int64_t monotonic_ms() const override;
};

// The machine's clock, for whatever brings no clock of its own. It holds no state, so one
// serves every user.
const Clock& system_clock();

}  // namespace plebix
