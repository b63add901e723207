#include "e2e/pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace plebix {

namespace {

using Clock = std::chrono::steady_clock;

// Output that trickles in after the program ended: the pty hands the last bytes to the
// reading side a moment after the write.
constexpr std::chrono::milliseconds kQuietAfterExit{50};

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error("pty session: " + what + ": " + std::strerror(errno));
}

int milliseconds_until(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

void set_close_on_exec(int fd) {
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) fail("fcntl");
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void become_program(int slave, int master, const std::filesystem::path& directory,
                                 char* const argv[], char* const envp[]) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    close(master);
    if (slave > STDERR_FILENO) close(slave);
    if (chdir(directory.c_str()) == 0) execve(argv[0], argv, envp);
    static constexpr char kMessage[] = "pty session: cannot start the program\r\n";
    (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    _exit(127);
}

std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

TerminalModes TerminalModes::of(const termios& settings) {
    TerminalModes modes;
    modes.input_flags = settings.c_iflag;
    modes.output_flags = settings.c_oflag;
    modes.control_flags = settings.c_cflag;
    modes.local_flags = settings.c_lflag;
    modes.control_chars.assign(std::begin(settings.c_cc), std::end(settings.c_cc));
    modes.input_speed = cfgetispeed(&settings);
    modes.output_speed = cfgetospeed(&settings);
    return modes;
}

std::ostream& operator<<(std::ostream& out, const TerminalModes& modes) {
    out << std::oct << "{iflag 0" << modes.input_flags << ", oflag 0" << modes.output_flags << ", cflag 0"
        << modes.control_flags << ", lflag 0" << modes.local_flags << std::dec << ", cc";
    for (cc_t c : modes.control_chars) out << ' ' << static_cast<int>(c);
    return out << ", speed " << modes.input_speed << '/' << modes.output_speed << '}';
}

PtySession::PtySession(PtyOptions options) : screen_(options.columns, options.rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(options.columns);
    size.ws_row = static_cast<unsigned short>(options.rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) fail("openpty");
    set_close_on_exec(master_);
    set_close_on_exec(slave_);
    if (fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) fail("fcntl");

    termios settings{};
    if (tcgetattr(slave_, &settings) != 0) fail("tcgetattr");
    modes_at_start_ = TerminalModes::of(settings);

    std::vector<std::string> arguments{options.binary};
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv = c_strings(arguments);
    std::vector<char*> envp = c_strings(options.environment);

    child_ = fork();
    if (child_ < 0) fail("fork");
    if (child_ == 0) become_program(slave_, master_, options.working_directory, argv.data(), envp.data());
    // Through syscall(): this C library's header declares pidfd_open without C linkage.
    child_handle_ = static_cast<int>(syscall(SYS_pidfd_open, child_, 0));
    if (child_handle_ < 0) {
        kill_child();
        fail("pidfd_open");
    }
}

PtySession::~PtySession() {
    if (!exited_) kill_child();
    if (child_handle_ >= 0) close(child_handle_);
    close(master_);
    close(slave_);
}

void PtySession::send(std::string_view keys) {
    while (!keys.empty()) {
        const ssize_t written = write(master_, keys.data(), keys.size());
        if (written < 0 && errno != EINTR && errno != EAGAIN) fail("write to the terminal");
        if (written > 0) keys.remove_prefix(static_cast<std::size_t>(written));
        if (written < 0 && errno == EAGAIN) pump(Clock::now() + std::chrono::milliseconds(10));
    }
}

void PtySession::send_signal(int signal_number) {
    if (!exited_ && kill(child_, signal_number) != 0) fail("kill");
}

bool PtySession::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) {
    return wait_until([text](const ScreenReader& screen) { return screen.find_row(text) != 0; }, timeout);
}

bool PtySession::wait_until(const ScreenCondition& condition, std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!condition(screen_)) {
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
            throw std::runtime_error("pty session: the program did not end within " +
                                     std::to_string(timeout.count()) + " ms; killed it.\n" + describe());
        }
        pump(deadline);
    }
    return exit_code_;
}

TerminalModes PtySession::modes_now() const {
    termios settings{};
    if (tcgetattr(slave_, &settings) != 0) fail("tcgetattr");
    return TerminalModes::of(settings);
}

std::string PtySession::describe() const {
    std::ostringstream out;
    out << (exited_ ? "the program ended with exit code " + std::to_string(exit_code_) : "the program runs")
        << "; " << raw_.size() << " bytes of output; the screen:\n"
        << screen_.dump();
    return out.str();
}

void PtySession::pump(Clock::time_point deadline) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {child_handle_, POLLIN, 0}};
    const nfds_t count = exited_ ? 1 : 2;
    const int ready = poll(fds, count, milliseconds_until(deadline));
    if (ready < 0 && errno != EINTR) fail("poll");
    if (ready <= 0) return;
    if (fds[0].revents & POLLIN) read_available();
    if (count == 2 && (fds[1].revents & POLLIN)) {
        reap();
        read_until_quiet();
    }
}

void PtySession::read_available() {
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got > 0) {
            const std::string_view bytes(buffer, static_cast<std::size_t>(got));
            raw_ += bytes;
            screen_.feed(bytes);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return;  // EAGAIN: all read for now
        }
    }
}

void PtySession::read_until_quiet() {
    pollfd fd{master_, POLLIN, 0};
    const int quiet_ms = static_cast<int>(kQuietAfterExit.count());
    while (poll(&fd, 1, quiet_ms) > 0 && (fd.revents & POLLIN)) read_available();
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
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void PtySession::kill_child() noexcept {
    kill(child_, SIGKILL);
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    ended_at_ = Clock::now();
    exited_ = true;
    exit_code_ = 128 + SIGKILL;
}

}  // namespace plebix
