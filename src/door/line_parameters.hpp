#pragma once

#include <termios.h>

#include <cstdint>

namespace plebix {

// The line-parameter byte for a caller's speed in bits per second: the speed code in bits
// 7-5 and 8N1 framing (00011) in bits 4-0. A speed the table does not know (600, 0,
// anything above 38400) gets the 38400 byte, 23h.
std::uint8_t line_parameter_byte(std::uint16_t speed);

// The termios speed that a parameter byte's speed code (bits 7-5) stands for. Every one of
// the eight codes names a speed termios has: 000 19200, 001 38400, 010 300, 011 600,
// 100 1200, 101 2400, 110 4800, 111 9600. The framing bits do not matter.
speed_t termios_speed(std::uint8_t parameter_byte);

}  // namespace plebix
