/*
 * Feeds a DcdWatch one carrier reading after another and checks at which of them it reports a
 * drop.
 */
#include "door/dcd_watch.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/case_name.hpp"

namespace plebix {
namespace {

// The second list holds the expected answer to each reading, in the same order, so both lists have
// the same length.
struct DcdCase {
    const char* name;
    std::vector<bool> readings;
    std::vector<bool> dropped;
};

class DescriptorLineDcdWatchTest : public ::testing::TestWithParam<DcdCase> {};

TEST_P(DescriptorLineDcdWatchTest, OnlyADropAfterDcdWasUpIsCarrierLoss) {
    // One watch takes the whole row, since its answer depends on earlier readings: a low DCD gives
    // false at first, but true right after a high one.
    DcdWatch watch;
    std::vector<bool> dropped;
    for (const bool dcd_up : GetParam().readings) dropped.push_back(watch.dropped(dcd_up));
    EXPECT_EQ(dropped, GetParam().dropped);
}

INSTANTIATE_TEST_SUITE_P(
    DescriptorLineDcdReadings, DescriptorLineDcdWatchTest,
    ::testing::Values(DcdCase{"NeverUpAsOnANullModemCable", {false, false, false}, {false, false, false}},
                      DcdCase{"StaysUp", {true, true, true}, {false, false, false}},
                      DcdCase{"UpThenDown", {true, false}, {false, true}},
                      DcdCase{"UpLateThenDown", {false, false, true, false}, {false, false, false, true}}),
    testing::CaseName{});

}  // namespace
}  // namespace plebix
