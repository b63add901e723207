#pragma once

#include "app/app_context.hpp"

namespace plebix {

// Clears the screen, sends the menu screen file (the sysop's in local mode) and the
// prompt, leaving white in force for the command typed after it.
void show_menu(AppContext& context);

// Voting mode: the caller's record found or added, the topic index built, the menu loop
// until Q, and the door taken down. Returns the exit code.
int run_voting_mode(AppContext& context);

}  // namespace plebix
