// CPU the door spends sending a 100 KB screen file to a caller on a pty, beside `cat` of
// the same file through the same kind of pty, measured in the same run:
//
//   door  a remote caller (headless) on a pty presses Enter at the menu, which sends
//         USER.MNU again; CPU of the door (/proc/<pid>/schedstat) over the redraws
//   cat   `cat` given the file as many times, on a pty read by the same session code;
//         its CPU from the rusage of the reaped child
//
// for dense ANSI art and for plain text. Figures in ms of CPU per MB sent; ratio door / cat.
// Usage: output_bench [redraws, default 100].

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/dense_art.hpp"
#include "e2e/remote_run.hpp"
#include "menu_redraw.hpp"

namespace plebix {
namespace {

constexpr std::size_t kMenuBytes = 100 * 1024;

double megabytes(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

std::string plain_text(std::size_t size) {
    std::string text;
    for (int row = 0; text.size() < size; ++row) {
        for (int column = 0; column < 78; ++column) text += static_cast<char>('a' + (row + column) % 26);
        text += "\n\r";
    }
    return text;
}

// CPU time of a running process so far, in ms.
double cpu_ms(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double nanoseconds = 0;
    if (!(in >> nanoseconds)) throw std::runtime_error("cannot read /proc/<pid>/schedstat");
    return nanoseconds / 1e6;
}

double children_cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double door_ms_per_mb(const std::string& menu, int redraws) {
    VotingBoard board;
    board.write_file("USER.MNU", menu);
    RemoteCaller caller;
    caller.drop.full_name = "Bench Caller";
    caller.console = false;
    RemoteRun run(board, caller);
    PtySession& door = run.door();
    await_prompt(door, kMenuPrompt);
    const std::string& received = run.caller_end().raw_output();
    const double before = cpu_ms(door.pid());
    for (int i = 0; i < redraws; ++i) redraw_menu(door, received, menu.size());
    const double spent = cpu_ms(door.pid()) - before;
    door.send_signal(SIGTERM);
    door.wait_exit(kExitTimeout);
    return spent / megabytes(menu.size() * static_cast<std::size_t>(redraws));
}

double cat_ms_per_mb(const std::string& menu, int redraws) {
    VotingBoard board;
    board.write_file("USER.MNU", menu);
    PtyOptions options;
    options.binary = "/bin/cat";
    options.arguments.assign(static_cast<std::size_t>(redraws), "USER.MNU");
    options.working_directory = board.path();
    options.encoding = ScreenEncoding::cp437;
    const double before = children_cpu_ms();
    {
        PtySession cat(options);
        cat.wait_exit(std::chrono::milliseconds(120'000));
    }
    return (children_cpu_ms() - before) / megabytes(menu.size() * static_cast<std::size_t>(redraws));
}

void compare(const char* what, const std::string& menu, int redraws) {
    const double cat = cat_ms_per_mb(menu, redraws);
    const double door = door_ms_per_mb(menu, redraws);
    std::printf("%s, %zu bytes x %d: door %.2f ms CPU/MB; cat through the same pty %.2f ms/MB; ratio %.2f\n", what,
                menu.size(), redraws, door, cat, door / cat);
}

}  // namespace
}  // namespace plebix

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int redraws = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    try {
        plebix::compare("ANSI art", plebix::dense_art(plebix::kMenuBytes), redraws);
        plebix::compare("plain text", plebix::plain_text(plebix::kMenuBytes), redraws);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "output_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
