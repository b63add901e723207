/*
 * Checks the tables that turn a key with its modifiers into a PC scan code. alt_scan_code takes a
 * character and may have no answer, while scan_code takes an extended key with a set of modifiers,
 * of which one decides the result.
 */
#include "term/pc_scan_codes.hpp"

#include <gtest/gtest.h>

namespace plebix {
namespace {

struct AltCase {
    char key;
    int scan_code;
};

class AltScanCodeTest : public ::testing::TestWithParam<AltCase> {};

TEST_P(AltScanCodeTest, FollowsThePcKeyRows) {
    // Plain char may be signed, so the key is made unsigned before the call.
    EXPECT_EQ(alt_scan_code(static_cast<std::uint8_t>(GetParam().key)), GetParam().scan_code);
}

// Letters count in either case: 'q' gives 16 and 'P' 25, the two ends of one key row. Digits run
// from '1' at 120 to '0' at 129. Backspace and 0x7F share 14.
INSTANTIATE_TEST_SUITE_P(MainBlock, AltScanCodeTest,
                         ::testing::Values(AltCase{'q', 16}, AltCase{'P', 25}, AltCase{'[', 26}, AltCase{']', 27},
                                           AltCase{'a', 30}, AltCase{'L', 38}, AltCase{';', 39}, AltCase{'\'', 40},
                                           AltCase{'`', 41}, AltCase{'\\', 43}, AltCase{'z', 44}, AltCase{'c', 46},
                                           AltCase{'M', 50}, AltCase{',', 51}, AltCase{'.', 52}, AltCase{'/', 53},
                                           AltCase{'1', 120}, AltCase{'0', 129}, AltCase{'-', 130}, AltCase{'=', 131},
                                           AltCase{'\b', 14}, AltCase{'\x7F', 14}, AltCase{'\r', 28}));

TEST(AltScanCodeTest, KeysWithoutAnAltCodeHaveNone) {
    for (const int key : {int{'!'}, int{' '}, int{'@'}, int{'\t'}, 0, 0x1B, 0x80, 0xFF}) {
        EXPECT_EQ(alt_scan_code(static_cast<std::uint8_t>(key)), std::nullopt) << key;
    }
}

// For f1 the code rises from 59 to 84, 94 and 104 as Shift, Ctrl and Alt are added, so the
// strongest modifier held decides.
TEST(ScanCodeTest, AltCountsOverCtrlAndCtrlOverShift) {
    EXPECT_EQ(scan_code(ExtendedKey::f1, {}), 59);
    EXPECT_EQ(scan_code(ExtendedKey::f1, {.shift = true}), 84);
    EXPECT_EQ(scan_code(ExtendedKey::f1, {.shift = true, .ctrl = true}), 94);
    EXPECT_EQ(scan_code(ExtendedKey::f1, {.shift = true, .ctrl = true, .alt = true}), 104);
    EXPECT_EQ(scan_code(ExtendedKey::f10, {.alt = true}), 113);
    EXPECT_EQ(scan_code(ExtendedKey::page_up, {.ctrl = true}), 132);
    EXPECT_EQ(scan_code(ExtendedKey::del, {.shift = true}), 83);
}

}  // namespace
}  // namespace plebix
