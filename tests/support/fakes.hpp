#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door/console_device.hpp"
#include "term/door_hooks.hpp"
#include "term/key_codes.hpp"
#include "term/local_keyboard.hpp"
#include "term/remote_link.hpp"
#include "util/clock.hpp"
#include "util/end_of_run.hpp"

namespace plebix {

// Keys in failure messages: "'a'" for a character, "ext 72" for an extended key.
inline void PrintTo(const Key& key, std::ostream* out) {
    if (key.extended) {
        *out << "ext " << static_cast<int>(key.code);
    } else if (key.code >= 0x20 && key.code < 0x7F) {
        *out << '\'' << static_cast<char>(key.code) << '\'';
    } else {
        *out << "char " << static_cast<int>(key.code);
    }
}

}  // namespace plebix

namespace plebix::testing {

// A wait with no key left in the script would wait for ever: the test has gone wrong.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the key script ran out while the door waited for a key") {}
};

// A clock that moves only when the test says so, to the millisecond.
class FakeClock final : public Clock {
public:
    explicit FakeClock(std::int64_t now_seconds = 1'700'000'000) : now_ms_(now_seconds * 1000) {}
    std::int64_t now_seconds() const override { return now_ms_ / 1000; }
    int milliseconds_to_next_second() const override { return static_cast<int>(1000 - now_ms_ % 1000); }
    std::int64_t monotonic_ms() const override { return now_ms_; }
    void advance(std::int64_t seconds) { now_ms_ += seconds * 1000; }
    void advance_ms(std::int64_t milliseconds) { now_ms_ += milliseconds; }

private:
    std::int64_t now_ms_;
};

// Local keys typed by a test, as PC key codes.
class ScriptedKeyboard : public LocalKeyboard {
public:
    void type(std::string_view keys) {
        for (const char c : keys) keys_.push_back(static_cast<std::uint8_t>(c));
    }
    void type_extended(std::uint8_t scan_code) {
        keys_.push_back(0);
        keys_.push_back(scan_code);
    }
    bool key_waiting() override { return !keys_.empty(); }
    std::uint8_t read_key() override {
        const std::uint8_t key = keys_.front();
        keys_.pop_front();
        return key;
    }
    bool exhausted() const { return keys_.empty(); }

private:
    std::deque<std::uint8_t> keys_;
};

// The caller's line: what the door sent, and bytes the caller types.
class CapturingLine final : public RemoteLink {
public:
    void send(std::uint8_t byte) override { sent.push_back(static_cast<char>(byte)); }
    bool byte_waiting() override { return !incoming.empty(); }
    std::uint8_t receive() override {
        const auto byte = static_cast<std::uint8_t>(incoming.front());
        incoming.erase(0, 1);
        return byte;
    }
    // Everything sent so far, and forgets it.
    std::string take() { return std::exchange(sent, {}); }

    std::string sent;
    std::string incoming;
};

// The runtime's side of terminal I/O, counting what terminal I/O asked of it.
class FakeHooks final : public DoorHooks {
public:
    explicit FakeHooks(const ScriptedKeyboard& keys) : keys_(keys) {}
    void door_watchdog() override {
        ++watchdogs;
        if (carrier_lost) throw EndOfRun{1};
    }
    void check_time() override { ++time_checks; }
    // Runs the next of on_idle, if any is left; otherwise an idle pass with no key left
    // in the script would wait for ever.
    void release_timeslice() override {
        if (!on_idle.empty()) {
            const std::function<void()> action = std::move(on_idle.front());
            on_idle.pop_front();
            ++idle_waits;
            action();
            return;
        }
        if (keys_.exhausted()) throw ScriptExhausted();
        ++idle_waits;
    }
    void delay_ms(int milliseconds) override { delays.push_back(milliseconds); }
    // Every extended local key is recorded; the sysop's three are used up, as the
    // runtime uses them.
    bool sysop_key(std::uint8_t scan_code) override {
        sysop_keys.push_back(scan_code);
        return scan_code == kAltCScanCode || scan_code == kAltF5ScanCode || scan_code == kAltF6ScanCode;
    }
    std::int64_t now_ms() override { return ms; }

    int watchdogs = 0;
    int time_checks = 0;
    int idle_waits = 0;
    std::vector<int> delays;
    std::vector<std::uint8_t> sysop_keys;
    // The millisecond clock the caller's escape timeout runs on.
    std::int64_t ms = 0;
    // What happens during each idle pass, in order: the caller's bytes arriving, keys
    // typed, a hang-up, while the door waits.
    std::deque<std::function<void()>> on_idle;
    // From now on the watchdog ends the run, as it does when the carrier is gone.
    bool carrier_lost = false;

private:
    const ScriptedKeyboard& keys_;
};

// The local console device of a door run in a test: scripted keys, no real screen.
class ScriptedConsole final : public ConsoleDevice {
public:
    void type(std::string_view keys) { keys_.type(keys); }
    void type_extended(std::uint8_t scan_code) { keys_.type_extended(scan_code); }
    bool key_waiting() override { return keys_.key_waiting(); }
    std::uint8_t read_key() override { return keys_.read_key(); }
    void show(const Frame& frame) override {
        last_shown = frame;
        ++shows;
    }
    void show_if_due(const Frame& frame) override { last_shown = frame; }
    // Runs the next of on_wait, if any is left; otherwise a wait with neither a key nor a
    // byte from the watched line left would never end.
    void wait_for_input(int timeout_ms, int) override {
        wait_timeouts.push_back(timeout_ms);
        if (!on_wait.empty()) {
            const std::function<void()> action = std::move(on_wait.front());
            on_wait.pop_front();
            action();
            return;
        }
        if (keys_.exhausted() && (watched_line == nullptr || !watched_line->byte_waiting())) {
            throw ScriptExhausted();
        }
    }
    void sleep_ms(int milliseconds) override { sleeps.push_back(milliseconds); }
    bool termination_requested() const override { return terminated; }
    bool is_terminal() const override { return terminal; }

    RemoteLink* watched_line = nullptr;
    // What happens during each wait for input, in order: time passing, keys or the
    // caller's bytes arriving.
    std::deque<std::function<void()>> on_wait;
    Frame last_shown;
    int shows = 0;
    std::vector<int> sleeps;
    std::vector<int> wait_timeouts;  // of every wait for input
    bool terminated = false;
    bool terminal = true;

private:
    ScriptedKeyboard keys_;
};

}  // namespace plebix::testing
