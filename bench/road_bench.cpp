// The door's roads to the caller, each beside its reference in the same run. The real
// door runs headless for a remote caller whose line this program drains as fast as it
// can (a thread reads every byte as it comes), and Enter at the menu sends the 100 KB
// USER.MNU (dense ANSI art) again:
//
//   plain pty     the caller on a pty (the door's standard input and output), headless and
//                 with a sysop's console pty (drained too), against cat of the same file
//                 into a pty drained the same way
//   UTF-8 caller  the same with --charset=utf-8, against iconv -f CP437 -t UTF-8
//   telnet        --line=tcp:127.0.0.1:PORT --telnet=1 on a TCP connection this program
//                 accepted, against cat writing into a TCP socket drained the same way and
//                 against the door's own CPU on the pty; and the wall time of a redraw,
//                 from Enter to the last byte of the prompt, against one cat process (fork
//                 to last byte) delivering the same file into a TCP socket
//   big file      peak resident memory of the door sending a USER.MNU of the given size
//                 (512 MB): VmHWM of /proc/<pid>/status once the prompt after it came,
//                 against cat of the file (ru_maxrss of the reaped child)
//
// CPU: the door's from /proc/<pid>/schedstat over the redraws, the reference's from the
// rusage of the reaped child; ms per MB of the screen file. The doors stay at their menus
// while rounds of a reference and then the door run in turn, so load from other work
// meets both alike; each row gives the medians of the door's figures, the reference's
// and the ratios of a round. Usage: road_bench [redraws a round, 20] [rounds, 9] [big
// file MB, 512; 0 leaves it out].

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/dense_art.hpp"
#include "e2e/voting_board.hpp"

namespace plebix {
namespace {

using BenchClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t kMenuBytes = 100 * 1024;
constexpr std::string_view kPrompt = "Menu Command :";
constexpr auto kPatience = 120s;

double megabytes(std::size_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

double ms(BenchClock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// One end of a connection, read by a thread as fast as bytes come: it counts them and the
// menu prompts among them, with the time the last byte of the latest prompt came.
class Drain {
public:
    explicit Drain(int fd) : fd_(fd), reader_([this] { read_all(); }) {}
    ~Drain() {
        stopping_ = true;
        reader_.join();
        ::close(fd_);
    }
    Drain(const Drain&) = delete;
    Drain& operator=(const Drain&) = delete;

    void write(std::string_view bytes) const {
        if (::write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            throw std::runtime_error("the key did not go out");
        }
    }
    std::size_t bytes() const { return bytes_.load(); }
    // Waits for the nth prompt; the time its last byte came.
    BenchClock::time_point await_prompt(int nth) {
        std::unique_lock lock(mutex_);
        if (!seen_.wait_for(lock, kPatience, [&] { return prompts_ >= nth; })) {
            throw std::runtime_error("prompt " + std::to_string(nth) + " did not come (" +
                                     std::to_string(bytes_.load()) + " bytes came)");
        }
        return prompt_time_;
    }
    void await_bytes(std::size_t count) {
        std::unique_lock lock(mutex_);
        if (!seen_.wait_for(lock, kPatience, [&] { return bytes_.load() >= count || ended_; }) || bytes_ < count) {
            throw std::runtime_error("the bytes did not come");
        }
    }

private:
    void read_all() {
        std::vector<char> block(1 << 16);
        std::size_t matched = 0;
        while (!stopping_) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 50) == 0) continue;
            const ssize_t got = ::read(fd_, block.data(), block.size());
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            int prompts = 0;
            for (ssize_t i = 0; i < got; ++i) {
                // The prompt's first letter appears nowhere else in it.
                matched = block[static_cast<std::size_t>(i)] == kPrompt[matched] ? matched + 1
                          : block[static_cast<std::size_t>(i)] == kPrompt[0]     ? 1
                                                                                 : 0;
                if (matched == kPrompt.size()) {
                    ++prompts;
                    matched = 0;
                }
            }
            const auto now = BenchClock::now();
            std::lock_guard lock(mutex_);
            bytes_ += static_cast<std::size_t>(got);
            if (prompts > 0) {
                prompts_ += prompts;
                prompt_time_ = now;
            }
            seen_.notify_all();
        }
        std::lock_guard lock(mutex_);
        ended_ = true;
        seen_.notify_all();
    }

