// A caller who floods the line with what gives the door no key (telnet commands, broken
// UTF-8) or with keys: the door on its socket still ends at SIGTERM while the flood goes on.

#include "e2e/lunch_board.hpp"
#include "e2e/remote_run.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace plebix {
namespace {

using namespace std::chrono_literals;

struct FloodCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> environment;
};

void PrintTo(const FloodCase& flood, std::ostream* out) { *out << flood.name; }

class FloodedLine : public LunchBoard, public ::testing::WithParamInterface<FloodCase> {};

TEST_P(FloodedLine, SigtermEndsTheRunWhileTheFloodGoesOn) {
    RemoteCaller caller;
    caller.line = LineKind::socket;
    caller.console = false;
    caller.environment = GetParam().environment;
    RemoteRun run(board, caller);
    PtySession& door = run.door();
    await_prompt(door, kMenuPrompt);

    std::string chunk;
    while (chunk.size() < 64 * 1024) chunk += GetParam().bytes;
    FarEnd& line = run.caller_end();
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        while (!stop) {
            try {
                if (line.write_some(chunk) == 0) std::this_thread::sleep_for(1ms);
            } catch (const std::runtime_error&) {
                return;  // the door's end is gone
            }
        }
    });
    std::this_thread::sleep_for(300ms);  // the flood well under way
    door.send_signal(SIGTERM);
    int exit_code = -1;
    try {
        exit_code = door.wait_exit(kExitTimeout);
    } catch (const std::runtime_error&) {
        // still running at the timeout: killed by the session
    }
    stop = true;
    flood.join();
    EXPECT_EQ(exit_code, 1) << "the door did not end at SIGTERM while flooded";
}

INSTANTIATE_TEST_SUITE_P(Layers, FloodedLine,
                         ::testing::Values(FloodCase{"TelnetNop", "\xff\xf1", {"PLEBIX_TELNET=1"}},
                                           FloodCase{"TelnetDoOption", "\xff\xfd\x05", {"PLEBIX_TELNET=1"}},
                                           FloodCase{"InvalidUtf8", "\x80\xfe", {"PLEBIX_CHARSET=utf-8"}},
                                           FloodCase{"PlainKeys", "a", {}}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace plebix
