/*
 * Checks vote_percentage against a table of counts: votes * 100 / total with the fraction dropped,
 * so 2 of 3 gives 66, held within 0 to 100. A total or count of zero or less gives 0, and votes
 * above the total give 100.
 */
#include "store/vote_percentage.hpp"

#include <gtest/gtest.h>

#include "support/case_name.hpp"

namespace plebix {
namespace {

// The total comes before the votes; both are int16, so swapped values would still compile.
struct PercentageCase {
    const char* name;
    std::int16_t total;
    std::int16_t votes;
    std::int16_t percent;
};

class VotePercentageTest : public ::testing::TestWithParam<PercentageCase> {};

TEST_P(VotePercentageTest, IsTheWholeQuotientWithinZeroToHundred) {
    EXPECT_EQ(vote_percentage(GetParam().total, GetParam().votes), GetParam().percent);
}

// Signs do not cancel: -1 of -3 would divide to 33, yet 0 is expected. Names become part of the
// test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Counts, VotePercentageTest,
    ::testing::Values(PercentageCase{"one_of_three", 3, 1, 33}, PercentageCase{"two_of_three", 3, 2, 66},
                      PercentageCase{"twenty_nine_of_hundred", 100, 29, 29},
                      PercentageCase{"three_of_three", 3, 3, 100},
                      // Single-precision steps would give 52 here.
                      PercentageCase{"fifty_three_of_hundred", 100, 53, 53},
                      // 100 x 1000 does not fit in 16 bits.
                      PercentageCase{"thousand_of_three_thousand", 3000, 1000, 33},
                      PercentageCase{"largest_counts", 32767, 32767, 100},
                      PercentageCase{"one_of_largest", 32767, 1, 0}, PercentageCase{"total_zero", 0, 5, 0},
                      PercentageCase{"votes_zero", 5, 0, 0}, PercentageCase{"both_zero", 0, 0, 0},
                      // Damaged files.
                      PercentageCase{"votes_above_total", 1, 32767, 100}, PercentageCase{"negative_total", -3, 1, 0},
                      PercentageCase{"negative_votes", 3, -1, 0}, PercentageCase{"both_negative", -3, -1, 0},
                      PercentageCase{"most_negative", -32768, -32768, 0}),
    testing::CaseName());

}  // namespace
}  // namespace plebix
