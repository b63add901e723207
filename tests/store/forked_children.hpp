#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plebix::testing {

// Where a forked child writes its report: whole lines, one write each.
class ReportPipe {
public:
    explicit ReportPipe(int fd) : fd_(fd) {}
    void line(std::string_view text) const;

private:
    int fd_;
};

// Holds forked children at their start until the parent opens it, so that they all set
// out at the same moment rather than one fork after another.
class StartGate {
public:
    StartGate();
    StartGate(const StartGate&) = delete;
    StartGate& operator=(const StartGate&) = delete;
    ~StartGate();

    // In a child: blocks until the parent opens the gate (or has gone).
    void wait() const;
    // In the parent, once every child is started.
    void open();

private:
    int read_fd_ = -1;
    int write_fd_ = -1;
};

// Real processes, forked from the test, each running one function and reporting through
// a pipe of its own. The parent reads every pipe as the children write, so that no child
// blocks on a full pipe. Whatever is still running when this goes is SIGKILLed and
// reaped, so a failed test leaves no process behind.
class ForkedChildren {
public:
    ForkedChildren() = default;
    ForkedChildren(const ForkedChildren&) = delete;
    ForkedChildren& operator=(const ForkedChildren&) = delete;
    ~ForkedChildren();

    // Forks a child that runs body and ends with _exit of what it returns (an exception
    // is reported as a line and ends it with 99). Never returns in the child. The index of
    // the child, in start order.
    int start(const std::function<int(const ReportPipe&)>& body);

    // Collects reports and reaps children for this long.
    void collect_for(std::chrono::microseconds time);
    // Collects until the child's report holds this many whole lines, for at most limit;
    // false when it did not come to that.
    bool collect_until(int index, std::size_t lines, std::chrono::milliseconds limit);
    // Collects until every child has ended and closed its pipe; false when the limit
    // passed first, in which case every child left has been SIGKILLed and reaped.
    bool wait_all(std::chrono::milliseconds limit);

    void kill(int index, int signal);

    int count() const { return static_cast<int>(children_.size()); }
    const std::string& report(int index) const { return children_[index].report; }
    // The report's lines, the last one left out unless a newline ended it.
    std::vector<std::string> report_lines(int index) const;
    // A summary of how the child ended, for failure messages: "exit 0", "signal 9".
    std::string ending(int index) const;
    bool exited_with(int index, int code) const;
    bool ended(int index) const { return children_[index].reaped; }
    bool killed_by(int index, int signal) const;

private:
    struct Child {
        pid_t pid = -1;
        int report_fd = -1;  // the parent's read end, -1 once the child closed it
        bool reaped = false;
        int status = 0;
        std::string report;
    };

    // One round of reading whatever is ready and reaping whatever has ended, waiting at
    // most timeout_ms for something to happen.
    void pump(int timeout_ms);
    void reap_ended();
    bool all_done() const;
    void kill_and_reap_all();

    std::vector<Child> children_;
};

}  // namespace plebix::testing
