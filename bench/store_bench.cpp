// The store's reads on a full VOTES.DAT (50 topics of 25 choices), in a scratch directory
// on the temporary file system's disk. vote_bench and lock_bench measure votes, start-up
// and lock waits against their floors.
//
//   BM_BuildActiveIdx   open, lock, read and index the whole topic file
//   BM_ReadTopic        one record

#include <benchmark/benchmark.h>

#include "bench_board.hpp"
#include "store/vote_store.hpp"

namespace plebix::bench {
namespace {

constexpr int kCallers = 1000;

void BM_BuildActiveIdx(benchmark::State& state) {
    FullBoard board(kCallers);
    QuietHooks hooks;
    VoteStore store(board.path(), hooks);
    for (auto _ : state) benchmark::DoNotOptimize(store.build_active_idx());
}
BENCHMARK(BM_BuildActiveIdx);

void BM_ReadTopic(benchmark::State& state) {
    FullBoard board(kCallers);
    QuietHooks hooks;
    VoteStore store(board.path(), hooks);
    int slot = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.read_topic(slot));
        slot = (slot + 1) % kMaxTopics;
    }
}
BENCHMARK(BM_ReadTopic);

}  // namespace
}  // namespace plebix::bench

BENCHMARK_MAIN();
