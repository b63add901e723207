/*
 * Counts the users' votes slot by slot, passing over 0 and whatever vote_fault objects to, so a
 * slot's voters equals the sum of its choice_votes.
 */
#include "admin/vote_tally.hpp"

namespace plebix {

std::optional<std::string> vote_fault(std::int16_t vote, const TopicRecord* topic) {
    if (vote == 0) return std::nullopt;
    if (vote < 0) return "negative";
    if (vote > kMaxChoices) return "above " + std::to_string(kMaxChoices);
    // Must come before the next test, which reads through topic.
    if (!topic) return "no topic in the slot";
    if (vote > topic->defined_choices())
        return "the topic has " + std::to_string(topic->defined_choices()) + " choices";
    return std::nullopt;
}

std::array<SlotTally, kMaxTopics> tally_votes(const DataSnapshot& snapshot) {
    std::array<SlotTally, kMaxTopics> tally{};
    for (const UserRecord& user : snapshot.users) {
        for (int slot = 0; slot < kMaxTopics; ++slot) {
            const std::int16_t vote = user.vote[static_cast<std::size_t>(slot)];
            if (vote == 0 || vote_fault(vote, snapshot.topic_in_slot(slot))) continue;
            SlotTally& counts = tally[static_cast<std::size_t>(slot)];
            // Votes count from 1, so vote 3 lands in choice_votes[2]; vote_fault has held the
            // index to 0 through kMaxChoices - 1.
            ++counts.choice_votes[static_cast<std::size_t>(vote - 1)];
            ++counts.voters;
        }
    }
    return tally;
}

}  // namespace plebix
