/*
 * Turns a minute allowance into a deadline, storing both together.
 */
#include "door/door_info.hpp"

namespace plebix {

void allow_minutes(DoorInfo& info, std::int16_t minutes, std::int64_t now_seconds) {
    info.minutes_allowed = minutes;
    // 30 minutes from second 1000 gives 2800.
    info.end_time = now_seconds + std::int64_t{minutes} * 60;
}

}  // namespace plebix
