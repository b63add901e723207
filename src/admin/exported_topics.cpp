#include "admin/exported_topics.hpp"

#include "admin/readable_text.hpp"
#include "store/vote_percentage.hpp"

namespace plebix {

std::vector<ExportedTopic> exported_topics(const DataSnapshot& snapshot) {
    std::vector<ExportedTopic> topics;
    for (const int slot : snapshot.topic_slots()) {
        const TopicRecord& record = *snapshot.topic_in_slot(slot);
        ExportedTopic topic{static_cast<int>(topics.size()) + 1,
                            slot,
                            readable_text(record.topic_text),
                            readable_text(record.creator),
                            record.allow_add != 0,
                            record.total_votes,
                            {},
                            snapshot.settings_of(slot)};
        for (int c = 0; c < record.defined_choices(); ++c) {
            const ChoiceEntry& choice = record.choices[static_cast<std::size_t>(c)];
            topic.choices.push_back({c + 1, readable_text(choice.line1), readable_text(choice.line2),
                                     choice.votes, vote_percentage(record.total_votes, choice.votes)});
        }
        topics.push_back(std::move(topic));
    }
    return topics;
}

}  // namespace plebix
