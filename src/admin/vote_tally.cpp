/*
 * Puts into words why a stored vote counts for no choice, and works out beforehand each slot's
 * highest valid vote, so that sort_votes asks for the words only when a vote fails that bound.
 */
#include "admin/vote_tally.hpp"

namespace plebix {

std::optional<std::string> vote_fault(std::int16_t vote, const TopicRecord* topic) {
    if (vote == 0) return std::nullopt;
    if (vote < 0) return "negative";
    if (vote > kMaxChoices) return "above " + std::to_string(kMaxChoices);
    // Has to come before the next test, which dereferences topic.
    if (!topic) return "no topic in the slot";
    if (vote > topic->defined_choices())
        return "the topic has " + std::to_string(topic->defined_choices()) + " choices";
    return std::nullopt;
}

VoteRules::VoteRules(const DataSnapshot& snapshot) : snapshot_(snapshot) {
    for (int slot = 0; slot < kMaxTopics; ++slot) {
        if (const TopicRecord* topic = snapshot.topic_in_slot(slot))
            highest_[static_cast<std::size_t>(slot)] = static_cast<std::int16_t>(topic->defined_choices());
    }
}

}  // namespace plebix
