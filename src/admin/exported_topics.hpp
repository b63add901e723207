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
};

std::vector<ExportedTopic> exported_topics(const DataSnapshot& snapshot);

}  // namespace plebix
