#pragma once

#include "door/console_device.hpp"
#include "door/door_info.hpp"
#include "store/storage_hooks.hpp"
#include "term/console.hpp"
#include "term/door_hooks.hpp"
#include "term/input.hpp"
#include "term/output.hpp"
#include "util/clock.hpp"

namespace plebix {

// The run-time context of one door run: the door information, the local console model
// with the output and input roads over it, and the platform pieces they use. Everything
// the door keeps for the whole run lives here. It is also what the store asks to wait
// while another node holds a data file.
class DoorRuntime final : public DoorHooks, public StorageHooks {
public:
    DoorRuntime(ConsoleDevice& device, const Clock& clock);
    // Shows the last picture on the console device, however the run ends.
    ~DoorRuntime() override;
    DoorRuntime(const DoorRuntime&) = delete;
    DoorRuntime& operator=(const DoorRuntime&) = delete;

    DoorInfo info;
    Console console;
    Output out;
    Input in;

    const Clock& clock() const { return clock_; }
    ConsoleDevice& device() { return device_; }

    // On when door_init should send the kit's banner; the voting door clears it first.
    bool show_kit_banner = true;

    void door_watchdog() override;
    void check_time() override;
    void release_timeslice() override;
    void delay_ms(int milliseconds) override;
    void sysop_key(std::uint8_t scan_code) override;

    // The message goes through send_string, so carrier and time are checked once it is
    // out; every retry after a sleep checks them again, so a hung-up caller never pins
    // the node to a file another one holds.
    void waiting_for_file(std::string_view file_name) override;
    void wait_before_retry(int milliseconds) override;

private:
    void show_screen();

    ConsoleDevice& device_;
    const Clock& clock_;
    bool screen_shown_ = false;
};

}  // namespace plebix
