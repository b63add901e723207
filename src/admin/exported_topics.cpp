/*
 * Turns a snapshot of the data files into plain topics for the exports, and cuts that list down to
 * what the public may see. exported_topics numbers and decodes the topics; public_topics takes its
 * result, drops or seals topics by their settings and the time, and adds the notes.
 */
#include "admin/exported_topics.hpp"

#include "admin/readable_text.hpp"
#include "store/vote_percentage.hpp"
#include "util/local_time.hpp"

namespace plebix {

std::vector<ExportedTopic> exported_topics(const DataSnapshot& snapshot) {
    std::vector<ExportedTopic> topics;
    for (const int slot : snapshot.topic_slots()) {
        const TopicRecord& record = *snapshot.topic_in_slot(slot);
        // The number comes from how many topics are already in the list: slots 0, 2 and 5 in use
        // give numbers 1, 2 and 3. It matches what callers see because topic_slots is in order.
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
            topic.choices.push_back({c + 1, readable_text(choice.line1), readable_text(choice.line2), choice.votes,
                                     vote_percentage(record.total_votes, choice.votes)});
        }
        topics.push_back(std::move(topic));
    }
    return topics;
}

std::string final_note(const TopicSettings& settings) {
    return "Final results: closed " + local_time_text(closing_time(settings));
}

// Topics keep the numbers they came with, so leaving out number 2 of three shows 1 and 3.
std::vector<ExportedTopic> public_topics(std::vector<ExportedTopic> topics, std::int64_t now) {
    std::vector<ExportedTopic> shown;
    const CallerRights anyone{0, false};
    for (ExportedTopic& topic : topics) {
        const TopicSettings& settings = topic.settings;
        const TopicPhase phase = topic_phase(settings, now);
        if (phase == TopicPhase::not_yet_open || settings.results_rule == ResultsRule::sysop_only) continue;
        if (phase == TopicPhase::closed) {
            topic.note = final_note(settings);
        } else if (settings.closes_at != 0) {
            topic.note = "Closes " + local_time_text(settings.closes_at);
        }
        // No one has voted in a public view: a seal holds until the close.
        if (!may_see_counts(settings, phase, anyone, false)) {
            topic.sealed = true;
            // Replaces any note set above: a sealed topic says when its results appear, not just
            // when it closes.
            topic.note = settings.closes_at != 0
                             ? "Results sealed until the topic closes, " + local_time_text(settings.closes_at)
                             : "Results sealed until the topic closes";
            // The counts are zeroed as well as flagged, so a view that ignores sealed still can't
            // show them.
            topic.total_votes = 0;
            for (ExportedChoice& choice : topic.choices) choice.votes = choice.percent = 0;
        }
        shown.push_back(std::move(topic));
    }
    return shown;
}

}  // namespace plebix
