#pragma once

#include <cstdint>
#include <optional>

#include "app/app_context.hpp"

namespace plebix {

// The codes read_menu_command returns besides a typed first character.
inline constexpr std::int16_t kNumberCommand = '!';
inline constexpr std::int16_t kEmptyLine = 13;
inline constexpr std::int16_t kListCommand = '?';

// Clears the screen, sends the menu screen file (the sysop's in local mode) and the
// prompt.
void show_menu(AppContext& context);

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

// Voting mode: the caller's record found or added, the topic index built, the menu loop
// until Q, and the door taken down. Returns the exit code.
int run_voting_mode(AppContext& context);

}  // namespace plebix
