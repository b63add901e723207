// 64 nodes voting on one board at once, each vote timed from the moment the node sets
// out to the moment it is stored (the wait for the locks plus the node's own hold), beside
// the same votes made under a plain blocking flock of a lock file of their own around
// each, measured in the same run on the same board:
//
//   burst     all 64 set out at the same instant, ten times over
//   no pause  all 64 vote again and again for some seconds; the fewest votes one node got
//             in shows whether any starved
//
// Figures: median, 99th percentile and longest time in ms; ratio door / reference.
// Usage: lock_bench [seconds of the no-pause run, default 5].

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

#include "bench_board.hpp"
#include "store/vote_store.hpp"

namespace plebix::bench {
namespace {

constexpr int kNodes = 64;
constexpr int kBursts = 10;
constexpr int kCallers = 1000;

enum class Locking { door, reference };

// One node's votes. With the reference, a blocking flock of REFERENCE.LCK is held
// around each, so the door's own locks never have to wait.
class Node {
public:
    Node(const FullBoard& board, int index, Locking locking)
        : store_(board.path(), hooks_), voter_(caller(index)), index_(index) {
        if (locking == Locking::reference) {
            reference_lock_ = ::open((board.path() / "REFERENCE.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        }
        choice_ = store_.find_or_add_caller(voter_.first_name, voter_.last_name).caller.vote[index % kMaxTopics];
    }
    // ms from setting out to the vote stored; negative when it was not stored. Each
    // vote is a changed one (a choice other than the last), so each writes and syncs.
    double vote() {
        const int slot = index_ % kMaxTopics;
        choice_ = choice_ % kMaxChoices + 1;
        const BenchClock::time_point start = BenchClock::now();
        if (reference_lock_ >= 0) ::flock(reference_lock_, LOCK_EX);
        const bool stored = store_.store_vote(slot, full_topic(slot), voter_, choice_).result == ChangeResult::stored;
        if (reference_lock_ >= 0) ::flock(reference_lock_, LOCK_UN);
        return stored ? milliseconds_since(start) : -1;
    }

private:
    QuietHooks hooks_;
    VoteStore store_;
    UserRecord voter_;
    int index_;
    int choice_ = 0;
    int reference_lock_ = -1;
};

// Runs body(node index, report fd) in kNodes forked processes, each let go when the gate
// opens, and returns every figure they wrote, one per line, "index figure".
template <typename Body>
std::vector<std::pair<int, double>> run_nodes(Body body) {
    int gate[2];
    int results[2];
    if (::pipe(gate) != 0 || ::pipe(results) != 0) throw std::runtime_error("no pipes");
    std::vector<pid_t> nodes;
    for (int index = 0; index < kNodes; ++index) {
        const pid_t child = ::fork();
        if (child < 0) throw std::runtime_error("no fork");
        if (child == 0) {
            ::close(gate[1]);
            ::close(results[0]);
            const std::string report = body(index, gate[0]);
            for (std::size_t done = 0; done < report.size();) {
                const ssize_t put = ::write(results[1], report.data() + done, report.size() - done);
                if (put <= 0) break;
                done += static_cast<std::size_t>(put);
            }
            std::_Exit(0);
        }
        nodes.push_back(child);
    }
    ::close(gate[0]);
    ::close(results[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // every node at the gate
    ::close(gate[1]);
    std::string text;
    char buffer[65536];
    for (ssize_t got; (got = ::read(results[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    ::close(results[0]);
    for (const pid_t node : nodes) ::waitpid(node, nullptr, 0);
    std::vector<std::pair<int, double>> figures;
    std::istringstream lines(text);
    int index;
    double figure;
    while (lines >> index >> figure) figures.emplace_back(index, figure);
    return figures;
}

// The node waits at the gate: a read that ends when the parent closes its end.
void await_gate(int gate) {
    char byte;
    while (::read(gate, &byte, 1) > 0) {}
}

std::string line(int index, double figure) { return std::to_string(index) + " " + std::to_string(figure) + "\n"; }

std::vector<double> burst(const FullBoard& board, Locking locking) {
    std::vector<double> times;
    for (int round = 0; round < kBursts; ++round) {
        const auto figures = run_nodes([&](int index, int gate) {
            Node node(board, index, locking);
            await_gate(gate);
            return line(index, node.vote());
        });
        for (const auto& [index, figure] : figures) times.push_back(figure);
    }
    return times;
}

struct NoPause {
    std::vector<double> times;
    int fewest_votes = 0;
};

NoPause no_pause(const FullBoard& board, Locking locking, int seconds) {
    const auto figures = run_nodes([&](int index, int gate) {
        Node node(board, index, locking);
        await_gate(gate);
        std::string report;
        const BenchClock::time_point end = BenchClock::now() + std::chrono::seconds(seconds);
        while (BenchClock::now() < end) report += line(index, node.vote());
        return report;
    });
    NoPause run;
    std::vector<int> votes(kNodes, 0);
    for (const auto& [index, figure] : figures) {
        run.times.push_back(figure);
        if (figure >= 0) ++votes[static_cast<std::size_t>(index)];
    }
    run.fewest_votes = *std::min_element(votes.begin(), votes.end());
    return run;
}

void print(const char* what, const std::vector<double>& door, const std::vector<double>& reference) {
    const Spread d = spread(door);
    const Spread r = spread(reference);
    const auto not_stored = std::count_if(door.begin(), door.end(), [](double t) { return t < 0; });
    std::printf(
        "%s, %zu votes: median %.1f ms, p99 %.1f ms, max %.1f ms (%ld not stored); "
        "blocking flock around the same: median %.1f, p99 %.1f, max %.1f; ratio of max %.2f\n",
        what, door.size(), d.median, d.p99, d.max, static_cast<long>(not_stored), r.median, r.p99, r.max,
        d.max / r.max);
}

void run(int seconds) {
    const FullBoard board(kCallers);
    print("64-node burst", burst(board, Locking::door), burst(board, Locking::reference));
    const NoPause door = no_pause(board, Locking::door, seconds);
    const NoPause reference = no_pause(board, Locking::reference, seconds);
    print(("no pause " + std::to_string(seconds) + " s").c_str(), door.times, reference.times);
    std::printf("no pause: fewest votes of one node %d (reference %d)\n", door.fewest_votes, reference.fewest_votes);
}

}  // namespace
}  // namespace plebix::bench

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    try {
        plebix::bench::run(seconds);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lock_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
