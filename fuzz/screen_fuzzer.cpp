// libFuzzer target for the local console's road: any bytes sent by the door, fed to the
// ANSI interpreter over the console model (in the full window or in the window above the
// status line), must leave the cursor on the screen and inside the window, and the
// presenter's bytes, replayed on a terminal, must show exactly the frame: drawn whole, and
// as the difference from the frame halfway through. Any breach aborts (a replay that meets
// a byte it does not expect throws), which libFuzzer reports with the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "support/mini_terminal.hpp"
#include "term/ansi_interpreter.hpp"
#include "term/color_state.hpp"
#include "term/console.hpp"
#include "term/presenter.hpp"

namespace plebix {
namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// The presenter draws a NUL cell as the space it looks like.
Frame as_shown(Frame frame) {
    for (Cell& cell : frame.cells) {
        if (cell.glyph == 0) cell.glyph = ' ';
    }
    return frame;
}

void require_cursor_inside(const Console& console, int bottom) {
    const Frame& frame = console.frame();
    require(frame.cursor_column >= 1 && frame.cursor_column <= kScreenColumns);
    require(frame.cursor_row >= 1 && frame.cursor_row <= bottom);
}

}  // namespace
}  // namespace plebix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace plebix;
    if (size == 0) return 0;
    // The first byte picks the window: the whole screen, or the rows above the status line.
    const int bottom = (data[0] & 1) != 0 ? kScreenRows - 1 : kScreenRows;
    Console console;
    console.set_window(1, 1, kScreenColumns, bottom);
    ColorState colors;
    AnsiInterpreter interpreter(console, colors);

    const std::size_t half = 1 + (size - 1) / 2;
    for (std::size_t i = 1; i < half; ++i) interpreter.ansi_feed(data[i]);
    require_cursor_inside(console, bottom);
    const Frame halfway = console.frame();
    for (std::size_t i = half; i < size; ++i) interpreter.ansi_feed(data[i]);
    require_cursor_inside(console, bottom);
    const Frame& last = console.frame();

    testing::MiniTerminal whole;
    whole.replay(render_frame(nullptr, last));
    require(whole.frame() == as_shown(last));

    testing::MiniTerminal changed;
    changed.replay(render_frame(nullptr, halfway));
    changed.replay(render_frame(&halfway, last));
    require(changed.frame() == as_shown(last));
    return 0;
}
