// Throughput of the local rendering road: a large ANSI screen stream through the
// interpreter into the console model.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>

#include "term/ansi_interpreter.hpp"
#include "term/color_state.hpp"
#include "term/console.hpp"

namespace plebix {
namespace {

constexpr std::size_t kStreamBytes = 4 << 20;

// BM_AnsiScreenStream feeds the bytes one by one, as typed text goes; the span variant
// hands the stream over whole, as a screen file goes.
//
// A screen file as a sysop draws them, repeated to a few megabytes: box-drawing frames,
// shaded blocks, a colour change every few characters, cursor moves, saves and restores,
// clears to end of line, and "\n\r" line ends that scroll the window. Lines are 79 columns
// wide, as screen files keep them: a character in column 80 would wrap on its own.
std::string synthetic_screen_stream() {
    static constexpr const char* kColors[] = {"\x1B[0;37m",    "\x1B[1;33m", "\x1B[0;32m", "\x1B[1;36;44m",
                                              "\x1B[0;31;40m", "\x1B[1;35m", "\x1B[m",     "\x1B[1;5;37;41m"};
    std::string stream;
    stream.reserve(kStreamBytes + 4096);
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    while (stream.size() < kStreamBytes) {
        stream += "\x1B[2J\x1B[1;1H\x1B[1;37;44m\xC9";
        stream.append(77, '\xCD');
        stream += "\xBB\n\r";
        for (int line = 0; line < 40; ++line) {
            stream += "\x1B[0;36m\xBA";
            int columns = 0;
            while (columns < 65) {
                const int run = 2 + static_cast<int>(next() % 5);
                stream += kColors[next() % 8];
                stream.append(static_cast<std::size_t>(run), "\xB0\xB1\xB2\xDB\xC4\xB3"[next() % 6]);
                stream += " Vote ";
                columns += run + 6;
            }
            stream.append(static_cast<std::size_t>(77 - columns), ' ');
            if (line % 5 == 0) stream += "\x1B[s\x1B[" + std::to_string(1 + line % 24) + ";60H\x1B[K\x1B[u";
            if (line % 7 == 0) stream += "\x1B[3C\x1B[2D\x1B[D";
            stream += "\x1B[0;36m\xBA\n\r";
        }
    }
    return stream;
}

void BM_AnsiScreenStream(benchmark::State& state) {
    const std::string stream = synthetic_screen_stream();
    Console console;
    console.set_window(1, 1, kScreenColumns, kScreenRows - 1);  // the door area, status row kept
    ColorState colors;
    AnsiInterpreter ansi(console, colors);
    for (auto _ : state) {
        for (const char c : stream) ansi.ansi_feed(static_cast<std::uint8_t>(c));
        benchmark::DoNotOptimize(console.frame());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_AnsiScreenStream)->Unit(benchmark::kMillisecond);

// The same stream handed over whole, as a screen file goes out.
void BM_AnsiScreenStreamAsSpan(benchmark::State& state) {
    const std::string stream = synthetic_screen_stream();
    Console console;
    console.set_window(1, 1, kScreenColumns, kScreenRows - 1);
    ColorState colors;
    AnsiInterpreter ansi(console, colors);
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size());
    for (auto _ : state) {
        ansi.ansi_feed(bytes);
        benchmark::DoNotOptimize(console.frame());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_AnsiScreenStreamAsSpan)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace plebix

BENCHMARK_MAIN();
