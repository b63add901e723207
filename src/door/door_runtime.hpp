#pragma once

#include <optional>

#include "door/caller_line.hpp"
#include "door/console_device.hpp"
#include "door/door_info.hpp"
#include "door/key_activity.hpp"
#include "door/line_stack.hpp"
#include "store/storage_hooks.hpp"
#include "term/console.hpp"
#include "term/door_hooks.hpp"
#include "term/input.hpp"
#include "term/output.hpp"
#include "util/clock.hpp"
#include "util/door_log.hpp"

namespace plebix {

// The run-time context of one door run: the door information, the local console model
// with the output and input roads over it, the caller's line, and the platform pieces they
// use. Everything the door keeps for the whole run lives here. It is also what the store
// asks to wait while another node holds a data file.
class DoorRuntime final : public DoorHooks, public StorageHooks {
    // First, because the input road below reads the local keys through them.
    KeyActivity activity_;
    ActivityKeyboard keyboard_;

public:
    DoorRuntime(ConsoleDevice& device, const Clock& clock);
    // Shows the last picture on the console device and hands the line back, however the
    // run ends.
    ~DoorRuntime() override;
    DoorRuntime(const DoorRuntime&) = delete;
    DoorRuntime& operator=(const DoorRuntime&) = delete;

    DoorInfo info;
    // The sysop's log of the run; off unless the run is given one.
    DoorLog log;
    Console console;
    Output out;
    Input in;

    const Clock& clock() const { return clock_; }
    ConsoleDevice& device() { return device_; }

    // The caller's line of a remote run, from then on the road of every byte for the
    // caller; it stays the caller's to own. The runtime puts the stages info asks for on
    // it (caller_line_stack). REQUIRES: the line's modes are set.
    void attach_line(CallerLine& line);
    CallerLine* line() const { return line_; }

    // On when door_init should send the kit's banner; the voting door clears it first.
    bool show_kit_banner = true;

    // The driver's watchdog and timer, kept for the layer's interface although no
    // dialogue calls them. Watchdog on: carrier loss ends the run (the carrier check of
    // door_watchdog, as a drop file turns it on); off: it does not, and only the time and
    // idle limits end a run whose caller has gone.
    void fossil_watchdog_on() { info.carrier_check = true; }
    void fossil_watchdog_off() { info.carrier_check = false; }
    // The tick the door keeps time by, as FOSSIL packs it: no tick interrupt (0) in the
    // low byte, ticks per second next, milliseconds per tick in the high word. The door's
    // clock ticks once a second: the status-line clock and the time limit.
    static constexpr std::uint32_t fossil_timer_info() { return 1000u << 16 | 1u << 8 | 0u; }

    // Carrier (or a termination signal), then the time limit; then, when the caller's line
    // is backlogged, waits for it to catch up, watching all of that while it waits.
    void door_watchdog() override;
    // The inactivity limit of a remote run (info.idle_minutes without a key from the
    // caller or the sysop), then the time limit and the status-line clock, at most once a
    // second.
    void check_time() override;
    // Sends what the caller is owed, shows the console, then blocks in poll on the line
    // and the console until input or the next check is due. A caller who hung up, or a termination signal, ends the run
    // here, so no wait of any dialogue outlives the caller by more than a second.
    void release_timeslice() override;
    void delay_ms(int milliseconds) override;
    // Alt-C chats, Alt-F5 takes five minutes off the caller's time, Alt-F6 adds five and
    // the status-line clock shows the change at once.
    bool sysop_key(std::uint8_t scan_code) override;
    std::int64_t now_ms() override;

    // Carrier and time are checked once the message is queued and at every check of the
    // wait, so a hung-up caller never pins the node to a file another one holds. The store
    // may hold another data file meanwhile, so neither waits on the caller's line: what it
    // does not take at once stays queued.
    void waiting_for_file(std::string_view file_name) override;
    void still_waiting() override;

    // The run's ends from inside. Carrier loss writes "NO CARRIER" on the console alone
    // and ends with exit code 1; time up tells the caller "Sorry Your Time is Up!", takes
    // the door down and ends with 0 (a local run leaves the notice on its console); the
    // inactivity limit does the same with a line of its own. All leave by EndOfRun.
    [[noreturn]] void carrier_lost_exit();
    [[noreturn]] void time_up_exit();
    [[noreturn]] void idle_exit();

private:
    void show_screen();
    // Seconds until the idle limit ends a remote run; none when no limit applies.
    std::optional<std::int64_t> idle_seconds_left() const;
    // The one-line warning of a limit a minute away, once until time is given back.
    void warn_once(bool& warned, std::optional<std::int64_t> seconds_left, std::string_view warning);
    // The warning on its own line on both screens, then the caller's prompt below it as it
    // stood, so the dialogue goes on where it was.
    void warn_caller(std::string_view warning);
    // The caller's last screen: the notice in yellow on blue at column 30 of row 13; then
    // the door goes down and the run ends with exit code 0, for the reason the log names.
    [[noreturn]] void leave_with_notice(std::string_view notice, std::string_view reason);
    void move_end_time(std::int64_t seconds);
    // The console, carrier, signals and the time limit, without waiting on the line.
    void watch();
    // Writes out what is queued for the caller, running watch() whenever the line takes
    // nothing for a while: a caller who stopped reading still meets the time limit. Only
    // tries once, without waiting, while line waits are off.
    void flush_line();
    // Ends the run through carrier loss when the caller is gone or a signal asked to stop.
    void end_run_if_caller_gone();
    std::string why_carrier_lost() const;

    ConsoleDevice& device_;
    const Clock& clock_;
    CallerLine* line_ = nullptr;
    std::optional<LineStack> line_stack_;
    bool screen_shown_ = false;
    bool time_warned_ = false;
    bool idle_warned_ = false;
    // Off while another node may be waiting for a file this run holds, and once the run
    // is ending.
    bool line_waits_allowed_ = true;
};

// Takes the door down before the run ends: the line is flushed and handed back, and the
// local screen reset to the whole 80x25 and cleared. The caller's screen keeps what it
// shows.
void door_exit(DoorRuntime& runtime);

}  // namespace plebix
