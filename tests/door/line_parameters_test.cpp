/*
 * Checks both directions of the line parameter table: from a speed in bits per second to the
 * parameter byte, and from such a byte to the termios speed constant. The two are not exact
 * inverses, since 600 is sent out as the byte for 38400 while the byte 0x63 still reads as B600.
 */
#include "door/line_parameters.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace plebix {
namespace {

struct SpeedByte {
    std::uint16_t speed;
    std::uint8_t byte;
};

class LineParameterByteTest : public ::testing::TestWithParam<SpeedByte> {};

TEST_P(LineParameterByteTest, CarriesTheSpeedCodeAndEightNOne) {
    EXPECT_EQ(line_parameter_byte(GetParam().speed), GetParam().byte) << "speed " << GetParam().speed;
}

// The top three bits are the speed code and the low five, 00011, stand for 8N1: 2400 is 101 00011,
// which is 0xA3. The codes do not rise with the speed all the way, as 19200 has code 0 and 38400
// code 1.
INSTANTIATE_TEST_SUITE_P(LineParameterTable, LineParameterByteTest,
                         ::testing::Values(SpeedByte{300, 0x43}, SpeedByte{1200, 0x83}, SpeedByte{2400, 0xA3},
                                           SpeedByte{4800, 0xC3}, SpeedByte{9600, 0xE3}, SpeedByte{19200, 0x03},
                                           SpeedByte{38400, 0x23},
                                           // Speeds the table does not know run at 38400.
                                           SpeedByte{600, 0x23}, SpeedByte{0, 0x23}, SpeedByte{110, 0x23},
                                           SpeedByte{2401, 0x23}, SpeedByte{65535, 0x23}));

struct ByteSpeed {
    std::uint8_t byte;
    speed_t speed;
};

class LineParameterSpeedTest : public ::testing::TestWithParam<ByteSpeed> {};

TEST_P(LineParameterSpeedTest, ReadsTheSpeedCodeAlone) {
    // The byte is widened to int because a stream would print it as a character.
    EXPECT_EQ(termios_speed(GetParam().byte), GetParam().speed) << "byte " << int{GetParam().byte};
}

// 0xBF is 101 11111: its top three bits match those of 0xA3, so it reads as B2400 too.
INSTANTIATE_TEST_SUITE_P(LineParameterTable, LineParameterSpeedTest,
                         ::testing::Values(ByteSpeed{0x43, B300}, ByteSpeed{0x63, B600}, ByteSpeed{0x83, B1200},
                                           ByteSpeed{0xA3, B2400}, ByteSpeed{0xC3, B4800}, ByteSpeed{0xE3, B9600},
                                           ByteSpeed{0x03, B19200}, ByteSpeed{0x23, B38400},
                                           // Framing bits other than 8N1 leave the speed alone.
                                           ByteSpeed{0xA0, B2400}, ByteSpeed{0xBF, B2400}, ByteSpeed{0x1F, B19200},
                                           ByteSpeed{0xFF, B9600}));

}  // namespace
}  // namespace plebix
