#pragma once

#include <cstdint>

#include "app/app_context.hpp"

namespace plebix {

// The codes read_menu_command returns besides a typed first character.
inline constexpr std::int16_t kNumberCommand = '!';
inline constexpr std::int16_t kEmptyLine = 13;
inline constexpr std::int16_t kListCommand = '?';

// Clears the screen, sends the menu screen file (the sysop's in local mode) and the
// prompt.
void show_menu(AppContext& context);

// One command line of at most 3 characters. Returns '!' when a number was typed (a
// leading digit or '!'), 13 for an empty line, otherwise the first character as typed.
// Sets menu_number from every non-empty line: the digits of a number, the value of what
// follows a command letter.
std::int16_t read_menu_command(AppContext& context);

// Voting mode: the caller's record found or added, the topic index built, the menu loop
// until Q, and the door taken down. Returns the exit code.
int run_voting_mode(AppContext& context);

}  // namespace plebix
