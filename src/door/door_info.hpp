#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "door/caller_charset.hpp"

namespace plebix {

// Everything the door knows about the caller, the line and the time limit. One instance
// per run, filled once at start-up by load_dropfile and read everywhere after; every field
// starts zero or empty. Texts read from a drop file hold at most 36 characters (255 from
// DOOR32.SYS).
struct DoorInfo {
    std::string title;                   // shown in the status line, up to 30 characters
    std::int64_t end_time = 0;           // calendar second at which the caller's time runs out
    std::int64_t last_clock_second = 0;  // second at which check_time last drew the clock

    bool local_mode = false;     // nobody on a serial line: the console alone
    bool carrier_check = false;  // the watchdog tests the carrier
    bool time_check = false;     // the time limit is enforced (only while status_line too)
    bool status_line = false;    // the local status line and its clock are shown

    std::int16_t node = 0;
    std::string bbs_name;
    std::string sysop_first_name;
    std::string sysop_last_name;
    std::int16_t port = 0;    // 0-based: COM1 is 0
    std::uint16_t speed = 0;  // bits per second, never above 38400
    std::string caller_first_name;
    std::string caller_last_name;
    std::string caller_location;
    std::string caller_home_phone;  // DOOR.SYS line 12
    std::int16_t graphics = 0;
    std::int16_t security_level = 0;
    std::int16_t minutes_allowed = 0;

    // The line a DOOR32.SYS hands over. inherited_line is a descriptor the BBS left open
    // for the door (its telnet socket or serial port), -1 for standard input and output.
    // telnet_line: comm type 2 with such a descriptor, which is then the caller's socket.
    int inherited_line = -1;
    bool telnet_line = false;

    // From the door's settings: the caller's character set, and how many minutes without
    // a key end a remote run (0 never).
    CallerCharset charset = CallerCharset::cp437;
    int idle_minutes = 0;

    // What the drop file lacked that the reader needed, one line each ("DOOR.SYS line 19
    // (minutes left) is missing"): it was read as it stands all the same.
    std::vector<std::string> drop_file_problems;
};

// Sets minutes_allowed and an end_time that many minutes after now_seconds. The product
// is formed in 64 bits, so a whole day is a whole day; 0 or fewer minutes give an end
// time that is not in the future.
void allow_minutes(DoorInfo& info, std::int16_t minutes, std::int64_t now_seconds);

}  // namespace plebix
