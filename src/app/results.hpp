#pragma once

#include <cstdint>

#include "app/app_context.hpp"
#include "store/records.hpp"

namespace plebix {

// Clears the screen and sends LIST.HDR.
void show_list_header(AppContext& context);
// One row per topic of the index: number, votes, text.
void show_topic_rows(AppContext& context);
// The L command: the list of topics and a key.
void list_topics(AppContext& context);

// Sends RESULT.HDR, without clearing the screen.
void show_results_header(AppContext& context);
// The results of the topic given, choice by choice, with page breaks.
void show_results(AppContext& context, const TopicRecord& topic);
// The R command: the results of topic menu_number, or a prompt for the number.
void results_command(AppContext& context);

// 100 x votes / total, remainder dropped; 0 when either is 0.
std::int16_t vote_percentage(std::int16_t total, std::int16_t votes);

}  // namespace plebix
