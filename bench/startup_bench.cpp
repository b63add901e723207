// The whole door process as the sysop meets it on the local console: start-up, the menu
// drawn on a pseudo-terminal, then Q and Enter. The menu is either the default
// SYSOP.MNU or about 100 KB of dense ANSI art, to show what a large screen file costs
// end to end (interpreter, cell model, presenter and the terminal's read side).
//
// Figures, each an average per run:
//   to_prompt_ms  start of the process until "Menu Command :" is on the screen; the door
//                 pauses 1000 ms of it on purpose after clearing the screen at start-up
//   quit_ms       Q and Enter typed until the process has ended
// The benchmark time is the whole run, start to end.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "e2e/dense_art.hpp"
#include "e2e/pty_session.hpp"
#include "e2e/temp_board.hpp"

namespace plebix {
namespace {

using namespace std::chrono_literals;
using BenchClock = std::chrono::steady_clock;

constexpr auto kRunTimeout = 60s;

double milliseconds(BenchClock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

void BM_LocalMenuStartAndQuit(benchmark::State& state) {
    const auto menu_size = static_cast<std::size_t>(state.range(0));
    TempBoard board;
    if (menu_size > 0) board.write_file("SYSOP.MNU", dense_art(menu_size));
    PtyOptions options;
    options.arguments = {"1", "10", ".", "/P"};
    options.working_directory = board.path();

    double to_prompt = 0;
    double quit = 0;
    for (auto _ : state) {
        const BenchClock::time_point started = BenchClock::now();
        PtySession session(options);
        if (!session.wait_for_text("Menu Command :", kRunTimeout)) {
            state.SkipWithError("the menu prompt did not appear");
            break;
        }
        const BenchClock::time_point prompt_shown = BenchClock::now();
        session.send("Q\r");
        if (session.wait_exit(kRunTimeout) != 0) {
            state.SkipWithError("the door did not end with exit code 0");
            break;
        }
        to_prompt += milliseconds(prompt_shown - started);
        quit += milliseconds(session.ended_at() - prompt_shown);
        state.SetIterationTime(std::chrono::duration<double>(session.ended_at() - started).count());
    }
    state.counters["to_prompt_ms"] = benchmark::Counter(to_prompt, benchmark::Counter::kAvgIterations);
    state.counters["quit_ms"] = benchmark::Counter(quit, benchmark::Counter::kAvgIterations);
    state.counters["menu_bytes"] = static_cast<double>(std::filesystem::file_size(board.path() / "SYSOP.MNU"));
}

// 0: the default SYSOP.MNU.
BENCHMARK(BM_LocalMenuStartAndQuit)
    ->Arg(0)
    ->Arg(100 * 1024)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plebix

BENCHMARK_MAIN();
