#include "door/door_startup.hpp"

#include <cstdio>

#include "door/line_parameters.hpp"
#include "door/status_line.hpp"
#include "util/end_of_run.hpp"

namespace plebix {
namespace {

constexpr int kStartupPauseMs = 1000;

// No multitasker probe has an answer on Linux, so there is no start-up message to write:
// the idle waits hand the time back to the kernel whatever the probes would say.
void open_line(DoorRuntime& runtime, DoorPlatform& platform) {
    if (runtime.info.local_mode) return;
    CallerLine* line = platform.open_line(runtime.info);
    if (line == nullptr) {
        std::fputs("Fossil driver is not loaded.\n", stdout);
        std::fflush(stdout);
        throw EndOfRun{1, "no caller's line"};
    }
    line->set_line_parameters(line_parameter_byte(runtime.info.speed));
    runtime.attach_line(*line);
}

}  // namespace

void door_init(DoorRuntime& runtime, DoorPlatform& platform) {
    open_line(runtime, platform);
    if (runtime.info.status_line) draw_status_line(runtime.console, runtime.out.color_state(), runtime.info);
    runtime.out.clear_screen();
    runtime.out.set_color(PcColor::light_grey, PcBackground::black);
    if (runtime.show_kit_banner) {
        runtime.out.send_string("Plebix door runtime\n\r");
        runtime.out.send_string("Local and remote callers alike\n\r");
    }
    runtime.delay_ms(kStartupPauseMs);
}

}  // namespace plebix
