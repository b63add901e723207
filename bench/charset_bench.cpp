// A 100 KB screen file sent to a remote caller, measured in process: CPU time per MB for
// a UTF-8 caller (every CP437 byte above 0x7F through the character-set stage) against
// the same file to a CP437 caller, both through the whole output road (the local ANSI
// interpreter and console model included) to a line that drops what it is given.
//
// Usage: charset_bench [rounds per trial]; the default is 100.

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "door/caller_line.hpp"
#include "door/charset_line.hpp"
#include "e2e/dense_art.hpp"
#include "term/console.hpp"
#include "term/door_hooks.hpp"
#include "term/output.hpp"

namespace plebix {
namespace {

constexpr std::size_t kScreenFileBytes = 100 * 1024;
constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;

class NoHooks final : public DoorHooks {
public:
    void door_watchdog() override {}
    void check_time() override {}
    void release_timeslice() override {}
    void delay_ms(int) override {}
    bool sysop_key(std::uint8_t) override { return false; }
    std::int64_t now_ms() override { return 0; }
};

// Counts what reaches it, so the work cannot be optimised away.
class CountingLine final : public CallerLine {
public:
    void send(std::uint8_t byte) override { sum += byte + 1; }
    bool byte_waiting() override { return false; }
    std::uint8_t receive() override { return 0; }
    bool carrier_detect() override { return true; }
    void set_line_parameters(std::uint8_t) override {}
    bool flush_within(int) override { return true; }
    void drop_unsent() override {}
    int input_fd() const override { return -1; }
    void deinit() override {}

    unsigned long long sum = 0;
};

double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Figure {
    double cpu_ms_per_megabyte;
    unsigned long long bytes_sent;
};

Figure send_file(CallerCharset charset, const std::string& file, int rounds) {
    Console console;
    NoHooks hooks;
    Output out(console, hooks);
    CountingLine sink;
    CharsetLine line(sink, charset);
    out.attach_line(&line);
    const double before = cpu_seconds();
    for (int round = 0; round < rounds; ++round) {
        for (const char byte : file) out.send_char(static_cast<std::uint8_t>(byte));
    }
    const double cpu = cpu_seconds() - before;
    const double megabytes = static_cast<double>(file.size()) * rounds / kBytesPerMegabyte;
    return {cpu * 1000 / megabytes, sink.sum};
}

}  // namespace
}  // namespace plebix

int main(int argc, char** argv) {
    // The two take turns, and each keeps its best trial: on a shared machine the other
    // loads only ever add time.
    constexpr int kTrials = 7;
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 100;
    const std::string file = plebix::dense_art(plebix::kScreenFileBytes);
    plebix::Figure cp437{1e300, 0};
    plebix::Figure utf8{1e300, 0};
    for (int trial = 0; trial < kTrials; ++trial) {
        const plebix::Figure cp437_trial = plebix::send_file(plebix::CallerCharset::cp437, file, rounds);
        const plebix::Figure utf8_trial = plebix::send_file(plebix::CallerCharset::utf8, file, rounds);
        if (cp437_trial.cpu_ms_per_megabyte < cp437.cpu_ms_per_megabyte) cp437 = cp437_trial;
        if (utf8_trial.cpu_ms_per_megabyte < utf8.cpu_ms_per_megabyte) utf8 = utf8_trial;
    }
    std::printf("%zu-byte screen file, best of %d trials of %d rounds, CPU per MB of the file:\n", file.size(), kTrials,
                rounds);
    std::printf("  to a CP437 caller %8.2f ms  (reference)\n", cp437.cpu_ms_per_megabyte);
    std::printf("  to a UTF-8 caller %8.2f ms  = %.2f x the CP437 caller\n", utf8.cpu_ms_per_megabyte,
                utf8.cpu_ms_per_megabyte / cp437.cpu_ms_per_megabyte);
    return cp437.bytes_sent != 0 && utf8.bytes_sent != 0 ? 0 : 1;
}
