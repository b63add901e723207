#include "door/door_runtime.hpp"

#include "util/end_of_run.hpp"

namespace plebix {
namespace {

// The longest an idle wait blocks: short enough that the once-a-second clock and the
// checks after each wait stay punctual.
constexpr int kIdleWaitMs = 250;

// A termination signal ends the run as a lost carrier does.
constexpr int kTerminatedExitCode = 1;

}  // namespace

DoorRuntime::DoorRuntime(ConsoleDevice& device, const Clock& clock)
    : out(console, *this), in(out, device, *this), device_(device), clock_(clock) {}

DoorRuntime::~DoorRuntime() {
    // A run that ended before it drew anything (a drop file missing) leaves the terminal
    // alone, so that the message it wrote there stays readable.
    if (screen_shown_ || console.frame() != Frame{}) show_screen();
}

void DoorRuntime::show_screen() {
    device_.show(console.frame());
    screen_shown_ = true;
}

void DoorRuntime::door_watchdog() {
    if (device_.termination_requested()) throw EndOfRun{kTerminatedExitCode};
    device_.show_if_due(console.frame());
    screen_shown_ = true;
    if (info.time_check && info.status_line) check_time();
}

void DoorRuntime::check_time() {
    if (device_.termination_requested()) throw EndOfRun{kTerminatedExitCode};
}

void DoorRuntime::release_timeslice() {
    show_screen();
    device_.wait_for_input(kIdleWaitMs);
}

void DoorRuntime::delay_ms(int milliseconds) {
    show_screen();
    device_.sleep_ms(milliseconds);
}

void DoorRuntime::sysop_key(std::uint8_t) {}

void DoorRuntime::waiting_for_file(std::string_view) { out.send_string("\n\rWaiting for file access.\n\r"); }

void DoorRuntime::wait_before_retry(int milliseconds) {
    delay_ms(milliseconds);
    door_watchdog();
}

}  // namespace plebix
