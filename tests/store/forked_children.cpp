/*
 * Forks real child processes for a test, gathers the text each writes into its own pipe, and
 * records how each one ended. start() makes the pipe and forks; after that the parent reads
 * nothing until a collecting call runs pump(), one round of poll, read and waitpid. A child is
 * done when it has been reaped and its pipe has reached end of file, two events that may come in
 * either order. The queries look only at what earlier rounds stored. StartGate is a separate pipe
 * that carries no bytes: its end of file is the signal.
 */
#include "store/forked_children.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <stdexcept>

namespace plebix::testing {

// Text and newline share one buffer so that a line normally leaves in a single write. The loop
// serves a partial write: if 6 of 10 bytes went out, done is 6 and the next call sends the other
// 4.
void ReportPipe::line(std::string_view text) const {
    std::string bytes(text);
    bytes += '\n';
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;  // the parent has gone; nobody is left to tell
        done += static_cast<std::size_t>(put);
    }
}

StartGate::StartGate() {
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("cannot make a start gate");
    read_fd_ = ends[0];
    write_fd_ = ends[1];
}

StartGate::~StartGate() {
    ::close(read_fd_);
    if (write_fd_ >= 0) ::close(write_fd_);
}

void StartGate::wait() const {
    // The gate opens when no process holds the write end any more: the child lets go of
    // its own copy, and the parent's goes in open().
    if (write_fd_ >= 0) ::close(write_fd_);
    char byte;
    while (::read(read_fd_, &byte, 1) < 0 && errno == EINTR) {}
}

void StartGate::open() {
    if (write_fd_ >= 0) ::close(write_fd_);
    // With -1 here, a second open() does nothing and the destructor does not close a number that
    // may by then belong to another file.
    write_fd_ = -1;
}

ForkedChildren::~ForkedChildren() { kill_and_reap_all(); }

int ForkedChildren::start(const std::function<int(const ReportPipe&)>& body) {
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("cannot make a report pipe");
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        throw std::runtime_error("cannot fork a child");
    }
    if (pid == 0) {
        ::close(ends[0]);
        const ReportPipe pipe(ends[1]);
        // Stays 99 unless body returns, so both catch branches end the child with it.
        int code = 99;
        try {
            code = body(pipe);
        } catch (const std::exception& error) {
            pipe.line(std::string("exception ") + error.what());
        } catch (...) {
            pipe.line("exception of an unknown kind");
        }
        // _exit: the child must not run the test framework's exit handlers or flush the
        // output buffers it inherited.
        ::_exit(code);
    }
    ::close(ends[1]);
    Child child;
    child.pid = pid;
    // Closing the parent's write end above is what lets read() see end of file once the child's
    // copy is gone.
    child.report_fd = ends[0];
    children_.push_back(std::move(child));
    return count() - 1;
}

void ForkedChildren::pump(int timeout_ms) {
    std::vector<pollfd> waiting;
    // owners[i] is the child behind waiting[i]. The pointers hold because nothing is added to
    // children_ during the round.
    std::vector<Child*> owners;
    for (Child& child : children_) {
        if (child.report_fd < 0) continue;
        waiting.push_back({child.report_fd, POLLIN, 0});
        owners.push_back(&child);
    }
    if (waiting.empty()) {
        // Every pipe has closed; a child that just closed its own is a moment from ending.
        ::usleep(static_cast<useconds_t>(std::min(timeout_ms, 1)) * 1000);
    } else if (::poll(waiting.data(), waiting.size(), timeout_ms) > 0) {
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            // Any event counts, not just POLLIN: a pipe whose writer has gone may report POLLHUP
            // alone, and the read below turns that into end of file.
            if (waiting[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(waiting[i].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got > 0) {
                owners[i]->report.append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(owners[i]->report_fd);
                owners[i]->report_fd = -1;
            }
        }
    }
    reap_ended();
}

void ForkedChildren::reap_ended() {
    for (Child& child : children_) {
        if (child.reaped) continue;
        int status = 0;
        // Asking for each pid by name leaves other children of the test process alone; WNOHANG
        // returns 0 for one still running.
        if (::waitpid(child.pid, &status, WNOHANG) == child.pid) {
            child.reaped = true;
            child.status = status;
        }
    }
}

bool ForkedChildren::all_done() const {
    for (const Child& child : children_) {
        // A reaped child may have left its last lines in the pipe, so the pipe must be at its end
        // too. With no children the answer is true.
        if (!child.reaped || child.report_fd >= 0) return false;
    }
    return true;
}

void ForkedChildren::collect_for(std::chrono::microseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (!all_done()) {
        const auto left = end - std::chrono::steady_clock::now();
        if (left.count() <= 0) return;
        // Under a millisecond left: poll without waiting, so that a kill can come that soon.
        pump(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()));
    }
}

bool ForkedChildren::collect_until(int index, std::size_t lines, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (report_lines(index).size() < lines) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // Once all are done every pipe is at end of file, so no further line can arrive and
        // waiting out the limit would be pointless.
        if (left.count() <= 0 || all_done()) return false;
        pump(static_cast<int>(std::min<long>(left.count(), 1)));
    }
    return true;
}

bool ForkedChildren::wait_all(std::chrono::milliseconds limit) {
    collect_for(limit);
    if (all_done()) return true;
    kill_and_reap_all();
    return false;
}

void ForkedChildren::kill(int index, int signal) {
    const Child& child = children_[index];
    // Until it is reaped, an ended child keeps its pid, so the signal cannot reach an unrelated
    // process that was given the same number.
    if (!child.reaped) ::kill(child.pid, signal);
}

// SIGKILL cannot be caught, which is why a blocking waitpid will do. Text still in a pipe is
// dropped; the report keeps what pump() had read.
void ForkedChildren::kill_and_reap_all() {
    for (Child& child : children_) {
        if (!child.reaped) {
            ::kill(child.pid, SIGKILL);
            int status = 0;
            while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {}
            child.reaped = true;
            child.status = status;
        }
        if (child.report_fd >= 0) {
            ::close(child.report_fd);
            child.report_fd = -1;
        }
    }
}

std::vector<std::string> ForkedChildren::report_lines(int index) const {
    std::vector<std::string> lines;
    const std::string& text = children_[index].report;
    std::size_t start = 0;
    // For "ab\ncd" the first find gives 2, "ab" is taken and start becomes 3; the next finds
    // nothing, so "cd" is left out.
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string ForkedChildren::ending(int index) const {
    const Child& child = children_[index];
    if (!child.reaped) return "still running";
    if (WIFEXITED(child.status)) return "exit " + std::to_string(WEXITSTATUS(child.status));
    if (WIFSIGNALED(child.status)) return "signal " + std::to_string(WTERMSIG(child.status));
    return "status " + std::to_string(child.status);
}

bool ForkedChildren::exited_with(int index, int code) const {
    const Child& child = children_[index];
    return child.reaped && WIFEXITED(child.status) && WEXITSTATUS(child.status) == code;
}

bool ForkedChildren::killed_by(int index, int signal) const {
    const Child& child = children_[index];
    return child.reaped && WIFSIGNALED(child.status) && WTERMSIG(child.status) == signal;
}

}  // namespace plebix::testing
