/*
 * Starts a program in a forked child on a pseudo-terminal and drives it without a background
 * reader: output is taken in only while a call here pumps. The waits and a stalled send go through
 * pump, which polls the far ends and the child's pidfd together. When the pidfd fires, pump reaps
 * the child and drains its last output; exited_ then stays true and ends the waits. exited_ also
 * guards the pid, which belongs to the child only until it is reaped.
 */
#include "e2e/pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace plebix {

namespace {

using Clock = std::chrono::steady_clock;

// Output that trickles in after the program ended: the pty hands the last bytes to the
// reading side a moment after the write.
constexpr std::chrono::milliseconds kQuietAfterExit{50};
// How long a send waits for output to drain before it tries its write again.
constexpr std::chrono::milliseconds kSendRetry{10};

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("pty session: " + what + ": " + std::strerror(errno));
}

// Rounds up, so that 0.3 ms left becomes 1 and not a poll of 0 that would spin. A deadline already
// past gives 0, since a negative timeout would make poll wait forever. 90 s gives 60000; the
// waiting loops simply pump again.
int milliseconds_until(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// Only async-signal-safe calls between fork and exec. Every descriptor the test holds is
// close-on-exec, so the program gets its standard three and those it is to inherit.
[[noreturn]] void become_program(int terminal, int standard_io, const std::vector<int>& inherited,
                                 const std::filesystem::path& directory, char* const argv[], char* const envp[]) {
    // A blocked signal stays blocked across exec, so the mask is cleared lest the program inherit
    // the test's.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Only a session leader without a terminal can take a controlling one, so setsid comes before
    // TIOCSCTTY.
    setsid();
    ioctl(terminal, TIOCSCTTY, 0);
    const int line = standard_io >= 0 ? standard_io : terminal;
    dup2(line, STDIN_FILENO);
    dup2(line, STDOUT_FILENO);
    dup2(terminal, STDERR_FILENO);
    // Clears close-on-exec, which would shut these at the exec. The dup2 copies above do not carry
    // that flag.
    for (const int fd : inherited) fcntl(fd, F_SETFD, 0);
    // execve does no PATH search, and a relative argv[0] is resolved after the chdir.
    if (chdir(directory.c_str()) == 0) execve(argv[0], argv, envp);
    static constexpr char kMessage[] = "pty session: cannot start the program\r\n";
    (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    // _exit skips the exit handlers and stdio buffers copied from the test process by fork.
    _exit(127);
}

std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

PtySession::PtySession(PtyOptions options)
    : terminal_(options.encoding, options.columns, options.rows),
      user_(options.user_end != nullptr ? *options.user_end : terminal_) {
    // pump relies on this order to match its poll entries to the ends, and describe() takes index
    // 0 for the program's own terminal.
    ends_.push_back(&terminal_);
    ends_.insert(ends_.end(), options.other_ends.begin(), options.other_ends.end());

    std::vector<std::string> arguments{options.binary};
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv = c_strings(arguments);
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) options.environment.push_back(std::string(name) + "=" + value);
    }
    // Taken after the last push_back, which could move the strings and leave these pointers
    // dangling. Both arrays are ready before the fork, so the child need not allocate.
    std::vector<char*> envp = c_strings(options.environment);

    child_ = fork();
    if (child_ < 0) fail("fork");
    if (child_ == 0) {
        become_program(terminal_.terminal_fd(), options.standard_io, options.inherited, options.working_directory,
                       argv.data(), envp.data());
    }
    // Through syscall(): this C library's header declares pidfd_open without C linkage.
    child_handle_ = static_cast<int>(syscall(SYS_pidfd_open, child_, 0));
    if (child_handle_ < 0) {
        // The destructor does not run when a constructor throws, so the child has to be ended
        // here.
        kill_child();
        fail("pidfd_open");
    }
}

PtySession::~PtySession() {
    if (!exited_) kill_child();
    if (child_handle_ >= 0) close(child_handle_);
}

void PtySession::send(FarEnd& end, std::string_view keys) {
    while (!keys.empty()) {
        const std::size_t written = end.write_some(keys);
        keys.remove_prefix(written);
        // Nothing was accepted: the program may itself be stuck writing, so its output is read
        // before the next try.
        if (written == 0) pump(Clock::now() + kSendRetry);
    }
}

void PtySession::send_signal(int signal_number) {
    if (!exited_ && kill(child_, signal_number) != 0) fail("kill");
}

void PtySession::send_and_await_read(FarEnd& end, std::string_view keys, std::chrono::milliseconds timeout) {
    // Counted before typing; a quick program could otherwise read the keys before the count and
    // the wait would miss them.
    const std::uint64_t before = bytes_read();
    send(end, keys);
    const Clock::time_point deadline = Clock::now() + timeout;
    // The program reads and goes back to sleep without a byte of output, so the output
    // alone cannot wake this wait: it looks again every few milliseconds.
    constexpr std::chrono::milliseconds kLookAgain{5};
    // Both halves are needed. With 1000 bytes read before and two keys typed, the count must reach
    // 1002; but a program that has read them may still be working, and one that sleeps may not
    // have woken for them yet.
    while (bytes_read() < before + keys.size() || !sleeping()) {
        if (exited_ || Clock::now() >= deadline) {
            throw std::runtime_error("pty session: the program did not read what was typed within " +
                                     std::to_string(timeout.count()) + " ms\n" + describe());
        }
        pump(std::min(deadline, Clock::now() + kLookAgain));
    }
}

