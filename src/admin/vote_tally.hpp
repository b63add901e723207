#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "admin/data_snapshot.hpp"
#include "store/records.hpp"

namespace plebix {

// Why a caller's stored vote for a slot is not a vote for one of the choices of the
// topic there, in a few words; nothing when it is one. 0 (no vote) is never a fault.
// topic is null when the slot holds no topic.
std::optional<std::string> vote_fault(std::int16_t vote, const TopicRecord* topic);

// What USER_IDX.DAT says a slot's counts should be, from the votes without a fault.
struct SlotTally {
    std::array<int, kMaxChoices> choice_votes{};  // choice_votes[c] for choice number c + 1
    int voters = 0;
};

std::array<SlotTally, kMaxTopics> tally_votes(const DataSnapshot& snapshot);

}  // namespace plebix
