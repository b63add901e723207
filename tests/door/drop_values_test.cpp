/*
 * Checks the functions that turn the text of one drop file line into a number, a speed, a yes or
 * no, a port or a pair of names. Each function is called on its own with tables of lines, many of
 * them malformed, and has to give a defined value for every one. The last two write into their
 * arguments, so those tests fill the targets beforehand to tell a written field from one left
 * alone.
 */
#include "door/drop_values.hpp"

#include <gtest/gtest.h>

#include <string>

namespace plebix {
namespace {

TEST(NumberValue, ReadsTheLeadingNumberClampedToSixteenBits) {
    struct Case {
        std::string line;
        std::int16_t value;
    };
    const Case cases[] = {
        {"45", 45}, {"  12 minutes", 12}, {"-5", -5}, {"", 0}, {"none", 0}, {"40000", 32767}, {"-40000", -32768},
    };
    for (const Case& c : cases) EXPECT_EQ(number_value(c.line), c.value) << '"' << c.line << '"';
}

TEST(SpeedValue, ReadsTheDigitsUpToTheFirstOtherCharacterAtMost38400) {
    struct Case {
        std::string line;
        std::uint16_t speed;
    };
    // Stricter than number_value: a leading space or sign gives 0. The 23-digit line is too big
    // for 64 bits, so it shows that the limit holds without wrapping.
    const Case cases[] = {
        {"2400", 2400},   {"2400 BPS", 2400}, {"19200,N,8,1", 19200}, {"38400", 38400},
        {"38401", 38400}, {"57600", 38400},   {"115200", 38400},      {"99999999999999999999999", 38400},
        {" 9600", 0},     {"-2400", 0},       {"+2400", 0},           {"", 0},
        {"0", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(speed_value(c.line), c.speed) << '"' << c.line << '"';
}

TEST(YesNoValue, IsYesOnlyForALeadingYInEitherCase) {
    EXPECT_TRUE(yes_no_value("Y"));
    EXPECT_TRUE(yes_no_value("y"));
    EXPECT_TRUE(yes_no_value("Yes"));
    EXPECT_FALSE(yes_no_value("N"));
    EXPECT_FALSE(yes_no_value(""));
    EXPECT_FALSE(yes_no_value(" Y"));
    EXPECT_FALSE(yes_no_value("1"));
}

TEST(ApplyComPort, PortZeroIsLocalModeAndAnyOtherIsTheLineToThatPort) {
    struct Case {
        std::string line;
        bool local_mode;
        std::int16_t port;
    };
    // No case expects 7 as a computed port, so finding it afterwards proves that the port was not
    // written.
    constexpr std::int16_t kUntouched = 7;
    // The port is the number less one: "COM12:" gives 11. For "COM-32768" that would be -32769,
    // below the 16-bit range, so -32768 is expected.
    const Case cases[] = {
        {"COM0", true, kUntouched}, {"COM0:", true, kUntouched},  {"COM1", false, 0},
        {"COM1:", false, 0},        {"COM2", false, 1},           {"COM12:", false, 11},
        {"XYZ3", false, 2},         {"COM", true, kUntouched},    {"", true, kUntouched},
        {"COMx", true, kUntouched}, {"COM-32768", false, -32768},
    };
    for (const Case& c : cases) {
        // Starting from both values shows that local_mode is set as well as cleared, not just left
        // as it was.
        for (const bool was_local : {false, true}) {
            DoorInfo info;
            info.port = kUntouched;
            info.local_mode = was_local;
            apply_com_port(info, c.line);
            EXPECT_EQ(info.local_mode, c.local_mode) << '"' << c.line << '"';
            EXPECT_EQ(info.port, c.port) << '"' << c.line << '"';
        }
    }
}

TEST(SplitName, DropsEverySpaceAndSplitsAtTheFirst) {
    struct Case {
        std::string full;
        std::string first;
        std::string last;
    };
    // "Mary Ann Smith" splits behind Mary, and the rest, "Ann Smith", loses its space. In " Smith"
    // the first space is at the very start, so the first name is empty.
    const Case cases[] = {
        {"John Smith", "John", "Smith"}, {"Mary Ann Smith", "Mary", "AnnSmith"},
        {" Smith", "", "Smith"},         {"Single", "Single", ""},
        {"Jo  Doe ", "Jo", "Doe"},       {"", "", ""},
    };
    for (const Case& c : cases) {
        std::string first = "old first";
        std::string last = "old last";
        split_name(c.full, first, last);
        EXPECT_EQ(first, c.first) << '"' << c.full << '"';
        EXPECT_EQ(last, c.last) << '"' << c.full << '"';
    }
}

}  // namespace
}  // namespace plebix
