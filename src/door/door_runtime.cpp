#include "door/door_runtime.hpp"

#include <algorithm>
#include <csignal>
#include <string>

#include "door/status_line.hpp"
#include "term/key_codes.hpp"
#include "term/screen_picture.hpp"
#include "term/sysop_chat.hpp"
#include "util/end_of_run.hpp"
#include "util/pc_color.hpp"

namespace plebix {
namespace {

// The longest an idle wait blocks when the clock does not call sooner: the carrier of a
// serial port is looked at once a second even when nothing else happens.
constexpr int kIdleWaitMs = 1000;

constexpr int kCarrierLostExitCode = 1;
constexpr int kTimeUpExitCode = 0;

constexpr std::int64_t kSecondsPerMinute = 60;
// The caller is warned this long before the time limit or the idle limit ends the call.
constexpr std::int64_t kWarningSeconds = 60;

// After the last notice, so that a package that redraws its own screen at once does not
// wipe it before it is read; a hang-up ends the wait.
constexpr int kNoticePauseSteps = 8;
constexpr int kNoticePauseStepMs = 250;

// Alt-F5 and Alt-F6 move the end of the caller's time by five minutes.
constexpr std::int64_t kTimeStepSeconds = 300;

// The time-up notice gives set_color the PC numbers of black and blue as its background:
// outside the codes 8-15 they send the caller nothing and colour the local copy only.
constexpr PcBackground kLocalOnlyBlack = static_cast<PcBackground>(PcColor::black);
constexpr PcBackground kLocalOnlyBlue = static_cast<PcBackground>(PcColor::blue);

}  // namespace

DoorRuntime::DoorRuntime(ConsoleDevice& device, const Clock& clock)
    : activity_(clock),
      keyboard_(device, activity_),
      out(console, *this),
      in(out, keyboard_, *this),
      device_(device),
      clock_(clock) {}

DoorRuntime::~DoorRuntime() {
    if (line_ != nullptr) line_->flush_within(CallerLine::kFinalStallMs);
    // A run that ended before it drew anything (a drop file missing) leaves the terminal
    // alone, so that the message it wrote there stays readable.
    if (screen_shown_ || console.frame() != Frame{}) show_screen();
}

void DoorRuntime::attach_line(CallerLine& line) {
    line_ = &line_stack_.emplace(caller_line_stack(line, info, activity_, device_)).top();
    out.attach_line(line_);
    in.attach_line(line_);
}

// Headless, nobody sees a frame, so none is built.
void DoorRuntime::show_screen() {
    if (device_.is_terminal()) device_.show(console.frame());
    screen_shown_ = true;
}

void DoorRuntime::end_run_if_caller_gone() {
    if (device_.termination_requested()) carrier_lost_exit();
    if (info.carrier_check && !info.local_mode && line_ != nullptr && !line_->carrier_detect()) {
        carrier_lost_exit();
    }
}

void DoorRuntime::door_watchdog() {
    watch();
    if (line_ != nullptr && line_->backlogged()) flush_line();
}

void DoorRuntime::watch() {
    if (device_.is_terminal()) device_.show_if_due(console.frame());
    screen_shown_ = true;
    end_run_if_caller_gone();
    if (info.time_check && info.status_line) check_time();
}

void DoorRuntime::flush_line() {
    if (line_ == nullptr) return;
    if (!line_waits_allowed_) {
        line_->flush_within(0);
        return;
    }
    while (!line_->flush_within(std::min(kIdleWaitMs, clock_.milliseconds_to_next_second()))) watch();
}

std::optional<std::int64_t> DoorRuntime::idle_seconds_left() const {
    if (info.local_mode || line_ == nullptr || info.idle_minutes <= 0) return std::nullopt;
    return info.idle_minutes * kSecondsPerMinute - activity_.idle_seconds();
}

void DoorRuntime::check_time() {
    // Every key wait comes here, even one that a stream of keys never lets idle: a
    // termination signal must not wait for the caller to stop typing.
    if (device_.termination_requested()) carrier_lost_exit();
    const std::optional<std::int64_t> idle_left = idle_seconds_left();
    if (idle_left && *idle_left <= 0) idle_exit();
    const std::int64_t now = clock_.now_seconds();
    if (!info.time_check || !info.status_line || now == info.last_clock_second) {
        warn_once(idle_warned_, idle_left, "Still there? Press a key within a minute, or the call ends.");
        return;
    }
    if (now >= info.end_time) {
        // Off first, so the output of the time-up screen cannot come back here.
        info.time_check = false;
        time_up_exit();
    }
    draw_status_clock(console, out.color_state(), info.end_time - now);
    info.last_clock_second = now;
    warn_once(time_warned_, info.end_time - now, "Your time is nearly up: one minute left.");
    warn_once(idle_warned_, idle_left, "Still there? Press a key within a minute, or the call ends.");
}

void DoorRuntime::warn_once(bool& warned, std::optional<std::int64_t> seconds_left, std::string_view warning) {
    // Time given back (Alt-F6, a key) makes a later warning due again.
    if (!seconds_left || *seconds_left > kWarningSeconds) {
        warned = false;
        return;
    }
    // Not while this run may hold a file another node waits for: the next check warns.
    if (warned || !line_waits_allowed_) return;
    warned = true;
    warn_caller(warning);
}

void DoorRuntime::warn_caller(std::string_view warning) {
    const ScreenPicture before = take_picture(out);
    out.set_color(PcColor::yellow, PcBackground::black);
    out.send_string("\n\r" + std::string(warning) + "\n\r");
    // Below the warning the prompt stands again as it was, with what the caller had typed,
    // and the cursor where the caller left it.
    ScreenPicture after = take_picture(out);
    for (int column = 1; column <= kScreenColumns; ++column) {
        after.frame.at(column, after.frame.cursor_row) = before.frame.at(column, before.frame.cursor_row);
    }
    after.frame.cursor_column = before.frame.cursor_column;
    after.text_color = before.text_color;
    after.background = before.background;
    after.colors = before.colors;
    restore_picture(out, after);
    flush_line();
}

void DoorRuntime::release_timeslice() {
    end_run_if_caller_gone();
    flush_line();
    show_screen();
    // The wait ends as the next second begins, so the status-line clock turns on time,
    // and when an Escape from the caller is due.
    const int timeout_ms =
        std::min({kIdleWaitMs, clock_.milliseconds_to_next_second(), in.remote_escape_wait_ms().value_or(kIdleWaitMs)});
    device_.wait_for_input(timeout_ms, line_ != nullptr ? line_->input_fd() : -1);
}

void DoorRuntime::delay_ms(int milliseconds) {
    flush_line();
    show_screen();
    device_.sleep_ms(milliseconds);
}

bool DoorRuntime::sysop_key(std::uint8_t scan_code) {
    switch (scan_code) {
    case kAltCScanCode:
        sysop_chat(out, in,
                   ChatNames{.sysop_first = info.sysop_first_name,
                             .sysop_last = info.sysop_last_name,
                             .caller_first = info.caller_first_name,
                             .caller_last = info.caller_last_name});
        return true;
    case kAltF5ScanCode: move_end_time(-kTimeStepSeconds); return true;
    case kAltF6ScanCode: move_end_time(kTimeStepSeconds); return true;
    default: return false;
    }
}

void DoorRuntime::move_end_time(std::int64_t seconds) {
    info.end_time += seconds;
    // The sysop sees the new time left at once, not at the next second.
    info.last_clock_second = clock_.now_seconds() - 1;
    check_time();
}

std::int64_t DoorRuntime::now_ms() { return clock_.monotonic_ms(); }

// An EndOfRun on the way out of these leaves line waits off, as the ending run wants.
void DoorRuntime::waiting_for_file(std::string_view) {
    line_waits_allowed_ = false;
    out.send_string("\n\rWaiting for file access.\n\r");
    // What the line takes at once goes out before the wait blocks; the rest stays queued.
    flush_line();
    show_screen();
    line_waits_allowed_ = true;
}

void DoorRuntime::still_waiting() {
    line_waits_allowed_ = false;
    door_watchdog();
    line_waits_allowed_ = true;
}

// Packages that keep the caller's pty open send SIGHUP for a hang-up; any other signal is
// someone ending the door.
std::string DoorRuntime::why_carrier_lost() const {
    if (!device_.termination_requested()) return "carrier lost";
    switch (device_.termination_signal()) {
    case SIGHUP: return "carrier lost (SIGHUP)";
    case SIGTERM: return "signal SIGTERM";
    case SIGINT: return "signal SIGINT";
    default: return "signal";
    }
}

void DoorRuntime::carrier_lost_exit() {
    ColorState& colors = out.color_state();
    console.set_background(code(PcColor::black));
    console.clear_window();
    colors.foreground = code(PcColor::yellow);
    console.set_text_color(code(PcColor::yellow));
    console.set_background(code(PcColor::blue));
    console.move_cursor(30, 13);
    console.write_text("NO CARRIER");
    console.set_background(code(PcColor::black));
    colors.foreground = code(PcColor::white);
    console.set_text_color(code(PcColor::white));
    if (line_ != nullptr) line_->deinit();
    throw EndOfRun{kCarrierLostExitCode, why_carrier_lost()};
}

void DoorRuntime::time_up_exit() { leave_with_notice("Sorry Your Time is Up!", "time up"); }

void DoorRuntime::idle_exit() {
    const int minutes = info.idle_minutes;
    // Off first, so the output of the notice cannot come back here.
    info.idle_minutes = 0;
    leave_with_notice("No key for " + std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes") + " - Goodbye!",
                      "idle limit");
}

void DoorRuntime::leave_with_notice(std::string_view notice, std::string_view reason) {
    // Line waits are off already while the store may hold a file for this run.
    const bool files_held = !line_waits_allowed_;
    // A caller who stopped reading must not hold the end of the run.
    line_waits_allowed_ = false;
    out.set_color(static_cast<PcColor>(out.color_state().foreground), kLocalOnlyBlack);
    out.clear_screen();
    out.set_color(PcColor::yellow, kLocalOnlyBlue);
    out.goto_xy(30, 13);
    out.send_string(notice);
    out.set_color(PcColor::white, kLocalOnlyBlack);
    if (files_held && line_ != nullptr) {
        line_->flush_within(0);
        line_->drop_unsent();
    } else if (line_ != nullptr) {
        line_->flush_within(0);
        for (int step = 0; step < kNoticePauseSteps && !device_.termination_requested() && line_->carrier_detect();
             ++step) {
            device_.sleep_ms(kNoticePauseStepMs);
        }
    }
    // In a local run the console is the sysop's own terminal, and the notice is all it
    // will show of why the door ended: it stays readable there, as the usage screen does.
    if (!info.local_mode) door_exit(*this);
    throw EndOfRun{kTimeUpExitCode, std::string(reason)};
}

void door_exit(DoorRuntime& runtime) {
    if (CallerLine* line = runtime.line()) line->deinit();
    runtime.console.set_window(1, 1, kScreenColumns, kScreenRows);
    runtime.console.clear_window();
}

}  // namespace plebix
