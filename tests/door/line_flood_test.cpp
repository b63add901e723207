// A caller's line flooded with bytes that give the door nothing to read (telnet commands,
// broken UTF-8) or with keys: every pass of a key wait does bounded work, a termination
// signal still ends the run, and answers to a caller who reads none of them stop piling up.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "door/charset_line.hpp"
#include "door/door_runtime.hpp"
#include "door/door_startup.hpp"
#include "door/telnet_line.hpp"
#include "support/fake_line.hpp"
#include "util/end_of_run.hpp"

namespace plebix::testing {
namespace {

// A line flooded with the pattern, again and again as fast as it is read, for kFloodBytes;
// then one key, "x", and nothing more. A termination signal can be made to come once
// signal_after bytes are read. What the door sends is only counted, and taken by the
// caller at each flush unless the caller has stopped reading.
class FloodLine final : public CallerLine {
public:
    static constexpr std::size_t kFloodBytes = 16 * 1024 * 1024;
    static constexpr std::size_t kBacklog = 4096;

    explicit FloodLine(std::string pattern) : pattern_(std::move(pattern)) {}

    void send(std::uint8_t) override { ++queued; }
    bool backlogged() const override { return queued >= kBacklog; }
    bool byte_waiting() override { return read <= kFloodBytes; }
    std::uint8_t receive() override {
        if (signal != nullptr && read == signal_after) *signal = true;
        const std::size_t at = read++;
        return at == kFloodBytes ? 'x' : static_cast<std::uint8_t>(pattern_[at % pattern_.size()]);
    }
    bool carrier_detect() override { return true; }
    void set_line_parameters(std::uint8_t) override {}
    bool flush_within(int) override {
        if (!stopped_reading) queued = 0;
        return queued == 0;
    }
    void drop_unsent() override { queued = 0; }
    int input_fd() const override { return -1; }
    void deinit() override {}

    std::size_t read = 0;
    std::size_t queued = 0;
    bool stopped_reading = false;
    bool* signal = nullptr;
    std::size_t signal_after = 0;

private:
    std::string pattern_;
};

class FloodPlatform final : public DoorPlatform {
public:
    explicit FloodPlatform(std::string pattern) : line(std::move(pattern)) {}
    ConsoleDevice& console(bool) override { return device; }
    CallerLine* open_line(const DoorInfo&) override { return &line; }

    ScriptedConsole device;
    FloodLine line;
};

struct Flood {
    const char* name;
    std::string pattern;
    bool telnet;
    CallerCharset charset;
};

void PrintTo(const Flood& flood, std::ostream* out) { *out << flood.name; }

class LineFlood : public ::testing::TestWithParam<Flood> {};

// The most a key wait may read in one pass, with room for the stages' own buffering.
constexpr std::size_t kMostReadPerPass = 2 * kReadBudgetBytes;

// The signal comes in the middle of the flood, while the door waits for keys: the run
// ends within a pass, long before the flood does.
TEST_P(LineFlood, ATerminationSignalInTheMiddleEndsTheRunWithinAPass) {
    const Flood& flood = GetParam();
    FakeClock clock;
    FloodPlatform platform(flood.pattern);
    DoorRuntime runtime{platform.device, clock};
    runtime.info.carrier_check = runtime.info.time_check = runtime.info.status_line = true;
    runtime.info.end_time = clock.now_seconds() + 600;
    runtime.info.telnet_line = flood.telnet;
    runtime.info.charset = flood.charset;
    door_init(runtime, platform);
    platform.line.signal = &platform.device.terminated;
    platform.line.signal_after = platform.line.read + 1000;
    int exit_code = -1;
    try {
        for (;;) runtime.in.get_key();
    } catch (const EndOfRun& end) {
        exit_code = end.exit_code;
    }
    EXPECT_EQ(exit_code, 1);
    EXPECT_LE(platform.line.read, platform.line.signal_after + kMostReadPerPass);
}

INSTANTIATE_TEST_SUITE_P(Layers, LineFlood,
                         ::testing::Values(Flood{"TelnetNop", "\xff\xf1", true, CallerCharset::cp437},
                                           Flood{"TelnetDoOption", "\xff\xfd\x05", true, CallerCharset::cp437},
                                           Flood{"TelnetSubnegotiation",
                                                 "\xff\xfa\x18\x01"
                                                 "abc",
                                                 true, CallerCharset::cp437},
                                           Flood{"InvalidUtf8", "\x80\xbf\xfe", false, CallerCharset::utf8},
                                           Flood{"InvalidUtf8UnderTelnet", "\xc3\xc3", true, CallerCharset::utf8_input},
                                           Flood{"PlainKeys", "a", false, CallerCharset::cp437}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(LineFloodStages, EachStageGivesUpAfterItsBudget) {
    FloodLine nops("\xff\xf1");
    TelnetLine telnet(nops);
    nops.read = 0;
    EXPECT_FALSE(telnet.byte_waiting());
    EXPECT_LE(nops.read, kReadBudgetBytes);

    FloodLine broken("\x80");
    CharsetLine charset(broken, CallerCharset::utf8);
    EXPECT_FALSE(charset.byte_waiting());
    EXPECT_LE(broken.read, kReadBudgetBytes);
}

// DO and DONT of an option the door refuses, over and over: each DO is refused again. A
// caller who reads none of the answers backlogs the line, and then nothing more is read
// or answered until the line drains.
TEST(LineFloodStages, AnswersStopAtTheBacklogUntilTheLineDrains) {
    FloodLine requests("\xff\xfd\x05");
    requests.stopped_reading = true;
    TelnetLine telnet(requests);
    for (int pass = 0; pass < 10; ++pass) EXPECT_FALSE(telnet.byte_waiting());
    EXPECT_LE(requests.queued, FloodLine::kBacklog + 3);
    const std::size_t read_at_backlog = requests.read;
    EXPECT_FALSE(telnet.byte_waiting());
    EXPECT_EQ(requests.read, read_at_backlog) << "read on while backlogged";

    requests.drop_unsent();  // the caller took it all
    EXPECT_FALSE(telnet.byte_waiting());
    EXPECT_GT(requests.read, read_at_backlog);
}

}  // namespace
}  // namespace plebix::testing
