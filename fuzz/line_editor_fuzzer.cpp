// libFuzzer target for the line editors and the one-key answers, fed keys from the local
// keyboard and bytes from the caller's line in bursts at any pace: whatever comes, a line
// holds no more than its limit, never Escape or NUL, and the caller's echo never holds an
// ESC byte (no key sequence is ever echoed); the answers are what their contracts say.
// Any breach aborts.
//
// The first byte picks the dialogue and its limit; then come (control, byte) pairs:
// control bit 0 sends the byte from the local keyboard instead of the caller's line, bit 1
// ends a burst, and the high six bits are how many 8 ms steps pass before the burst
// arrives. A line editor that has had every burst and still waits gets its escape waits
// run out, then the input is over.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fakes.hpp"
#include "term/input.hpp"
#include "term/output.hpp"

namespace plebix {
namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

struct OutOfInput {};

struct Arrival {
    bool local;
    std::uint8_t byte;
};

struct Burst {
    int gap_ms = 0;
    std::vector<Arrival> arrivals;
};

// Delivers a burst at every idle pass; once none is left, lets the escape waits run out
// once, and then the input is over.
class BurstHooks final : public DoorHooks {
public:
    BurstHooks(std::deque<Burst> bursts, testing::ScriptedKeyboard& keyboard, testing::CapturingLine& line)
        : bursts_(std::move(bursts)), keyboard_(keyboard), line_(line) {}

    void door_watchdog() override {}
    void check_time() override {}
    void release_timeslice() override {
        if (bursts_.empty()) {
            if (drained_) throw OutOfInput{};
            drained_ = true;
            now_ += 10'000;
            return;
        }
        const Burst burst = std::move(bursts_.front());
        bursts_.pop_front();
        now_ += burst.gap_ms;
        for (const Arrival& arrival : burst.arrivals) {
            const char byte = static_cast<char>(arrival.byte);
            if (arrival.local) {
                keyboard_.type(std::string_view(&byte, 1));
            } else {
                line_.incoming.push_back(byte);
            }
        }
    }
    // The spinner paces itself with delays and never idles: its delays take the input in.
    void delay_ms(int milliseconds) override {
        now_ += milliseconds;
        release_timeslice();
    }
    bool sysop_key(std::uint8_t scan_code) override {
        return scan_code == kAltCScanCode || scan_code == kAltF5ScanCode || scan_code == kAltF6ScanCode;
    }
    std::int64_t now_ms() override { return now_; }

private:
    std::deque<Burst> bursts_;
    testing::ScriptedKeyboard& keyboard_;
    testing::CapturingLine& line_;
    std::int64_t now_ = 0;
    bool drained_ = false;
};

std::deque<Burst> bursts_of(const std::uint8_t* data, std::size_t size) {
    std::deque<Burst> bursts(1);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        Burst& burst = bursts.back();
        if (burst.arrivals.empty()) burst.gap_ms = (data[i] >> 2) * 8;
        burst.arrivals.push_back({(data[i] & 1) != 0, data[i + 1]});
        if ((data[i] & 2) != 0) bursts.emplace_back();
    }
    return bursts;
}

void require_typed_text(const std::string& text, std::size_t limit) {
    require(text.size() <= limit);
    require(text.find('\x1B') == std::string::npos);
    require(text.find('\0') == std::string::npos);
}

void run_dialogue(Input& in, std::uint8_t choice) {
    const int max = choice >> 3;
    switch (choice & 7) {
    case 0: require_typed_text(in.input_line(max), static_cast<std::size_t>(max)); break;
    case 1: require_typed_text(in.input_line(300), 255); break;
    case 2: in.input_number(); break;
    case 3: {
        const char answer = in.yes_no();
        require(answer == 'Y' || answer == 'N');
        break;
    }
    case 4: {
        const char key = in.input_hotkey("aQ1");
        require(key == 'A' || key == 'Q' || key == '1');
        break;
    }
    case 5: require_typed_text(in.input_masked('*', max), static_cast<std::size_t>(max)); break;
    default: require_typed_text(in.input_spinner(max), static_cast<std::size_t>(std::max(max - 1, 0))); break;
    }
}

void check(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    testing::ScriptedKeyboard keyboard;
    testing::CapturingLine line;
    BurstHooks hooks(bursts_of(data + 1, size - 1), keyboard, line);
    Console console;
    Output out(console, hooks);
    out.attach_line(&line);
    Input in(out, keyboard, hooks);
    in.attach_line(&line);
    try {
        for (;;) run_dialogue(in, data[0]);
    } catch (const OutOfInput&) {}
    require(line.sent.find('\x1B') == std::string::npos);
}

}  // namespace
}  // namespace plebix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plebix::check(data, size);
    return 0;
}
