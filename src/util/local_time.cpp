/*
 * Formats times for people: local_time_text turns UTC seconds into a day, date and clock time, and
 * time_until_text turns the gap between two such values into a rounded phrase. Day and month names
 * come from tables here, because strftime would follow the locale.
 */
#include "util/local_time.hpp"

#include <array>
#include <ctime>

namespace plebix {
namespace {

// Indexed by tm_wday, which counts from 0 for Sunday, so the order must stay.
constexpr std::array<const char*, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Holds for 0 to 99 only: 7 gives "07".
std::string two_digits(int value) {
    return std::string(1, static_cast<char>('0' + value / 10)) + char('0' + value % 10);
}

std::string counted(std::int64_t count, const char* unit) {
    return "in " + std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

}  // namespace

std::string local_time_text(std::int64_t utc_seconds) {
    const auto seconds = static_cast<std::time_t>(utc_seconds);
    std::tm local{};
    // localtime_r fails when the year does not fit in a tm.
    if (localtime_r(&seconds, &local) == nullptr) return "?";
    return std::string(kDays[static_cast<std::size_t>(local.tm_wday)]) + " " + std::to_string(local.tm_mday) + " " +
           kMonths[static_cast<std::size_t>(local.tm_mon)] + " " + two_digits(local.tm_hour) + ":" +
           two_digits(local.tm_min);
}

std::string time_until_text(std::int64_t now, std::int64_t later) {
    constexpr std::int64_t kMinute = 60;
    constexpr std::int64_t kHour = 60 * kMinute;
    constexpr std::int64_t kDay = 24 * kHour;
    const std::int64_t left = later - now;
    if (left <= 0) return "now";
    // Rounded up, so that a closing 90 seconds off is "in 2 minutes", never "in 1".
    if (left < kHour) return counted((left + kMinute - 1) / kMinute, "minute");
    // Hours round up and run to two days: 90001 seconds give (90001 + 3599) / 3600 = 26 hours.
    if (left < 2 * kDay) return counted((left + kHour - 1) / kHour, "hour");
    // Days round down: 2 days and 23 hours is "in 2 days".
    return counted(left / kDay, "day");
}

}  // namespace plebix
