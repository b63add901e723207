// plebix-admin check against the size of USER_IDX.DAT: 1, 2, 4 and 8 times 60,000
// callers (10 MB each step), every caller voting in each of the 50 topics.
//
//   BM_Check     the whole check: the files read under their locks, then searched
//   BM_Picture   only the reading under the locks, the reference the check is measured
//                against; the lines "_BigO" give each one's growth, which must be N (linear)
//                for both, and the ratio of the two coefficients what the search costs

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "admin/data_snapshot.hpp"
#include "admin/file_check.hpp"
#include "store/records.hpp"
#include "store/vote_store.hpp"

namespace plebix {
namespace {

constexpr int kCallersPerStep = 60'000;

class NoWaitHooks final : public StorageHooks {
public:
    void waiting_for_file(std::string_view) override {}
    void still_waiting() override {}
};

// 50 topics of two choices and count callers, in a scratch directory removed with it.
class CallerBoard {
public:
    explicit CallerBoard(int count) {
        std::string pattern = (std::filesystem::temp_directory_path() / "plebix-check-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
        path_ = pattern;
        std::ofstream topics(path_ / "VOTES.DAT", std::ios::binary);
        for (int slot = 0; slot < kMaxTopics; ++slot) {
            TopicRecord record;
            record.in_use = 1;
            record.topic_text = "Topic " + std::to_string(slot);
            record.choice_count = 2;
            record.choices[0].line1 = "Yes";
            record.choices[1].line1 = "No";
            const TopicImage image = encode_topic(record);
            topics.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        }
        std::ofstream users(path_ / "USER_IDX.DAT", std::ios::binary);
        for (int index = 0; index < count; ++index) {
            UserRecord record;
            record.first_name = "Caller";
            record.last_name = "Number" + std::to_string(index);
            record.vote.fill(1);
            const UserImage image = encode_user(record);
            users.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        }
    }
    ~CallerBoard() { std::filesystem::remove_all(path_); }
    CallerBoard(const CallerBoard&) = delete;
    CallerBoard& operator=(const CallerBoard&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The caller counts of every benchmark here, and the linear fit over them.
void over_caller_counts(benchmark::internal::Benchmark* benchmark) {
    for (const int steps : {1, 2, 4, 8}) benchmark->Arg(steps * kCallersPerStep);
    benchmark->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

void BM_Check(benchmark::State& state) {
    const CallerBoard board(static_cast<int>(state.range(0)));
    NoWaitHooks hooks;
    for (auto _ : state) benchmark::DoNotOptimize(check_data_files(board.path(), hooks));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Check)->Apply(over_caller_counts);

void BM_Picture(benchmark::State& state) {
    const CallerBoard board(static_cast<int>(state.range(0)));
    NoWaitHooks hooks;
    for (auto _ : state) {
        const HeldDataFiles files = hold_data_files(board.path(), Access::read_only, hooks, true);
        benchmark::DoNotOptimize(read_snapshot(files));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Picture)->Apply(over_caller_counts);

}  // namespace
}  // namespace plebix

BENCHMARK_MAIN();
