#pragma once

#include <cstdint>
#include <string>

namespace plebix {

// When the results were read, in UTC: a bulletin and a page are read by callers in every
// time zone, long after the cron job that wrote them.
struct SnapshotTime {
    std::string shown;     // "2026-12-24 21:30 UTC"
    std::string machine;   // "2026-12-24T21:30:05Z", for <time datetime>
};

SnapshotTime snapshot_time(std::int64_t seconds);

}  // namespace plebix
