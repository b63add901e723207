/*
 * Turns single drop-file lines into numbers, flags, ports and names, taking malformed text as
 * zero, false or empty instead of failing. Numbers are parsed wide and then limited, so an
 * oversized value stops at a bound and does not wrap.
 */
#include "door/drop_values.hpp"

#include <algorithm>

#include "util/decimal.hpp"
#include "util/string_helpers.hpp"

namespace plebix {
namespace {

constexpr std::int64_t kHighestSpeed = 38400;
constexpr std::size_t kComPrefixLength = 3;

}  // namespace

std::int16_t number_value(std::string_view line) { return clamp_to_int16(parse_leading_integer(line)); }

std::uint16_t speed_value(std::string_view line) {
    // A line of digits alone gives npos, which min turns into the line's length. "2400 baud" gives
    // 2400, while "-5" has no leading digits and gives 0.
    const std::size_t digits = std::min(line.find_first_not_of("0123456789"), line.size());
    const std::int64_t speed = parse_leading_integer(line.substr(0, digits));
    return static_cast<std::uint16_t>(std::min(speed, kHighestSpeed));
}

bool yes_no_value(std::string_view line) { return !line.empty() && (line.front() == 'Y' || line.front() == 'y'); }

void apply_com_port(DoorInfo& info, std::string_view line) {
    // "COM2:" leaves "2:", so port becomes 1. A line of three characters or fewer counts as number
    // 0, hence local mode.
    const std::int16_t com_number = line.size() > kComPrefixLength ? number_value(line.substr(kComPrefixLength)) : 0;
    info.local_mode = com_number == 0;
    if (!info.local_mode) info.port = zero_based_port(com_number);
}

std::int16_t zero_based_port(std::int16_t com_number) { return clamp_to_int16(std::int64_t{com_number} - 1); }

void split_name(std::string_view full, std::string& first, std::string& last) {
    first.clear();
    last.clear();
    std::string* target = &first;
    for (const char c : full) {
        if (c == ' ') {
            // Never set back to first, so later words all join the last name.
            target = &last;
        } else {
            append_char(*target, c);
        }
    }
}

}  // namespace plebix
