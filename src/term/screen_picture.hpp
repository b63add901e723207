#pragma once

#include <string>

#include "term/color_state.hpp"
#include "term/console.hpp"
#include "term/output.hpp"

namespace plebix {

// The caller's screen and the console as they stood at one moment, kept in the console
// model's terms, so that a screen drawn over (the sysop's chat) can be put back.
struct ScreenPicture {
    Frame frame;
    int text_color = 7;  // the pen the door's output was writing with
    int background = 0;
    ColorState colors;
};

ScreenPicture take_picture(Output& out);

// Both screens back to the picture: the console model's window, cursor and pen, and on the
// caller's line (none in local mode) the bytes of repaint_bytes for the window's rows.
void restore_picture(Output& out, const ScreenPicture& picture);

// The bytes that draw rows top to bottom of the frame on an 80-column ANSI-BBS terminal,
// over whatever it shows: each row from column 1, every cell as its CP437 byte in its
// colours (the sequences set_color sends), then the cursor put where the frame has it and
// the pen set to the colours given. A cell holding a control byte goes out as a space:
// terminals act on such bytes instead of drawing them. REQUIRES 1 <= top <= bottom <= 25.
std::string repaint_bytes(const Frame& frame, int top, int bottom, int text_color, int background);

}  // namespace plebix
