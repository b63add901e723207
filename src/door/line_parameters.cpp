/*
 * Maps a caller's speed to a line-parameter byte and such a byte to a termios speed. Both tables
 * must agree on the code in bits 7-5.
 */
#include "door/line_parameters.hpp"

#include <array>

namespace plebix {

std::uint8_t line_parameter_byte(std::uint16_t speed) {
    switch (speed) {
    case 300: return 0x43;
    case 1200: return 0x83;
    case 2400: return 0xA3;
    case 4800: return 0xC3;
    case 9600: return 0xE3;
    case 19200: return 0x03;
    default: return 0x23;
    }
}

speed_t termios_speed(std::uint8_t parameter_byte) {
    static constexpr std::array<speed_t, 8> kBySpeedCode = {B19200, B38400, B300, B600, B1200, B2400, B4800, B9600};
    // The shift leaves 0 to 7, so the index stays inside the table: 0xA3 gives 5, B2400.
    return kBySpeedCode[parameter_byte >> 5];
}

}  // namespace plebix
