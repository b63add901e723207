// The door on a remote line, measured from outside through /proc while a caller sits on
// a pty (the door's standard input and output) and, where said, the sysop watches on a
// console pty:
//
//   idle      CPU (utime + stime of /proc/<pid>/stat) the door uses while it waits at the
//             menu, as a percentage of one core, watched and headless
//   echo      time from a key written on the caller's side to its echo read back there, at
//             the Topic: prompt: a letter and a backspace in turn, median and worst
//   big menu  write calls (syscw of /proc/<pid>/io) and CPU time to send a 100 KB USER.MNU
//             to the caller, redrawn by Enter at the menu, per redraw, watched and headless
//   memory    VmRSS and VmHWM of /proc/<pid>/status of a node at its menu, before and
//             after the big menu
//
// Usage: remote_bench [idle seconds]; the default is 60, PLEBIX_BENCH_IDLE_SECONDS too.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/dense_art.hpp"
#include "e2e/remote_run.hpp"
#include "menu_redraw.hpp"

namespace plebix {
namespace {

using namespace std::chrono_literals;
using BenchClock = std::chrono::steady_clock;

constexpr int kEchoKeys = 400;
constexpr int kMenuRedraws = 20;
constexpr std::size_t kBigMenuBytes = 100 * 1024;

std::string proc_file(pid_t pid, const char* name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) throw std::runtime_error(std::string("cannot read /proc/<pid>/") + name);
    return text.str();
}

// The number after "key:" on its line of a /proc file of "key: value" lines.
long long proc_value(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(key + ":")) return std::stoll(line.substr(key.size() + 1));
    }
    throw std::runtime_error("no " + key + " in a /proc file");
}

double cpu_seconds(pid_t pid) {
    const std::string stat = proc_file(pid, "stat");
    // Fields after the command name, which is in parentheses and may hold spaces: the
    // first is field 3 (state); utime and stime are fields 14 and 15.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::vector<std::string> values;
    for (std::string value; fields >> value && values.size() < 13;) values.push_back(value);
    const long long ticks = std::stoll(values.at(11)) + std::stoll(values.at(12));
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long long write_calls(pid_t pid) { return proc_value(proc_file(pid, "io"), "syscw"); }

double seconds(BenchClock::duration span) { return std::chrono::duration<double>(span).count(); }

RemoteCaller caller(bool watched) {
    RemoteCaller remote;
    remote.drop.full_name = "Bench Caller";
    remote.console = watched;
    return remote;
}

void end_run(PtySession& door) {
    door.send_signal(SIGTERM);
    door.wait_exit(kExitTimeout);
}

void await_menu(PtySession& door) {
    await_prompt(door, kMenuPrompt);
    // Let the start-up settle: the first clock, the first full console draw.
    door.wait_for([] { return false; }, 1500ms);
}

void idle_cpu(bool watched, int idle_seconds) {
    VotingBoard board;
    RemoteRun run(board, caller(watched));
    PtySession& door = run.door();
    await_menu(door);
    const double cpu_before = cpu_seconds(door.pid());
    const BenchClock::time_point started = BenchClock::now();
    door.wait_for([] { return false; }, std::chrono::seconds(idle_seconds));
    const double wall = seconds(BenchClock::now() - started);
    const double cpu = cpu_seconds(door.pid()) - cpu_before;
    std::printf("idle at the menu, %-9s %5.1f s: CPU %.2f s (in ticks of %.2f s) = %.3f %% of one core\n",
                watched ? "watched," : "headless,", wall, cpu, 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK)),
                100.0 * cpu / wall);
    end_run(door);
}

void echo_latency() {
    VotingBoard board;
    RemoteRun run(board, caller(true));
    PtySession& door = run.door();
    answer(door, kMenuPrompt, "A\r");
    await_prompt(door, "Topic:");
    const std::string& received = run.caller_end().raw_output();
    std::vector<double> microseconds;
    for (int i = 0; i < kEchoKeys; ++i) {
        const bool letter = i % 2 == 0;
        const std::string echo = letter ? "x" : "\b \b";
        const std::size_t before = received.size();
        const BenchClock::time_point sent = BenchClock::now();
        door.send(letter ? "x" : "\b");
        const bool echoed = door.wait_for(
            [&] { return received.size() >= before + echo.size() && received.compare(before, echo.size(), echo) == 0; },
            kScreenTimeout);
        if (!echoed) throw std::runtime_error("no echo for key " + std::to_string(i) + "; " + door.describe());
        microseconds.push_back(std::chrono::duration<double, std::micro>(BenchClock::now() - sent).count());
    }
    std::sort(microseconds.begin(), microseconds.end());
    std::printf("key to echo at Topic:, %d keys: median %.0f us, 99th %.0f us, worst %.0f us\n", kEchoKeys,
                microseconds[microseconds.size() / 2], microseconds[microseconds.size() * 99 / 100],
                microseconds.back());
    end_run(door);
}

void memory(const char* when, pid_t pid) {
    const std::string status = proc_file(pid, "status");
    std::printf("memory of a node %-22s VmRSS %lld kB, VmHWM %lld kB\n", when, proc_value(status, "VmRSS"),
                proc_value(status, "VmHWM"));
}

void big_menu(bool watched) {
    VotingBoard board;
    const std::string menu = dense_art(kBigMenuBytes);
    board.write_file("USER.MNU", menu);
    RemoteRun run(board, caller(watched));
    PtySession& door = run.door();
    await_menu(door);
    if (watched) memory("at its menu:", door.pid());
    const std::string& received = run.caller_end().raw_output();

    const long long writes_before = write_calls(door.pid());
    const double cpu_before = cpu_seconds(door.pid());
    const BenchClock::time_point started = BenchClock::now();
    for (int i = 0; i < kMenuRedraws; ++i) redraw_menu(door, received, menu.size());
    const double wall = seconds(BenchClock::now() - started) / kMenuRedraws;
    const double cpu = (cpu_seconds(door.pid()) - cpu_before) / kMenuRedraws;
    const double writes = static_cast<double>(write_calls(door.pid()) - writes_before) / kMenuRedraws;
    std::printf(
        "%zu-byte USER.MNU, %-9s per redraw: %.1f write calls (%.0f menu bytes per call), "
        "CPU %.1f ms, wall %.1f ms\n",
        menu.size(), watched ? "watched," : "headless,", writes, static_cast<double>(menu.size()) / writes, cpu * 1000,
        wall * 1000);
    if (watched) memory("after the big menus:", door.pid());
    end_run(door);
}

int idle_seconds_asked(int argc, char** argv) {
    const char* asked = argc > 1 ? argv[1] : std::getenv("PLEBIX_BENCH_IDLE_SECONDS");
    return asked != nullptr ? std::max(1, std::atoi(asked)) : 60;
}

}  // namespace
}  // namespace plebix

int main(int argc, char** argv) {
    const int idle_seconds = plebix::idle_seconds_asked(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        plebix::idle_cpu(true, idle_seconds);
        plebix::idle_cpu(false, idle_seconds);
        plebix::echo_latency();
        plebix::big_menu(false);
        plebix::big_menu(true);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "remote_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
