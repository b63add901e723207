#pragma once

#include <string>
#include <vector>

#include "admin/data_snapshot.hpp"

namespace plebix {

// The topics in use as the exports show them: texts in UTF-8 without control bytes,
// only the defined choices, each with its share of the topic's total_votes.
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
};

std::vector<ExportedTopic> exported_topics(const DataSnapshot& snapshot);

// 100 x votes / total, the remainder dropped, as the results screen shows it; 0 when
// no one has voted. Counts a sound file cannot hold stay within 0-100 as they do on that
// screen: 0 when either is below 0, 100 when votes exceed total.
int vote_percentage(int votes, int total);

}  // namespace plebix
