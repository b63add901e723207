#pragma once

#include <cstdint>

#include "door/line_stage.hpp"
#include "term/local_keyboard.hpp"
#include "util/clock.hpp"

namespace plebix {

// When the last key came, from the caller or from the sysop, for the inactivity limit.
// The run's start counts as a key.
class KeyActivity {
public:
    explicit KeyActivity(const Clock& clock) : clock_(clock), last_key_(clock.now_seconds()) {}
    void note_key() { last_key_ = clock_.now_seconds(); }
    std::int64_t idle_seconds() const { return clock_.now_seconds() - last_key_; }

private:
    const Clock& clock_;
    std::int64_t last_key_;
};

// The local keyboard, noting every key read from it.
class ActivityKeyboard final : public LocalKeyboard {
public:
    ActivityKeyboard(LocalKeyboard& keyboard, KeyActivity& activity) : keyboard_(keyboard), activity_(activity) {}
    bool key_waiting() override { return keyboard_.key_waiting(); }
    std::uint8_t read_key() override {
        activity_.note_key();
        return keyboard_.read_key();
    }

private:
    LocalKeyboard& keyboard_;
    KeyActivity& activity_;
};

// The top of the caller's line, noting every byte the door takes from it. It sits above
// telnet, so a client's keep-alive commands are no keys.
class ActivityLine final : public InputStage {
public:
    ActivityLine(CallerLine& below, KeyActivity& activity) : InputStage(below), activity_(activity) {}
    std::uint8_t receive() override {
        activity_.note_key();
        return below().receive();
    }

private:
    KeyActivity& activity_;
};

}  // namespace plebix
