#pragma once

#include <cstdint>

#include "app/app_context.hpp"
#include "store/records.hpp"

namespace plebix {

// Clears the screen and sends LIST.HDR.
void show_list_header(AppContext& context);
// One row per topic of the index: number, votes, text, unpaged. Reads only the index,
// never VOTES.DAT.
void show_topic_rows(AppContext& context);
// The L command: the list of topics and a key.
void list_topics(AppContext& context);

// Sends RESULT.HDR, without clearing the screen.
void show_results_header(AppContext& context);
// The results of the topic given, choice by choice, with a key to go on after the choice
// that takes the page past 20 lines (the title and header count as 4, the pause as 1).
// Only the choices within defined_choices() are shown, whatever count the record holds;
// the percentages come from the record's total, not from the sum of its counts.
void show_results(AppContext& context, const TopicRecord& topic);
// The R command with the number typed after it: the results of that topic, or, when the
// index has no such topic, a prompt for the number, where '?' lists the topics and asks
// again and anything else returns. The topic is read from its slot as the slot stands
// now; a slot VOTES.DAT no longer holds shows nothing.
void results_command(AppContext& context, std::int16_t number);

}  // namespace plebix
