#pragma once

#include <cstdint>
#include <string>

namespace plebix {

// When the results were read: shown in the board's local time with its zone, as its
// callers live by it (TZ honoured), and as the UTC instant for machines.
struct SnapshotTime {
    std::string shown;    // "2026-12-24 22:30 CET"
    std::string machine;  // "2026-12-24T21:30:05Z", for <time datetime>
};

SnapshotTime snapshot_time(std::int64_t seconds);

}  // namespace plebix
