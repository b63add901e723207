#pragma once

#include <cstdint>

namespace plebix {

// A choice's share of a topic's total_votes, as the results screen and the exports show
// it: 100 x votes / total, remainder dropped; 0 when either is 0. Counts a sound file
// cannot hold keep the result within 0-100: 0 when either is below 0, 100 when votes
// exceed total.
std::int16_t vote_percentage(std::int16_t total, std::int16_t votes);

}  // namespace plebix
