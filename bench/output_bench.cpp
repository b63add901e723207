// CPU the door spends sending a 100 KB screen file to a caller on a pty, beside `cat` of
// the same file through the same kind of pty, measured in the same run:
//
//   door  a remote caller (headless) on a pty presses Enter at the menu, which sends
//         USER.MNU again; CPU of the door (/proc/<pid>/schedstat) over the redraws
//   cat   `cat` given the file as many times, on a pty read by the same session code;
//         its CPU from the rusage of the reaped child
//
// for dense ANSI art and for plain text. The pty's reader there is the test session,
// which draws every byte on a screen of its own and so drains the pty slowly; the writer
// then wakes often, and that costs cat as much as the door. So the same comparison runs
// once more in this process, on a pty that a thread drains as fast as it can:
//
//   door  Output::show_ansi_file over a DescriptorLine on the pty (interpreter, console
//         model and line, as a run does)
//   cat   the file read and written to the same pty in 128 KB blocks, as cat does
//
// CPU of the writing thread (CLOCK_THREAD_CPUTIME_ID). Figures in ms of CPU per MB sent;
// ratio door / cat. Usage: output_bench [redraws, default 100].

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "door/descriptor_line.hpp"
#include "e2e/dense_art.hpp"
#include "e2e/remote_run.hpp"
#include "e2e/temp_board.hpp"
#include "menu_redraw.hpp"
#include "term/console.hpp"
#include "term/output.hpp"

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
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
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

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A raw pty whose master a thread reads and throws away until the pty is closed.
class DrainedPty {
public:
    DrainedPty() {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("no pty");
        termios modes{};
        tcgetattr(slave_, &modes);
        cfmakeraw(&modes);
        tcsetattr(slave_, TCSANOW, &modes);
        reader_ = std::thread([this] {
            std::vector<char> sink(1 << 16);
            while (::read(master_, sink.data(), sink.size()) > 0) {}
        });
    }
    ~DrainedPty() {
        ::close(slave_);
        reader_.join();
        ::close(master_);
    }
    DrainedPty(const DrainedPty&) = delete;
    DrainedPty& operator=(const DrainedPty&) = delete;
    int slave() const { return slave_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::thread reader_;
};

// The runtime's part in output, and no more: a line that fell behind is let catch up, as
// the watchdog does.
class CatchingUp final : public DoorHooks {
public:
    explicit CatchingUp(CallerLine& line) : line_(line) {}
    void door_watchdog() override {
        if (line_.backlogged()) line_.flush_within(CallerLine::kFinalStallMs);
    }
    void check_time() override {}
    void release_timeslice() override {}
    void delay_ms(int) override {}
    bool sysop_key(std::uint8_t) override { return false; }
    std::int64_t now_ms() override { return 0; }

private:
    CallerLine& line_;
};

double door_in_process_ms_per_mb(const std::filesystem::path& file, std::size_t size, int redraws) {
    DrainedPty pty;
    Console console;
    DescriptorLine line(pty.slave(), pty.slave(), -1);
    CatchingUp hooks(line);
    Output out(console, hooks);
    out.attach_line(&line);
    const double before = thread_cpu_ms();
    for (int i = 0; i < redraws; ++i) out.show_ansi_file(file.string());
    line.flush_within(CallerLine::kFinalStallMs);
    return (thread_cpu_ms() - before) / megabytes(size * static_cast<std::size_t>(redraws));
}

double cat_in_process_ms_per_mb(const std::filesystem::path& file, std::size_t size, int redraws) {
    DrainedPty pty;
    std::vector<char> block(128 * 1024);
    const double before = thread_cpu_ms();
    for (int i = 0; i < redraws; ++i) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;) {
            for (ssize_t done = 0; done < got;) {
                const ssize_t put = ::write(pty.slave(), block.data() + done, static_cast<std::size_t>(got - done));
                if (put <= 0) throw std::runtime_error("the pty took nothing");
                done += put;
            }
        }
        ::close(fd);
    }
    return (thread_cpu_ms() - before) / megabytes(size * static_cast<std::size_t>(redraws));
}

void compare(const char* what, const std::string& menu, int redraws) {
    const double cat = cat_ms_per_mb(menu, redraws);
    const double door = door_ms_per_mb(menu, redraws);
    std::printf("%s, %zu bytes x %d: door %.2f ms CPU/MB; cat through the same pty %.2f ms/MB; ratio %.2f\n", what,
                menu.size(), redraws, door, cat, door / cat);
    const TempBoard scratch;
    scratch.write_file("SCREEN.ANS", menu);
    const std::filesystem::path file = scratch.path() / "SCREEN.ANS";
    const int rounds = redraws * 5;
    const double fast_cat = cat_in_process_ms_per_mb(file, menu.size(), rounds);
    const double fast_door = door_in_process_ms_per_mb(file, menu.size(), rounds);
    std::printf(
        "%s, %zu bytes x %d to a pty drained at once: door's output %.2f ms CPU/MB; "
        "write of the file in 128 KB blocks %.2f ms/MB; ratio %.2f\n",
        what, menu.size(), rounds, fast_door, fast_cat, fast_door / fast_cat);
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
