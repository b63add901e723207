/*
 * Breaks one instant down twice, into local time and into UTC, so both texts name the same moment.
 */
#include "admin/snapshot_time.hpp"

#include <ctime>

namespace plebix {
namespace {

// strftime returns 0 when the result does not fit in the 64 bytes, which gives an empty string
// here.
std::string formatted(const std::tm& time, const char* format) {
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, format, &time);
    return std::string(text, length);
}

}  // namespace

SnapshotTime snapshot_time(std::int64_t seconds) {
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    ::localtime_r(&time, &local);
    std::tm utc{};
    ::gmtime_r(&time, &utc);
    return {formatted(local, "%Y-%m-%d %H:%M %Z"), formatted(utc, "%Y-%m-%dT%H:%M:%SZ")};
}

}  // namespace plebix