std::uint64_t PtySession::bytes_read() const {
    std::ifstream io("/proc/" + std::to_string(child_) + "/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value) {
        if (name == "rchar:") return value;
    }
    return 0;
}

bool PtySession::sleeping() const {
    std::ifstream stat_file("/proc/" + std::to_string(child_) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
    // The state follows the command name, which is in parentheses and may hold any byte.
    const std::size_t close = stat.rfind(')');
    // In "1234 (plebix) S 1" the last ')' is at 12 and the state at 14. The last one is sought
    // because the name may itself hold a ')'.
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
}

bool PtySession::wait_for_text(const FarEnd& end, std::string_view text, std::chrono::milliseconds timeout) {
    const auto shown = [text](const ScreenReader& screen) { return screen.find_row(text) != 0; };
    return wait_until(end, shown, timeout);
}

bool PtySession::wait_until(const FarEnd& end, const ScreenCondition& condition, std::chrono::milliseconds timeout) {
    return wait_for([&] { return condition(end.screen()); }, timeout);
}

bool PtySession::wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    // The condition is tried before exited_, so text that came with the program's last output
    // still counts.
    while (!condition()) {
        // Once the program has ended and its output is in, nothing more can change.
        if (exited_ || Clock::now() >= deadline) return false;
        pump(deadline);
    }
    return true;
}

int PtySession::wait_exit(std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!exited_) {
        if (Clock::now() >= deadline) {
            kill_child();
            throw std::runtime_error("pty session: the program did not end within " + std::to_string(timeout.count()) +
                                     " ms; killed it.\n" + describe());
        }
        pump(deadline);
    }
    return exit_code_;
}

std::string PtySession::describe() const {
    std::ostringstream out;
    out << (exited_ ? "the program ended with exit code " + std::to_string(exit_code_) : "the program runs");
    for (std::size_t i = 0; i < ends_.size(); ++i) {
        const FarEnd& end = *ends_[i];
        out << "\n"
            << (i == 0 ? "its own terminal" : "connection " + std::to_string(i))
            << (&end == &user_ ? " (the user's)" : "") << (end.hung_up() ? ", hung up" : "") << ": "
            << end.raw_output().size() << " bytes of output; the screen:\n"
            << end.screen().dump();
    }
    return out.str();
}

void PtySession::pump(Clock::time_point deadline) {
    std::vector<pollfd> fds;
    for (const FarEnd* end : ends_) fds.push_back({end->poll_fd(), POLLIN, 0});
    // The pidfd goes last, which is why fds.back() below stands for the child, and is left out
    // once the child is reaped.
    if (!exited_) fds.push_back({child_handle_, POLLIN, 0});
    const int ready = poll(fds.data(), fds.size(), milliseconds_until(deadline));
    if (ready < 0 && errno != EINTR) fail("poll");
    // A timeout or an interrupting signal just returns; callers check their own deadline and pump
    // again.
    if (ready <= 0) return;
    for (std::size_t i = 0; i < ends_.size(); ++i) {
        if (fds[i].revents != 0) ends_[i]->read_available();
    }
    if (!exited_ && fds.back().revents != 0) {
        reap();
        read_until_quiet();
    }
}

void PtySession::read_until_quiet() {
    std::vector<pollfd> fds;
    for (const FarEnd* end : ends_) fds.push_back({end->poll_fd(), POLLIN, 0});
    const int quiet_ms = static_cast<int>(kQuietAfterExit.count());
    while (poll(fds.data(), fds.size(), quiet_ms) > 0) {
        for (std::size_t i = 0; i < ends_.size(); ++i) {
            if (fds[i].revents == 0) continue;
            ends_[i]->read_available();
            // Asked again in case reading changed the descriptor to poll; poll passes over a
            // negative one.
            fds[i].fd = ends_[i]->poll_fd();
        }
    }
}

void PtySession::reap() {
    int status = 0;
    pid_t result;
    do {
        result = waitpid(child_, &status, 0);
    } while (result < 0 && errno == EINTR);
    if (result != child_) fail("waitpid");
    ended_at_ = Clock::now();
    exited_ = true;
    // An exit with 1 gives 1; an end by SIGTERM (15) gives 128 + 15 = 143.
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Call it only while the child is unreaped. It waits for the killed child, so no zombie stays
// behind, and records 128 + 9 = 137.
void PtySession::kill_child() noexcept {
    kill(child_, SIGKILL);
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {}
    ended_at_ = Clock::now();
    exited_ = true;
    exit_code_ = 128 + SIGKILL;
}

}  // namespace plebix
