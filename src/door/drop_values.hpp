#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/door_info.hpp"

namespace plebix {

// How the drop-file layouts turn one line into a value.

// The decimal number at the start of the line (0 when there is none), limited to the
// 16-bit range.
std::int16_t number_value(std::string_view line);

// The digits before the first other character (0 when there are none), at most 38400.
std::uint16_t speed_value(std::string_view line);

// Whether the line begins with Y or y.
bool yes_no_value(std::string_view line);

// A "COMn" line, also "COMn:": port number 0 means nobody is on a serial line (local
// mode, the port left as it is); any other n is the line to COMn, port n - 1. The first
// three characters are dropped unread whatever they are.
void apply_com_port(DoorInfo& info, std::string_view line);

// The 0-based port of COMn.
std::int16_t zero_based_port(std::int16_t com_number);

// Replaces first and last with a full name split at its first space. Every space is
// dropped: the characters before the first one are the first name, all other characters
// joined are the last name, so "Mary Ann Smith" gives "Mary" and "AnnSmith", and " Smith"
// an empty first name.
void split_name(std::string_view full, std::string& first, std::string& last);

}  // namespace plebix
