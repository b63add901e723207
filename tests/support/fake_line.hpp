#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "door/caller_line.hpp"
#include "door/door_platform.hpp"
#include "support/fakes.hpp"

namespace plebix::testing {

// The caller's line of a remote run in a test: what the door sent (as flushed), what the
// caller types, and a carrier the test can drop.
class FakeCallerLine final : public CallerLine {
public:
    void send(std::uint8_t byte) override {
        if (!deinitialised) queued.push_back(static_cast<char>(byte));
    }
    bool byte_waiting() override { return !incoming.empty(); }
    std::uint8_t receive() override {
        const auto byte = static_cast<std::uint8_t>(incoming.front());
        incoming.erase(0, 1);
        return byte;
    }
    bool carrier_detect() override { return carrier; }
    void set_line_parameters(std::uint8_t parameter_byte) override { parameters.push_back(parameter_byte); }
    bool flush_within(int) override {
        sent += std::exchange(queued, {});
        return true;
    }
    void drop_unsent() override { queued.clear(); }
    int input_fd() const override { return -1; }
    void deinit() override {
        flush_within(kFinalStallMs);
        deinitialised = true;
    }

    // Everything flushed so far, and forgets it.
    std::string take() { return std::exchange(sent, {}); }

    std::string queued;
    std::string sent;
    std::string incoming;
    bool carrier = true;
    bool deinitialised = false;
    std::vector<std::uint8_t> parameters;
};

// A platform of scripted parts: one scripted console for whichever mode is asked for, and
// the fake line (or none, when the test says the line cannot be opened).
class ScriptedPlatform final : public DoorPlatform {
public:
    ScriptedPlatform() { device.watched_line = &line; }

    ConsoleDevice& console(bool local_mode) override {
        console_requests.push_back(local_mode);
        return device;
    }
    CallerLine* open_line(const DoorInfo&) override {
        ++line_openings;
        return line_available ? &line : nullptr;
    }
    MultitaskerProbes multitasker_probes() override { return probes; }

    ScriptedConsole device;
    FakeCallerLine line;
    bool line_available = true;
    MultitaskerProbes probes;  // none answers, as on Linux
    int line_openings = 0;
    std::vector<bool> console_requests;
};

}  // namespace plebix::testing
