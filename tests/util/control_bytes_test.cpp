/*
 * Runs byte strings through without_control_bytes and compares what is left, one table row per
 * input. The rows cover C0 bytes and DEL, which vanish one by one, and C1 controls in their UTF-8
 * form, C2 followed by 80 to 9F, which vanish as a pair. A byte from 80 up that is not part of
 * such a pair stays, because in CP437 it is a glyph.
 */
#include "util/control_bytes.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/case_name.hpp"

namespace plebix {
namespace {

struct ControlCase {
    const char* name;
    // A std::string and not a C string, because the Nul row holds a zero byte at which a plain
    // pointer would end.
    std::string text;
    std::string kept;
};

void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

class ControlBytesTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlBytesTest, KeepsOnlyWhatNoTerminalReadsAsAControl) {
    // NestedPairs shows that one pass over the input pairs is not enough: taking C2 9D out of C2
    // C2 9D 9D leaves another C2 9D, which must go too.
    EXPECT_EQ(without_control_bytes(GetParam().text), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ControlBytesTest,
    ::testing::Values(ControlCase{"PlainText", "plain text", "plain text"}, ControlCase{"Empty", "", ""},
                      ControlCase{"C0AndDel", "\x1B[2J\x1B[31mred\x07\r\n\t\x7F!", "[2J[31mred!"},
                      ControlCase{"Nul", std::string("a\0b", 3), "ab"},
                      ControlCase{"Cp437GlyphsStay", "\xC4\xDB\x80\x9B\x9D\x9F\xFF", "\xC4\xDB\x80\x9B\x9D\x9F\xFF"},
                      // The UTF-8 forms of OSC ... ST and CSI, as typed into a topic at a UTF-8 terminal.
                      ControlCase{"Utf8OscAndSt",
                                  "a\xC2\x9D"
                                  "0;owned\xC2\x9C"
                                  "b",
                                  "a0;ownedb"},
                      ControlCase{"Utf8Csi",
                                  "\xC2\x9B"
                                  "2J",
                                  "2J"},
                      ControlCase{"FirstAndLastC1", "\xC2\x80x\xC2\x9F", "x"},
                      ControlCase{"Utf8PastTheC1Stays", "\xC2\xA0\xC2\xBF", "\xC2\xA0\xC2\xBF"},
                      ControlCase{"LoneLeadStays", "x\xC2", "x\xC2"},
                      ControlCase{"LeadBeforeAPairStays", "\xC2\xC2\x9D", "\xC2"},
                      // Removing the ESC must not join the two halves into a control.
                      ControlCase{"PairSplitByAControl",
                                  "\xC2\x1B\x9D"
                                  "0;t",
                                  "0;t"},
                      ControlCase{"NestedPairs", "\xC2\xC2\x9D\x9D", ""}),
    testing::CaseName());

}  // namespace
}  // namespace plebix
