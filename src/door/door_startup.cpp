#include "door/door_startup.hpp"

#include <cstdio>

#include "util/end_of_run.hpp"

namespace plebix {
namespace {

constexpr int kStartupPauseMs = 1000;

// The caller's line is not built yet: a remote run cannot reach its caller.
void open_line(const DoorRuntime& runtime) {
    if (runtime.info.local_mode) return;
    std::fputs("Fossil driver is not loaded.\n", stdout);
    std::fflush(stdout);
    throw EndOfRun{1};
}

}  // namespace

void door_init(DoorRuntime& runtime) {
    open_line(runtime);
    runtime.out.clear_screen();
    runtime.out.set_color(7, 8);
    if (runtime.show_kit_banner) {
        runtime.out.send_string("Plebix door runtime\n\r");
        runtime.out.send_string("Local and remote callers alike\n\r");
    }
    runtime.delay_ms(kStartupPauseMs);
}

void door_exit(DoorRuntime& runtime) {
    runtime.console.set_window(1, 1, kScreenColumns, kScreenRows);
    runtime.console.clear_window();
}

}  // namespace plebix
