#pragma once

#include <cstdint>

namespace plebix {

// What terminal I/O needs from the door runtime above it. The runtime implements it;
// tests use a fake. Any of these may end the run by throwing EndOfRun.
class DoorHooks {
public:
    virtual ~DoorHooks() = default;

    // Carrier, then the time limit. Runs at the end of every output routine and on
    // every pass of the line editors.
    virtual void door_watchdog() = 0;

    // The time limit and the status-line clock. Runs on every pass of the key waits.
    virtual void check_time() = 0;

    // An idle pass of a key wait: blocks in the kernel (poll) until input may be there or
    // the next clock second is due, never longer. The name comes from DOS, where this
    // call handed the rest of a time slice to a multitasker; blocking is how a Linux
    // process gives its time back.
    virtual void release_timeslice() = 0;

    // The console's delay.
    virtual void delay_ms(int milliseconds) = 0;

    // An extended key typed on the local keyboard (its scan code), seen before get_key
    // hands it to the dialogue: the sysop's command keys act here. True when it was one,
    // and the key is then used up: the dialogue never receives it.
    virtual bool sysop_key(std::uint8_t scan_code) = 0;

    // Milliseconds of a monotonic clock, for the timing of the caller's escape sequences.
    virtual std::int64_t now_ms() = 0;
};

}  // namespace plebix
