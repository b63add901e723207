#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/app_context.hpp"
#include "store/records.hpp"

namespace plebix {

// The codes read_menu_command returns besides a typed first character.
inline constexpr std::int16_t kNumberCommand = '!';
inline constexpr std::int16_t kEmptyLine = 13;
inline constexpr std::int16_t kListCommand = '?';

// One command line as read_menu_command reads it.
struct MenuCommand {
    // '!' when a number was typed (a leading digit or '!'), 13 for an empty line,
    // otherwise the first character as typed.
    std::int16_t code;
    // The number that came with the line: the digits of a number, the value of what
    // follows a command letter. None for an empty line.
    std::optional<std::int16_t> number;
};

// One command line of at most 3 characters.
MenuCommand read_menu_command(AppContext& context);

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
