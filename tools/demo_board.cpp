// Adds the demo board's sample topics to VOTES.DAT in the current directory, through the
// store the door itself uses.

#include <iostream>
#include <string>
#include <vector>

#include "admin/waiting_hooks.hpp"
#include "store/vote_store.hpp"

namespace {

struct Sample {
    std::string text;
    std::vector<std::string> choices;
    bool allow_add;
};

// Builds the record for one sample. The members not named here keep the values that a new
// TopicRecord has.
plebix::TopicRecord sample_topic(const Sample& sample) {
    plebix::TopicRecord record;
    record.in_use = 1;
    record.topic_text = sample.text;
    record.creator = "Sysop ";
    record.allow_add = sample.allow_add ? 1 : 0;
    // The count has to match the slots filled below, and a sample may have no more choices than
    // record.choices has slots.
    record.choice_count = static_cast<std::int16_t>(sample.choices.size());
    // Fills the slots from the front without gaps, and of each choice only the first line.
    for (std::size_t k = 0; k < sample.choices.size(); ++k) record.choices[k].line1 = sample.choices[k];
    return record;
}

}  // namespace

int main() {
    const std::vector<Sample> samples = {
        {"Which file area should grow next?", {"Utilities", "Games", "Text files and ANSI art"}, true},
        {"When should the weekly mail run?", {"Friday night", "Saturday morning", "Sunday evening"}, false},
        {"Keep the 60-minute daily time limit?", {"Yes, keep it", "Raise it to 90 minutes", "Drop it"}, true},
    };
    // Made before the store that receives it, so it is also destroyed after the store.
    plebix::WaitingHooks hooks(std::cerr);
    plebix::VoteStore store(".", hooks);
    for (const Sample& sample : samples) {
        // The samples go in one at a time, so a failure leaves the earlier ones in place. Nothing
        // here looks for topics from a previous run; each run offers all the samples again.
        const plebix::NewTopicOutcome outcome = store.store_new_topic(sample_topic(sample));
        // Any result other than stored ends the run with the store's own message.
        if (outcome.result != plebix::ChangeResult::stored) {
            std::cerr << "The sample topic \"" << sample.text << "\" was not stored. " << outcome.status.message()
                      << "\n";
            // The non-zero exit code lets a calling script notice that the board is incomplete.
            return 1;
        }
    }
    return 0;
}
