#include "term/paged_screen_file.hpp"

#include <algorithm>
#include <span>

namespace plebix {
namespace {

constexpr std::string_view kPausePrompt = "\n\rPress any key to continue\n\r";
constexpr int kLinesPerPage = 21;

void pause(Output& out, Input& in) {
    out.send_string(kPausePrompt);
    in.get_key();
}

}  // namespace

void show_ansi_file_paged(Output& out, Input& in, const std::string& path) {
    // The screen is cleared once the file is open, before its first byte (an empty file
    // too).
    bool cleared = false;
    const auto clear_once = [&] {
        if (cleared) return;
        out.set_color(PcColor::light_grey, PcBackground::black);
        out.clear_screen();
        cleared = true;
    };
    // A line at a time, up to and with its line feed; the pause comes right after that.
    int lines = 0;
    const bool opened = out.for_each_screen_block(path, [&](std::span<const std::uint8_t> rest) {
        clear_once();
        while (!rest.empty()) {
            const auto line_feed = std::find(rest.begin(), rest.end(), std::uint8_t{'\n'});
            const bool whole_line = line_feed != rest.end();
            const std::span<const std::uint8_t> line =
                rest.first(static_cast<std::size_t>(line_feed - rest.begin()) + (whole_line ? 1 : 0));
            out.send_bytes(line);
            rest = rest.subspan(line.size());
            if (whole_line && ++lines == kLinesPerPage) {
                pause(out, in);
                lines = 0;
            }
        }
    });
    if (!opened) return;
    clear_once();
    pause(out, in);
    out.hooks().door_watchdog();
}

}  // namespace plebix
