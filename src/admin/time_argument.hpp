#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plebix {

// A time the sysop typed for a topic's opening or closing, as UTC seconds: 0 for
// "never", a date and time "2027-01-15T18:00" (seconds optional) in the board's local
// time, or followed by "Z" or an offset ("+02:00", "-0500"), or a span from now: "+3d",
// "+12h", "+30m". Nothing when the text is none of these.
std::optional<std::int64_t> parse_time_argument(std::string_view text, std::int64_t now);

// What parse_time_argument takes, for the error line.
inline constexpr const char* kTimeForms = "2027-01-15T18:00 (local), with Z or +HH:MM, +3d, +12h, +30m or never";

// A stored time as the sysop reads it back, in the board's local time with its offset,
// in a form parse_time_argument takes again: "2027-01-15T18:00+0100"; "never" for 0.
std::string time_argument_text(std::int64_t utc_seconds);

}  // namespace plebix
