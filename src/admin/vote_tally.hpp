#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "admin/data_snapshot.hpp"
#include "store/records.hpp"

namespace plebix {

// Why a caller's stored vote for a slot is not a vote for one of the choices of the
// topic there, in a few words; nothing when it is one. 0 (no vote) is never a fault.
// topic is null when the slot holds no topic.
std::optional<std::string> vote_fault(std::int16_t vote, const TopicRecord* topic);

// What USER_IDX.DAT says a slot's counts should be, from the votes without a fault.
// 64-bit: a run of identical records may count more often than an int holds.
struct SlotTally {
    std::array<std::int64_t, kMaxChoices> choice_votes{};  // choice_votes[c] for choice number c + 1
    std::int64_t voters = 0;
};

// The votes a record may hold, slot by slot, against the topics of a snapshot.
class VoteRules {
public:
    explicit VoteRules(const DataSnapshot& snapshot);

    // Calls fault(slot, vote, why) for each vote of image with a fault, and adds times
    // every other vote to tally.
    template <typename Fault>
    void sort_votes(std::span<const std::uint8_t, kUserRecordSize> image, std::int64_t times,
                    std::array<SlotTally, kMaxTopics>& tally, Fault&& fault) const {
        each_vote_cast(image, [&](int slot, std::int16_t vote) {
            const auto s = static_cast<std::size_t>(slot);
            if (vote > 0 && vote <= highest_[s]) {
                tally[s].choice_votes[static_cast<std::size_t>(vote - 1)] += times;
                tally[s].voters += times;
            } else {
                fault(slot, vote, *vote_fault(vote, snapshot_.topic_in_slot(slot)));
            }
        });
    }

private:
    const DataSnapshot& snapshot_;
    std::array<std::int16_t, kMaxTopics> highest_{};  // 0 for a slot without a topic
};

}  // namespace plebix
