// plebix-admin as a whole program, each figure beside its reference measured in the same
// run on the same files, both under plebix-peak-memory, which reads the peak resident
// memory (VmHWM) of the program it starts:
//
//   check, 300,000 and 1,000,000 callers (52 and 172 MB of USER_IDX.DAT; each caller has
//            voted once, so the counts are sound): against cat of VOTES.DAT and
//            USER_IDX.DAT; the targets are 10x the time of cat and a quarter of
//            USER_IDX.DAT plus 8 MB of memory
//   html and bulletin, 50 topics of 25 choices: against cat of VOTES.DAT; the targets are
//            10x (html) and 3x (bulletin) the time, and 8 MB
//
// Each time is the median of kRuns runs, output to /dev/null. Usage: admin_bench.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench_board.hpp"
#include "e2e/peak_memory_run.hpp"
#include "store/records.hpp"

namespace plebix::bench {
namespace {

constexpr int kRuns = 9;

struct Figures {
    double ms = 0;
    long long peak_kb = 0;
};

Figures measure(const std::vector<std::string>& command, const std::filesystem::path& directory) {
    std::vector<double> times;
    long long peak = 0;
    for (int run = 0; run < kRuns; ++run) {
        const PeakMemoryRun measured = run_with_peak_memory(command, directory, false);
        if (measured.exit_code != 0)
            throw std::runtime_error(command.front() + " " + command.back() + " failed: " + measured.err);
        times.push_back(measured.seconds * 1000);
        peak = std::max(peak, measured.peak_kb);
    }
    return {median(times), peak};
}

// FullBoard's callers, each with one vote, spread over the topics and their choices, and
// the topics' counts to match.
void give_each_caller_a_vote(const FullBoard& board, int callers) {
    std::vector<TopicRecord> topics;
    for (int slot = 0; slot < kMaxTopics; ++slot) topics.push_back(full_topic(slot));
    std::ofstream users(board.path() / "USER_IDX.DAT", std::ios::binary | std::ios::trunc);
    for (int index = 0; index < callers; ++index) {
        UserRecord record = caller(index);
        const int slot = index % kMaxTopics;
        const int choice = index / kMaxTopics % kMaxChoices;
        record.vote[static_cast<std::size_t>(slot)] = static_cast<std::int16_t>(choice + 1);
        ++topics[static_cast<std::size_t>(slot)].choices[static_cast<std::size_t>(choice)].votes;
        ++topics[static_cast<std::size_t>(slot)].total_votes;
        const UserImage image = encode_user(record);
        users.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    std::ofstream file(board.path() / "VOTES.DAT", std::ios::binary | std::ios::trunc);
    for (const TopicRecord& topic : topics) {
        const TopicImage image = encode_topic(topic);
        file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
}

void print_row(const char* what, const Figures& figures, const char* reference_name, const Figures& reference,
               double target_ratio, long long target_kb) {
    std::printf("%-26s %8.2f ms %7lld kB | %-22s %7.2f ms %6lld kB | time %5.2fx (target %gx), memory %lld kB "
                "(target %lld kB)\n",
                what, figures.ms, figures.peak_kb, reference_name, reference.ms, reference.peak_kb,
                figures.ms / reference.ms, target_ratio, figures.peak_kb, target_kb);
}

void run() {
    for (const int callers : {300'000, 1'000'000}) {
        const FullBoard board(callers);
        give_each_caller_a_vote(board, callers);
        const Figures check = measure({PLEBIX_ADMIN_BINARY, "check"}, board.path());
        const Figures cat = measure({"cat", "VOTES.DAT", "USER_IDX.DAT"}, board.path());
        const auto user_file_kb = static_cast<long long>(std::filesystem::file_size(board.path() / "USER_IDX.DAT") / 1024);
        const std::string what = "check, " + std::to_string(callers) + " callers";
        print_row(what.c_str(), check, "cat of both files", cat, 10, user_file_kb / 4 + 8 * 1024);
    }
    const FullBoard board(100);
    const Figures cat = measure({"cat", "VOTES.DAT"}, board.path());
    print_row("html, 50x25 topics", measure({PLEBIX_ADMIN_BINARY, "html"}, board.path()), "cat of VOTES.DAT", cat, 10,
              8 * 1024);
    print_row("bulletin, 50x25 topics", measure({PLEBIX_ADMIN_BINARY, "bulletin"}, board.path()), "cat of VOTES.DAT",
              cat, 3, 8 * 1024);
}

}  // namespace
}  // namespace plebix::bench

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try {
        plebix::bench::run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "admin_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
