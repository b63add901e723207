#pragma once

#include <cstdint>
#include <string_view>

#include "app/app_context.hpp"
#include "store/records.hpp"

namespace plebix {

// The L command: the list of topics and a key.
void list_topics(AppContext& context);

// Sends RESULT.HDR, without clearing the screen.
void show_results_header(AppContext& context);
// The results of the topic given, choice by choice, with a key to go on after the choice
// that takes the page past 20 lines (the title and header count as 4, the pause as 1).
// Only the choices within defined_choices() are shown, whatever count the record holds;
// the percentages come from the record's total, not from the sum of its counts.
// A final_line, when there is one, follows the choices.
void show_results(AppContext& context, const TopicRecord& topic, std::string_view final_line = {});
// What the board's full results screen adds: the caller's own choice to mark (0: none)
// and the callers to count the turnout against.
struct FullResults {
    int own_choice = 0;
    std::int64_t callers = 0;
};
// The results screen, classic (full: nothing) or full: each choice with a bar of its
// share, the caller's own marked, and the turnout after the choices; paged alike.
void show_results_page(AppContext& context, const TopicRecord& topic, std::string_view final_line,
                       const FullResults* full);
// The results as the topic's rule lets this caller see them: the counts (marked final
// once the topic has closed), or one line saying until when they are sealed.
void show_results_as_allowed(AppContext& context, const ShownTopic& shown);
// The R command with the number typed after it: the results of that topic, or, when the
// index has no such topic, a prompt for the number, where '?' lists the topics and asks
// again and anything else returns. The topic is read from its slot as the slot stands
// now; a slot VOTES.DAT no longer holds shows nothing.
void results_command(AppContext& context, std::int16_t number);

}  // namespace plebix
