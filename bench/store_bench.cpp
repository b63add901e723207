// The store on a full VOTES.DAT (50 topics of 25 choices) and a USER_IDX.DAT of 1000
// callers, in a scratch directory on the temporary file system's disk.
//
//   BM_BuildActiveIdx   open, lock, read and index the whole topic file
//   BM_ReadTopic        one record
//   BM_StoreVote        a changed vote: both files locked, re-read, patched, each written
//                       and fdatasynced
//   BM_LockWait         the time one node takes to get the VOTES.DAT lock while 32 other
//                       processes vote on the same file without pause; counters mean_ms and
//                       worst_ms are the average and the longest wait of the run

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "store/records.hpp"
#include "store/shared_file.hpp"
#include "store/vote_store.hpp"

namespace plebix {
namespace {

using BenchClock = std::chrono::steady_clock;

constexpr int kCallers = 1000;
constexpr int kContenders = 32;

class SleepingHooks final : public StorageHooks {
public:
    void waiting_for_file(std::string_view) override {}
    void still_waiting() override {}
};

TopicRecord full_topic(int slot) {
    TopicRecord record;
    record.in_use = 1;
    record.topic_text = "Topic " + std::to_string(slot) + std::string(55, 'q');
    record.creator = "Sysop Person";
    record.choice_count = kMaxChoices;
    record.allow_add = 1;
    for (ChoiceEntry& choice : record.choices) {
        choice.line1 = std::string(60, 'a');
        choice.line2 = std::string(60, 'b');
    }
    return record;
}

UserRecord caller(int index) {
    UserRecord record;
    record.first_name = "Caller";
    record.last_name = "Number" + std::to_string(index);
    return record;
}

// A board of full files, removed with the benchmark.
class FullBoard {
public:
    FullBoard() {
        std::string pattern = (std::filesystem::temp_directory_path() / "plebix-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
        path_ = pattern;
        std::ofstream topics(path_ / "VOTES.DAT", std::ios::binary);
        for (int slot = 0; slot < kMaxTopics; ++slot) {
            const TopicImage image = encode_topic(full_topic(slot));
            topics.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        }
        std::ofstream users(path_ / "USER_IDX.DAT", std::ios::binary);
        for (int index = 0; index < kCallers; ++index) {
            const UserImage image = encode_user(caller(index));
            users.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        }
    }
    ~FullBoard() { std::filesystem::remove_all(path_); }
    FullBoard(const FullBoard&) = delete;
    FullBoard& operator=(const FullBoard&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

void BM_BuildActiveIdx(benchmark::State& state) {
    FullBoard board;
    SleepingHooks hooks;
    VoteStore store(board.path(), hooks);
    for (auto _ : state) benchmark::DoNotOptimize(store.build_active_idx());
}
BENCHMARK(BM_BuildActiveIdx);

void BM_ReadTopic(benchmark::State& state) {
    FullBoard board;
    SleepingHooks hooks;
    VoteStore store(board.path(), hooks);
    int slot = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.read_topic(slot));
        slot = (slot + 1) % kMaxTopics;
    }
}
BENCHMARK(BM_ReadTopic);

// The last caller in the file, so the search for the record is the longest one.
void BM_StoreVote(benchmark::State& state) {
    FullBoard board;
    SleepingHooks hooks;
    VoteStore store(board.path(), hooks);
    const TopicRecord shown = full_topic(7);
    const UserRecord voter = caller(kCallers - 1);
    int choice = 1;
    for (auto _ : state) {
        if (store.store_vote(7, shown, voter, choice).result != ChangeResult::stored) {
            state.SkipWithError("the vote was not stored");
            break;
        }
        choice = choice % kMaxChoices + 1;
    }
}
BENCHMARK(BM_StoreVote)->Unit(benchmark::kMicrosecond);

[[noreturn]] void vote_without_pause(const std::filesystem::path& directory, int index) {
    SleepingHooks hooks;
    VoteStore store(directory, hooks);
    const UserRecord voter = caller(index);
    for (int round = 0;; ++round) {
        const int slot = round % kMaxTopics;
        store.store_vote(slot, full_topic(slot), voter, round % kMaxChoices + 1);
    }
}

void BM_LockWait(benchmark::State& state) {
    FullBoard board;
    std::vector<pid_t> contenders;
    for (int index = 0; index < kContenders; ++index) {
        const pid_t child = ::fork();
        if (child == 0) vote_without_pause(board.path(), index);
        if (child > 0) contenders.push_back(child);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let them all get going

    SleepingHooks hooks;
    double total_ms = 0;
    double worst_ms = 0;
    for (auto _ : state) {
        const auto start = BenchClock::now();
        OpenedShared opened = open_shared(board.path(), kTopicFileName, Access::read_write, hooks);
        const double waited = std::chrono::duration<double, std::milli>(BenchClock::now() - start).count();
        if (!opened.file) {
            state.SkipWithError("VOTES.DAT could not be opened");
            break;
        }
        total_ms += waited;
        worst_ms = std::max(worst_ms, waited);
    }
    for (const pid_t child : contenders) ::kill(child, SIGKILL);
    for (const pid_t child : contenders) ::waitpid(child, nullptr, 0);
    state.counters["mean_ms"] = total_ms / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["worst_ms"] = worst_ms;
    state.counters["contenders"] = static_cast<double>(contenders.size());
}
BENCHMARK(BM_LockWait)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace plebix

BENCHMARK_MAIN();
