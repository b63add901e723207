/*
 * Checks how the answers of the multitasker probes are turned into a kind, and how a kind is
 * turned into its display name. The answers are passed in as plain values, so the decision is
 * tested without a DOS system to ask. They are judged in a fixed order, DESQview, then Windows,
 * then the DOS version, and the first that counts as a yes decides.
 */
#include "door/multitasker.hpp"

#include <gtest/gtest.h>

#include <utility>

#include "support/case_name.hpp"

namespace plebix {
namespace {

// name becomes part of the test's name, so it has to be unique and made of letters, digits and
// underscores.
struct ProbeCase {
    const char* name;
    MultitaskerProbes probes;
    MultitaskerKind kind;
};

class DetectMultitaskerTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(DetectMultitaskerTest, TakesTheFirstProbeThatAnswersYes) {
    EXPECT_EQ(detect_multitasker(GetParam().probes), GetParam().kind);
}

using Version = MultitaskerProbes::DosVersion;

// The probes stand in the order they are judged. {0xFF, 0x00, Version{20, 10}} passes DESQview,
// since 0xFF means absent, and Windows, where 0x00 is a no; major version 20 then means OS/2, and
// a minor version of 10 or more makes it 2.1, while 9 is still 2.0. An empty optional is a probe
// without an answer and counts as a no.
INSTANTIATE_TEST_SUITE_P(
    Answers, DetectMultitaskerTest,
    ::testing::Values(ProbeCase{"NoAnswerAtAllAsOnLinux", {}, MultitaskerKind::none},
                      ProbeCase{"DesqviewWinsOverLaterTests", {0x02, 0x03, Version{20, 30}}, MultitaskerKind::desqview},
                      ProbeCase{"DesqviewAbsentAnswersFF", {0xFF, std::nullopt, std::nullopt}, MultitaskerKind::none},
                      ProbeCase{"WindowsEnhanced", {0xFF, 0x03, std::nullopt}, MultitaskerKind::windows_enhanced},
                      ProbeCase{"WindowsAnswer00IsNo", {0xFF, 0x00, Version{7, 10}}, MultitaskerKind::none},
                      ProbeCase{"WindowsAnswer01IsNo", {0xFF, 0x01, std::nullopt}, MultitaskerKind::none},
                      ProbeCase{"WindowsAnswer02IsNo", {0xFF, 0x02, std::nullopt}, MultitaskerKind::none},
                      ProbeCase{"WindowsAnswer80IsNo", {0xFF, 0x80, std::nullopt}, MultitaskerKind::none},
                      ProbeCase{"Dos2030IsOs2Point1", {0xFF, 0x00, Version{20, 30}}, MultitaskerKind::os2_21_or_higher},
                      ProbeCase{"Dos2010IsOs2Point1", {0xFF, 0x00, Version{20, 10}}, MultitaskerKind::os2_21_or_higher},
                      ProbeCase{"Dos2000IsOs2Point0", {0xFF, 0x00, Version{20, 0}}, MultitaskerKind::os2_20},
                      ProbeCase{"Dos2009IsOs2Point0", {0xFF, 0x00, Version{20, 9}}, MultitaskerKind::os2_20},
                      ProbeCase{"Dos710IsNone", {0xFF, 0x00, Version{7, 10}}, MultitaskerKind::none},
                      ProbeCase{"Dos1999IsNone", {0xFF, 0x00, Version{19, 99}}, MultitaskerKind::none}),
    testing::CaseName());

TEST(MultitaskerName, NamesEachKindAsTheStartUpMessageDoes) {
    // The texts are compared to the letter, so a change of wording has to be made here too.
    const std::pair<MultitaskerKind, const char*> names[] = {
        {MultitaskerKind::none, "None"},
        {MultitaskerKind::desqview, "DesqView"},
        {MultitaskerKind::windows_enhanced, "Windows 3.x (enhanced)"},
        {MultitaskerKind::os2_20, "OS/2 2.0"},
        {MultitaskerKind::os2_21_or_higher, "OS/2 2.1 or higher"},
    };
    for (const auto& [kind, name] : names) EXPECT_EQ(multitasker_name(kind), name);
}

}  // namespace
}  // namespace plebix
