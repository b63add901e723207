#pragma once

#include <cstdint>
#include <string>

#include "door/door_info.hpp"
#include "term/color_state.hpp"
#include "term/console.hpp"

namespace plebix {

// Row 25 of the local console, black on light grey: the caller's name from column 5, the
// title and node centred, the time left from column 65. The door's own output keeps to
// the window of rows 1 to 24 above it. Drawn on the console alone; the caller never sees it.

// The time left as HH:MM:SS, each part at least two digits; hours are not limited to 23.
// REQUIRES seconds >= 0.
std::string format_hms(std::int64_t seconds);

// Draws the whole row, then puts the door's window (rows 1-24), cursor and colours back;
// the text colour comes back without the intensity.
void draw_status_line(Console& console, const ColorState& colors, const DoorInfo& info);

// Rewrites the clock alone, then puts the door's window, cursor and colours back, the text
// colour with its intensity.
void draw_status_clock(Console& console, const ColorState& colors, std::int64_t seconds_left);

}  // namespace plebix
