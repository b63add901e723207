/*
 * Builds the one-line summary of a topic's settings, naming what differs from the defaults: a zero
 * time, a zero level and the rule always add nothing, so untouched settings give an empty string
 * that a caller can test for.
 */
#include "admin/settings_summary.hpp"

#include "admin/readable_text.hpp"
#include "admin/time_argument.hpp"

namespace plebix {

const char* results_rule_word(ResultsRule rule) {
    switch (rule) {
    case ResultsRule::always: return "always";
    case ResultsRule::after_vote: return "after-vote";
    case ResultsRule::after_close: return "after-close";
    // Leaves the switch so that the return below also serves a value that is no enumerator.
    case ResultsRule::sysop_only: break;
    }
    return "sysop";
}

std::string settings_summary(const TopicSettings& settings) {
    std::string summary;
    // The separator goes in front, so a part need not know whether another follows.
    const auto part = [&summary](const std::string& text) { summary += (summary.empty() ? "" : ", ") + text; };
    if (settings.opens_at != 0) part("opens " + time_argument_text(settings.opens_at));
    if (settings.closes_at != 0) part("closes " + time_argument_text(settings.closes_at));
    if (settings.closed_at != 0) {
        part("closed " + time_argument_text(settings.closed_at) + " by " + readable_text(settings.closed_by));
    }
    if (settings.results_rule != ResultsRule::always)
        part(std::string("results ") + results_rule_word(settings.results_rule));
    if (settings.vote_level != 0) part("vote level " + std::to_string(settings.vote_level));
    if (settings.add_level != 0) part("add level " + std::to_string(settings.add_level));
    return summary;
}

}  // namespace plebix
