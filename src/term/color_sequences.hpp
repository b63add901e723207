#pragma once

#include <string_view>

namespace plebix {

// The ANSI sequences by which the door selects a PC colour on the caller's screen. The
// foreground's "0;" or "1;" resets every attribute, the background included, so a
// background sequence always follows when both change.

// REQUIRES 0 <= color <= 15.
std::string_view foreground_sequence(int color);
// REQUIRES 0 <= color <= 7.
std::string_view background_sequence(int color);

}  // namespace plebix