    int fd_;
    std::mutex mutex_;
    std::condition_variable seen_;
    std::atomic<std::size_t> bytes_{0};
    int prompts_ = 0;
    BenchClock::time_point prompt_time_;
    bool ended_ = false;
    std::atomic<bool> stopping_{false};
    std::thread reader_;
};

// A raw pty; the program gets the slave, a Drain a copy of the master.
struct Pty {
    Pty() {
        const winsize size{25, 80, 0, 0};
        if (openpty(&master, &slave, name, nullptr, &size) != 0) throw std::runtime_error("no pty");
        termios modes{};
        tcgetattr(slave, &modes);
        cfmakeraw(&modes);
        tcsetattr(slave, TCSANOW, &modes);
    }
    ~Pty() {
        ::close(slave);
        ::close(master);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int master = -1;
    int slave = -1;
    char name[256] = {};
};

// A TCP connection over loopback: the far end for a program, the near one for a Drain.
struct TcpPair {
    TcpPair() {
        const Listener listener;
        near = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = listener.address();
        if (::connect(near, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("no loopback connection");
        }
        far = listener.accept_one();
    }
    ~TcpPair() {
        if (far >= 0) ::close(far);
    }
    TcpPair(const TcpPair&) = delete;
    TcpPair& operator=(const TcpPair&) = delete;

    struct Listener {
        Listener() {
            fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in any{};
            any.sin_family = AF_INET;
            any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 || ::listen(fd, 4) != 0) {
                throw std::runtime_error("no loopback listener");
            }
        }
        ~Listener() { ::close(fd); }
        sockaddr_in address() const {
            sockaddr_in bound{};
            socklen_t size = sizeof bound;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
            return bound;
        }
        int accept_one() const { return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
        int fd = -1;
    };

    int near = -1;
    int far = -1;
};

struct Launch {
    std::vector<std::string> arguments;  // the program first
    std::vector<std::string> environment;
    std::filesystem::path directory = ".";
    int line_fd = -1;          // standard input and output
    bool line_is_tty = false;  // and the controlling terminal
};

pid_t launch(const Launch& what) {
    std::vector<char*> argv;
    for (const std::string& argument : what.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& setting : what.environment) envp.push_back(const_cast<char*>(setting.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("no fork");
    if (pid == 0) {
        ::setsid();
        if (what.line_is_tty) ::ioctl(what.line_fd, TIOCSCTTY, 0);
        // Standard error stays this program's, so a door that stops says why.
        ::dup2(what.line_fd, STDIN_FILENO);
        ::dup2(what.line_fd, STDOUT_FILENO);
        // Nothing else of this program's: a pty master left open in the door would keep
        // its line from ever hanging up.
        ::close_range(3, ~0U, 0);
        if (::chdir(what.directory.c_str()) != 0) ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// Reaps the child; its rusage.
rusage reap(pid_t pid) {
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return usage;
}

double cpu_ms(const rusage& usage) {
    const auto part = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return part(usage.ru_utime) + part(usage.ru_stime);
}

double door_cpu_ms(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double nanoseconds = 0;
    if (!(in >> nanoseconds)) throw std::runtime_error("cannot read /proc/<pid>/schedstat");
    return nanoseconds / 1e6;
}

long vm_hwm_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    }
    throw std::runtime_error("no VmHWM");
}

// A board with the screen file as USER.MNU and a remote caller's DOOR.SYS on node 3.
class Board {
public:
    explicit Board(const std::string& menu) : Board(menu, menu.size()) {}
    // The menu repeated to at least bytes.
    Board(const std::string& menu, std::size_t bytes) {
        {
            std::ofstream file(board_.path() / "USER.MNU", std::ios::binary);
            for (std::size_t written = 0; written < bytes; written += menu.size()) file << menu;
        }
        directory_ = board_.write_drop_file(
            3, "DOOR.SYS", door_sys_text({.node = 3, .full_name = "Bench Caller", .minutes = 600, .port = 1}));
    }
    std::filesystem::path path() const { return board_.path(); }
    std::filesystem::path menu() const { return board_.path() / "USER.MNU"; }
    std::size_t menu_bytes() const { return std::filesystem::file_size(menu()); }

    Launch door(std::vector<std::string> options, int line_fd, bool line_is_tty) const {
        Launch what;
        what.arguments = {PLEBIX_BINARY};
        what.arguments.insert(what.arguments.end(), options.begin(), options.end());
        what.arguments.insert(what.arguments.end(), {"3", "1", directory_, "/P"});
        what.environment = {"TERM=xterm-256color", "LANG=C.UTF-8"};
        what.directory = board_.path();
        what.line_fd = line_fd;
        what.line_is_tty = line_is_tty;
        return what;
    }

private:
    VotingBoard board_;
    std::string directory_;
};

struct DoorFigures {
    double cpu_ms_per_mb = 0;
    double median_redraw_ms = 0;
};

enum class Road { pty, watched_pty, utf8_pty, telnet };

// The door at its menu for a remote caller on the road, every end of it drained at once;
// it is ended by SIGTERM.
class DoorAtMenu {
public:
    DoorAtMenu(const Board& board, Road road) : menu_bytes_(board.menu_bytes()) {
        if (road == Road::telnet) {
            const TcpPair::Listener listener;
            const std::string port = std::to_string(ntohs(listener.address().sin_port));
            standard_output_.emplace(::dup(line_.master));
            door_ = launch(board.door({"--line=tcp:127.0.0.1:" + port, "--telnet=1"}, line_.slave, true));
            caller_.emplace(listener.accept_one());
            // What a telnet client agrees to: the door echoes, no go-ahead, binary both ways.
            caller_->write(std::string_view("\xff\xfd\x01\xff\xfd\x03\xff\xfb\x03\xff\xfd\x00\xff\xfb\x00", 15));
        } else {
            caller_.emplace(::dup(line_.master));
            Launch what = board.door(
                road == Road::utf8_pty ? std::vector<std::string>{"--charset=utf-8"} : std::vector<std::string>{},
                line_.slave, true);
            if (road == Road::watched_pty) {
                console_.emplace(::dup(sysop_.master));
                what.environment.push_back(std::string("PLEBIX_CONSOLE=") + sysop_.name);
            }
            door_ = launch(what);
        }
        caller_->await_prompt(++prompts_);
    }
    ~DoorAtMenu() {
        ::kill(door_, SIGTERM);
        reap(door_);
    }
    DoorAtMenu(const DoorAtMenu&) = delete;
    DoorAtMenu& operator=(const DoorAtMenu&) = delete;

    DoorFigures redraw(int count) {
        std::vector<double> walls;
        const double before = door_cpu_ms(door_);
        for (int i = 0; i < count; ++i) {
            const auto enter = BenchClock::now();
            caller_->write("\r");
            walls.push_back(ms(caller_->await_prompt(++prompts_) - enter));
        }
        const double spent = door_cpu_ms(door_) - before;
        return {spent / megabytes(menu_bytes_ * static_cast<std::size_t>(count)), median(walls)};
    }

private:
    std::size_t menu_bytes_;
    Pty line_;
    Pty sysop_;
    std::optional<Drain> console_;
    std::optional<Drain> standard_output_;
    std::optional<Drain> caller_;
    pid_t door_ = -1;
    int prompts_ = 0;
};

Launch cat_of(const Board& board, int line_fd, bool line_is_tty) {
    Launch what;
    what.arguments = {"/bin/cat", board.menu().string()};
    what.line_fd = line_fd;
    what.line_is_tty = line_is_tty;
    return what;
}

// CPU of one process writing the file count times into a connection drained at once.
double reference_cpu_ms_per_mb(std::vector<std::string> arguments, const Board& board, int count, bool tcp) {
    for (int i = 0; i < count; ++i) arguments.push_back(board.menu().string());
    Launch what;
    what.arguments = std::move(arguments);
    what.directory = board.path();
    std::optional<Pty> pty;
    std::optional<TcpPair> pair;
    int near = -1;
    if (tcp) {
        pair.emplace();
        near = pair->near;
        what.line_fd = pair->far;
    } else {
        pty.emplace();
        near = ::dup(pty->master);
        what.line_fd = pty->slave;
        what.line_is_tty = true;
    }
    Drain drain(near);
    const rusage usage = reap(launch(what));
    return cpu_ms(usage) / megabytes(board.menu_bytes() * static_cast<std::size_t>(count));
}

// Wall time of one cat process, from its fork to the last byte in the far socket.
double cat_into_tcp_ms(const Board& board) {
    TcpPair pair;
    Drain drain(pair.near);
    const auto start = BenchClock::now();
    const pid_t child = launch(cat_of(board, pair.far, false));
    drain.await_bytes(board.menu_bytes());
    const double wall = ms(BenchClock::now() - start);
    reap(child);
    return wall;
}

void row(const char* what, double door, const char* unit, const char* reference, double measured, double ratio) {
    std::printf("%-46s %8.2f %-5s  %-32s %8.2f  ratio %.2f\n", what, door, unit, reference, measured, ratio);
}

// Rounds of the reference and the door in turn, on a machine other work may load: the
// medians of each and of the ratios of a round.
struct Comparison {
    std::vector<double> door, reference, ratio;
    void add(double door_figure, double reference_figure) {
        door.push_back(door_figure);
        reference.push_back(reference_figure);
        ratio.push_back(door_figure / reference_figure);
    }
    void print(const char* what, const char* unit, const char* against) const {
        row(what, median(door), unit, against, median(reference), median(ratio));
    }
};

void big_file(std::size_t megabytes_big) {
    const Board board(dense_art(kMenuBytes), megabytes_big << 20);
    Pty line;
    Drain caller(::dup(line.master));
    const auto start = BenchClock::now();
    const pid_t door = launch(board.door({}, line.slave, true));
    caller.await_prompt(1);
    const double seconds = ms(BenchClock::now() - start) / 1e3;
    const long door_kb = vm_hwm_kb(door);
    ::kill(door, SIGTERM);
    reap(door);

    Pty cat_line;
    Drain cat_drain(::dup(cat_line.master));
    const rusage usage = reap(launch(cat_of(board, cat_line.slave, true)));
    char what[96];
    std::snprintf(what, sizeof what, "%zu MB USER.MNU, peak RSS (sent in %.1f s)", megabytes_big, seconds);
    const double door_mb = static_cast<double>(door_kb) / 1024.0;
    const double cat_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    row(what, door_mb, "MB", "cat of the file", cat_mb, door_mb / cat_mb);
}

void run(int count, int rounds, std::size_t big_megabytes) {
    const Board board(dense_art(kMenuBytes));
    Comparison headless, watched, utf8, telnet_cpu, telnet_over_pty, telnet_wall;
    {
        DoorAtMenu pty(board, Road::pty);
        DoorAtMenu watched_pty(board, Road::watched_pty);
        DoorAtMenu utf8_pty(board, Road::utf8_pty);
        DoorAtMenu telnet(board, Road::telnet);
        for (int round = 0; round < rounds; ++round) {
            const double cat_pty = reference_cpu_ms_per_mb({"/bin/cat"}, board, count, false);
            const double on_pty = pty.redraw(count).cpu_ms_per_mb;
            headless.add(on_pty, cat_pty);
            watched.add(watched_pty.redraw(count).cpu_ms_per_mb, cat_pty);
            utf8.add(utf8_pty.redraw(count).cpu_ms_per_mb,
                     reference_cpu_ms_per_mb({"/usr/bin/iconv", "-f", "CP437", "-t", "UTF-8"}, board, count, false));
            const DoorFigures on_telnet = telnet.redraw(count);
            telnet_cpu.add(on_telnet.cpu_ms_per_mb, reference_cpu_ms_per_mb({"/bin/cat"}, board, count, true));
            telnet_over_pty.add(on_telnet.cpu_ms_per_mb, on_pty);
            telnet_wall.add(on_telnet.median_redraw_ms, cat_into_tcp_ms(board));
        }
    }
    headless.print("plain pty, headless, CPU", "ms/MB", "cat into a pty");
    watched.print("plain pty, console watched, CPU", "ms/MB", "cat into a pty");
    utf8.print("UTF-8 caller on a pty, headless, CPU", "ms/MB", "iconv CP437 to UTF-8 into a pty");
    telnet_cpu.print("telnet on TCP, headless, CPU", "ms/MB", "cat into a TCP socket");
    telnet_over_pty.print("telnet on TCP, CPU", "ms/MB", "the same door on a pty");
    telnet_wall.print("telnet on TCP, Enter to the prompt's last byte", "ms", "one cat into a TCP socket");
    if (big_megabytes > 0) big_file(big_megabytes);
}

}  // namespace
}  // namespace plebix

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGPIPE, SIG_IGN);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    const std::size_t big = argc > 3 ? static_cast<std::size_t>(std::max(0, std::atoi(argv[3]))) : 512;
    try {
        std::printf("%d rounds of %d redraws of a %zu KB ANSI menu, each beside its reference; medians\n", rounds,
                    count, plebix::kMenuBytes / 1024);
        plebix::run(count, rounds, big);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "road_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
