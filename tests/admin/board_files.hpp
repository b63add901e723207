#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "store/records.hpp"

namespace plebix::testing {

// A topic in use whose choices are the given first lines and counts; total_votes is
// their sum.
TopicRecord topic_with(const std::string& text, const std::vector<std::pair<std::string, int>>& choices);

// VOTES.DAT of records free records, with topics placed in their slots.
std::string topic_file_image(const std::map<int, TopicRecord>& topics, int records = kMaxTopics);

// The board the results views are shown on, by slot: a topic of the longest text with
// two-line choices, one of all 25 choices, one no one has voted on, one where a single
// choice has every vote, one without choices, and one whose texts are hostile markup,
// CP437 letters and an escape sequence.
std::map<int, TopicRecord> results_board();

}  // namespace plebix::testing
