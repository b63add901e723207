#pragma once

#include <string>

#include "store/topic_settings.hpp"

namespace plebix {

// What is set, for list and show: "opens 2027-01-15T18:00+0000, results after-vote";
// empty when nothing is.
std::string settings_summary(const TopicSettings& settings);
// The results rule by its option word.
const char* results_rule_word(ResultsRule rule);

}  // namespace plebix
