#pragma once

#include <string>

#include "term/input.hpp"
#include "term/output.hpp"

namespace plebix {

// Layer interface; a long help or news screen could use it. The screen file in light
// grey on a cleared screen, stopping with "Press any key to continue" after every 21
// line feeds and once more at its end. Any key ends a pause (a sysop's command key once
// it has acted, Escape, a cursor key); the file cannot be left early. A file that cannot
// be opened gets the line that says so and nothing else: no clearing, no pause.
// Ends with the watchdog.
void show_ansi_file_paged(Output& out, Input& in, const std::string& path);

}  // namespace plebix
