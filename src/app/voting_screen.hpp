#pragma once

#include "app/app_context.hpp"
#include "store/records.hpp"

namespace plebix {

// Whether the topic offers the caller a choice of their own: it allows adding and has
// fewer than 25 choices.
bool takes_new_choice(const TopicRecord& topic);

// Clears the screen and shows the topic: its text, its creator and its choices, the one
// numbered present_choice (0: none) in red, pausing for a key whenever the screen has
// filled, and the line that offers a new choice when offer_new_choice. Texts from the
// file are shown without control bytes.
void show_voting_screen(AppContext& context, const TopicRecord& topic, int present_choice, bool offer_new_choice);

}  // namespace plebix
