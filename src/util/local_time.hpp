#pragma once

#include <cstdint>
#include <string>

namespace plebix {

// A moment in the board's local time (the process's TZ) as callers read it: "Fri 15 Jan
// 18:00", in English whatever the locale, so it is the same on every node and in CP437.
std::string local_time_text(std::int64_t utc_seconds);

// How far off a later moment is, roughly: "in 5 minutes", "in 3 hours", "in 2 days";
// "now" once it has come.
std::string time_until_text(std::int64_t now, std::int64_t later);

}  // namespace plebix
