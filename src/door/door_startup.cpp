/*
 * Brings up the caller's line and then the first screen, in an order that lets a missing line end
 * the run before anything is drawn. A local run skips the line and goes straight to the screen.
 */
#include "door/door_startup.hpp"

#include <cstdio>
#include <string>

#include "door/line_parameters.hpp"
#include "door/status_line.hpp"
#include "util/end_of_run.hpp"

namespace plebix {
namespace {

constexpr int kStartupPauseMs = 1000;

void open_line(DoorRuntime& runtime, DoorPlatform& platform) {
    if (runtime.info.local_mode) return;
    CallerLine* line = platform.open_line(runtime.info);
    if (line == nullptr) {
        std::fputs("Fossil driver is not loaded.\n", stdout);
        std::fflush(stdout);
        throw EndOfRun{1, "no caller's line"};
    }
    if (const std::string notice = platform.line_notice(); !notice.empty()) runtime.log.write(notice);
    // The speed is set before the line is attached, because attach_line requires the line's modes
    // to be in place.
    line->set_line_parameters(line_parameter_byte(runtime.info.speed));
    runtime.attach_line(*line);
}

}  // namespace

void door_init(DoorRuntime& runtime, DoorPlatform& platform) {
    // The idle waits hand the time back to the kernel whatever was found; the kind only
    // names itself on the console.
    const MultitaskerKind multitasker = detect_multitasker(platform.multitasker_probes());
    // Must come before any drawing: the runtime's destructor leaves an untouched terminal alone,
    // so the message of a failed open stays readable.
    open_line(runtime, platform);
    if (runtime.info.status_line) draw_status_line(runtime.console, runtime.out.color_state(), runtime.info);
    runtime.out.clear_screen();
    runtime.out.set_color(PcColor::light_grey, PcBackground::black);
    if (runtime.show_kit_banner) {
        runtime.out.send_string("Plebix door runtime\n\r");
        runtime.out.send_string("Local and remote callers alike\n\r");
    }
    if (multitasker != MultitaskerKind::none) {
        runtime.console.write_text("Multitasker found: " + std::string(multitasker_name(multitasker)) + "\n\r\n\r");
    }
    // delay_ms flushes the line and shows the console before it sleeps, so the banner is out
    // during the pause.
    runtime.delay_ms(kStartupPauseMs);
}

}  // namespace plebix
