/*
 * Converts between the sysop's typed times and UTC seconds, with 0 standing for never. Parsing
 * sends a span to span_from_now; a date is read field by field through a shared position that
 * digits and take advance, range-checked, and then resolved as local time through mktime, or as
 * UTC or an offset by plain arithmetic. Formatting goes back through the local time zone.
 */
#include "admin/time_argument.hpp"

#include <cctype>
#include <ctime>

namespace plebix {
namespace {

// Reads exactly count digits at text[at], moving at past them.
std::optional<int> digits(std::string_view text, std::size_t& at, std::size_t count) {
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    at += count;
    return value;
}

bool take(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

std::optional<std::int64_t> span_from_now(std::string_view text, std::int64_t now) {
    // A plus sign, one to six digits and a unit: count stays at or below 999999, so the products
    // below fit easily.
    if (text.size() < 3 || text.size() > 8) return std::nullopt;
    std::int64_t count = 0;
    for (const char c : text.substr(1, text.size() - 2)) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        count = count * 10 + (c - '0');
    }
    switch (text.back()) {
    case 'd': return now + count * 86400;
    case 'h': return now + count * 3600;
    case 'm': return now + count * 60;
    default: return std::nullopt;
    }
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian), for UTC without timegm.
std::int64_t days_from_civil(std::int64_t year, int month, int day) {
    // Years are counted from 1 March, which puts the leap day last: January and February belong to
    // the year before. 2027-01-15 becomes year 2026 with day_of_year 320, in era 5 with day_of_era
    // 9816, which gives day 20833.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t year_of_era = year - era * 400;
    const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

}  // namespace

std::optional<std::int64_t> parse_time_argument(std::string_view text, std::int64_t now) {
    if (text == "never") return 0;
    if (text.starts_with("+")) return span_from_now(text, now);
    std::size_t at = 0;
    const auto year = digits(text, at, 4);
    if (!year || !take(text, at, '-')) return std::nullopt;
    const auto month = digits(text, at, 2);
    if (!month || !take(text, at, '-')) return std::nullopt;
    const auto day = digits(text, at, 2);
    if (!day || !take(text, at, 'T')) return std::nullopt;
    const auto hour = digits(text, at, 2);
    if (!hour || !take(text, at, ':')) return std::nullopt;
    const auto minute = digits(text, at, 2);
    if (!minute) return std::nullopt;
    int second = 0;
    if (take(text, at, ':')) {
        const auto seconds = digits(text, at, 2);
        if (!seconds) return std::nullopt;
        second = *seconds;
    }
    if (*month < 1 || *month > 12 || *day < 1 || *hour > 23 || *minute > 59 || second > 59) return std::nullopt;
    // The day must be one of its month's: the next month's first day is always past it.
    const int next_month = *month % 12 + 1;
    const int next_year = *year + (*month == 12 ? 1 : 0);
    // 2027-02-30 comes out as the day number of 2 March, which is not before 1 March, and is
    // refused.
    if (days_from_civil(*year, *month, *day) >= days_from_civil(next_year, next_month, 1)) return std::nullopt;
    // The clock time as typed, taken as if it were UTC; the Z and offset forms below use it.
    const std::int64_t wall = days_from_civil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + second;
    if (at == text.size()) {
        // The board's local time, daylight saving as it falls on that date.
        std::tm local{};
        local.tm_year = *year - 1900;
        local.tm_mon = *month - 1;
        local.tm_mday = *day;
        local.tm_hour = *hour;
        local.tm_min = *minute;
        local.tm_sec = second;
        local.tm_isdst = -1;
        const std::time_t made = std::mktime(&local);
        // mktime normalises what it is given, so a time that a clock change carries into another
        // day is refused.
        if (made == static_cast<std::time_t>(-1) || local.tm_mday != *day) return std::nullopt;
        return static_cast<std::int64_t>(made);
    }
    if (take(text, at, 'Z')) return at == text.size() ? std::optional<std::int64_t>(wall) : std::nullopt;
    // Read before take moves at; text[at] exists because the end of the text returned above.
    const bool east = text[at] == '+';
    if (!take(text, at, '+') && !take(text, at, '-')) return std::nullopt;
    const auto offset_hours = digits(text, at, 2);
    if (!offset_hours) return std::nullopt;
    // The colon is optional, so the result is ignored: +02:00 and +0200 both pass.
    take(text, at, ':');
    const auto offset_minutes = digits(text, at, 2);
    if (!offset_minutes || at != text.size() || *offset_hours > 14 || *offset_minutes > 59) return std::nullopt;
    const std::int64_t offset = *offset_hours * 3600 + *offset_minutes * 60;
    // Clocks east of Greenwich run ahead of UTC: 18:00+02:00 is 16:00 UTC.
    return east ? wall - offset : wall + offset;
}

std::string time_argument_text(std::int64_t utc_seconds) {
    if (utc_seconds == 0) return "never";
    const auto seconds = static_cast<std::time_t>(utc_seconds);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return std::to_string(utc_seconds);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M%z", &local);
    return text;
}

}  // namespace plebix
