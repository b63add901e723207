/*
 * Clears the local console to white on black and writes a fixed list of strings in order, without
 * waiting for a key.
 */
#include "app/usage_screen.hpp"

#include "util/pc_color.hpp"

namespace plebix {

void show_usage(Console& console) {
    // Each string brings its own line break, since the loop adds none.
    static constexpr const char* kLines[] = {
        "\n\r", "Error - Command Line Parameters Not Specified or Incorrect.\n\r",
        "\n\r", "PLEBIX.EXE <Node> <Dropfile Type> <Path to Door Drop File> </Program>\n\r",
        "\n\r", "<Dropfile Type> - 1 = DORINFOx.DEF 2 = DOOR.SYS\n\r",
        "\n\r", "</Program> - /S = Status Door /P = Voting Door\n\r",
        "\n\r", "Exiting...\n\r",
    };
    console.set_text_color(code(PcColor::white));
    console.set_background(code(PcColor::black));
    console.clear_window();
    for (const char* line : kLines) console.write_text(line);
}

}  // namespace plebix
