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
//   --version, the program's start-up alone, the floor under html and bulletin
//   locks held by check, in process: the pass over both files under their locks, against
//            reading the same files whole
//
// Each time is the median of kRuns runs, output to /dev/null, as wall time and as CPU
// time (user and system, from the same parent). Usage: admin_bench.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "admin/data_snapshot.hpp"
#include "admin/user_file_survey.hpp"
#include "bench_board.hpp"
#include "e2e/peak_memory_run.hpp"
#include "store/records.hpp"

namespace plebix::bench {
namespace {

constexpr int kRuns = 9;

struct Figures {
    double ms = 0;      // wall time
    double cpu_ms = 0;  // user and system CPU time, which a loaded machine moves less
    long long peak_kb = 0;
};

Figures measure(const std::vector<std::string>& command, const std::filesystem::path& directory) {
    std::vector<double> times;
    std::vector<double> cpu;
    long long peak = 0;
    for (int run = 0; run < kRuns; ++run) {
        const PeakMemoryRun measured = run_with_peak_memory(command, directory, false);
        if (measured.exit_code != 0)
            throw std::runtime_error(command.front() + " " + command.back() + " failed: " + measured.err);
        times.push_back(measured.seconds * 1000);
        cpu.push_back(measured.cpu_ms);
        peak = std::max(peak, measured.peak_kb);
    }
    return {median(times), median(cpu), peak};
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
    const std::string targets = target_ratio > 0 ? " (target " + std::to_string(static_cast<int>(target_ratio)) +
                                                       "x); memory target " + std::to_string(target_kb) + " kB"
                                                 : " (no target: the floor)";
    std::printf(
        "%-24s %7.2f ms (CPU %6.2f) %6lld kB | %-17s %6.2f ms (CPU %5.2f) %5lld kB | time %5.2fx, CPU %5.2fx%s\n", what,
        figures.ms, figures.cpu_ms, figures.peak_kb, reference_name, reference.ms, reference.cpu_ms, reference.peak_kb,
        figures.ms / reference.ms, figures.cpu_ms / reference.cpu_ms, targets.c_str());
}

// How long check holds the locks on a board, in process: the one pass over both files
// under them. The reference is the same files read whole, 128 KB at a time, and nothing
// else: the least any holder that reads them spends.
double hold_ms(const FullBoard& board) {
    QuietHooks hooks;
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = BenchClock::now();
        const HeldDataFiles files = hold_data_files(board.path(), Access::read_only, hooks, true);
        const SnapshotRead read = read_snapshot(files);
        UserFileSurvey survey;
        if (!read.snapshot || !survey_user_file(*files.users, *read.snapshot, survey).ok())
            throw std::runtime_error("the files could not be surveyed");
        times.push_back(milliseconds_since(start));
    }
    return median(times);
}

double read_ms(const FullBoard& board) {
    std::vector<double> times;
    std::vector<char> chunk(128 * 1024);
    for (int run = 0; run < kRuns; ++run) {
        const auto start = BenchClock::now();
        for (const char* name : {"VOTES.DAT", "USER_IDX.DAT"}) {
            std::ifstream file(board.path() / name, std::ios::binary);
            while (file.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || file.gcount() > 0) {}
        }
        times.push_back(milliseconds_since(start));
    }
    return median(times);
}

// As a sysop shares a board between the nodes' users, so that check finds nothing to say
// of the files' modes.
void share_with_the_group(const FullBoard& board) {
    for (const char* name : {"VOTES.DAT", "USER_IDX.DAT"}) {
        std::filesystem::permissions(board.path() / name, std::filesystem::perms::group_write,
                                     std::filesystem::perm_options::add);
    }
}

void run() {
    for (const int callers : {300'000, 1'000'000}) {
        const FullBoard board(callers);
        give_each_caller_a_vote(board, callers);
        share_with_the_group(board);
        const Figures check = measure({PLEBIX_ADMIN_BINARY, "check"}, board.path());
        const Figures cat = measure({"cat", "VOTES.DAT", "USER_IDX.DAT"}, board.path());
        const auto user_file_kb =
            static_cast<long long>(std::filesystem::file_size(board.path() / "USER_IDX.DAT") / 1024);
        const std::string what = "check, " + std::to_string(callers) + " callers";
        print_row(what.c_str(), check, "cat of both files", cat, 10, user_file_kb / 4 + 8 * 1024);
        const double held = hold_ms(board);
        const double read = read_ms(board);
        std::printf("%-24s %7.2f ms, the files read whole %.2f ms: ratio %.2f\n", "  locks held by check", held, read,
                    held / read);
    }
    const FullBoard board(100);
    share_with_the_group(board);
    const Figures cat = measure({"cat", "VOTES.DAT"}, board.path());
    print_row("html, 50x25 topics", measure({PLEBIX_ADMIN_BINARY, "html"}, board.path()), "cat of VOTES.DAT", cat, 10,
              8 * 1024);
    print_row("bulletin, 50x25 topics", measure({PLEBIX_ADMIN_BINARY, "bulletin"}, board.path()), "cat of VOTES.DAT",
              cat, 3, 8 * 1024);
    // What any command costs before it reads a file: the floor under the two rows above.
    print_row("--version (start-up)", measure({PLEBIX_ADMIN_BINARY, "--version"}, board.path()), "cat of VOTES.DAT",
              cat, 0, 0);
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
