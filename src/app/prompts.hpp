#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/app_context.hpp"
#include "store/records.hpp"

namespace plebix {

// Sends text in the colour in force and waits for one key.
void press_any_key(AppContext& context, std::string_view text);

// "No more questions left." in white, and one key.
void no_more_questions(AppContext& context);

// Asks question in green, takes one key in white and echoes "Yes" or "No".
bool ask_yes_no(AppContext& context, std::string_view question);

// A topic number of the index as it now stands.
bool is_topic_number(const AppContext& context, int number);

// "<question> (1-N,?=List) : " in its colours; "?" lists the topics and asks again. The
// number typed with a number line, in range or not; nothing for any other line.
std::optional<std::int16_t> ask_topic_number(AppContext& context, std::string_view question);

// lead and "Choice NN: ", then "         : ", in their colours, each followed by a typed
// line kept without control bytes; nothing when the first line is left empty (a first
// line of control bytes alone counts as empty).
std::optional<ChoiceEntry> ask_choice_lines(AppContext& context, int number, std::string_view lead = "");

}  // namespace plebix
