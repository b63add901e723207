#pragma once

#include "store/topic_settings.hpp"

#include <string>
#include <vector>

#include "admin/data_snapshot.hpp"

namespace plebix {

// The topics in use as the exports show them: texts in UTF-8 without control bytes,
// only the defined choices, each with its share of the topic's total_votes (vote_percentage).
struct ExportedChoice {
    int number = 0;  // as callers see it, from 1
    std::string line1;
    std::string line2;
    int votes = 0;
    int percent = 0;
};

struct ExportedTopic {
    int number = 0;  // as callers see it, from 1
    int slot = 0;
    std::string text;
    std::string creator;
    bool allow_add = false;
    int total_votes = 0;
    std::vector<ExportedChoice> choices;
    TopicSettings settings{};  // from VOTES.EXT; nothing set without it
    // For the public views: a line on the topic's state ("Closes Fri 15 Jan 18:00"), and
    // whether its counts are sealed (then none are kept here).
    std::string note{};
    bool sealed = false;
};

// The topics as anyone may see them at now, for the bulletin and the web page: those not
// yet open and those for the sysop only left out, sealed counts taken out, and a note
// on each topic with times. The sysop's own exports keep everything.
std::vector<ExportedTopic> public_topics(std::vector<ExportedTopic> topics, std::int64_t now);
// The note of a topic that has closed, for the archive.
std::string final_note(const TopicSettings& settings);

std::vector<ExportedTopic> exported_topics(const DataSnapshot& snapshot);

}  // namespace plebix
