/*
 * Times one director frame over 100, 1,000 and 10,000 scheduled callbacks, and a bare loop over as
 * many std::function objects. Both callbacks only increment a counter, so the gap between the two
 * per_entry figures is the cost of the frame and scheduler.
 */
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "engine/Director.h"
#include "engine/Scheduler.h"
#include "engine/TestHooks.h"
#include "tests/common/AllocationCounter.h"

namespace {

// A frame with N scheduled entries and nothing else to do, beside a plain loop over N functions.
void BM_FrameWithEntries(benchmark::State& state) {
    engine::test::resetEngine();
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<int> targets(n);
    long sink = 0;
    // Each entry gets its own target address under the shared key; targets is sized beforehand, so
    // those addresses stay put.
    for (std::size_t i = 0; i < n; ++i)
        engine::Scheduler::instance().schedule([&sink](float) { ++sink; }, &targets[i], 0, false, "update");
    auto& director = engine::Director::instance();
    director.mainLoop(1.0f / 60.0f);  // settles the queue and pool buffers
    // Read after the warm-up frame, so its allocations stay out of allocs_per_frame.
    const long long before = allocationCount();
    for (auto _ : state) director.mainLoop(1.0f / 60.0f);
    const long long allocated = allocationCount() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocated) / static_cast<double>(state.iterations()));
    // Inverted rate, seconds per entry: 10 frames of 1,000 entries in 100 microseconds give 10 ns.
    state.counters["per_entry"] = benchmark::Counter(static_cast<double>(state.iterations() * n),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(sink);
    // The callbacks hold a reference to sink, so none may run after this function returns.
    engine::test::resetEngine();
}
BENCHMARK(BM_FrameWithEntries)->Arg(100)->Arg(1000)->Arg(10000);

void BM_PlainFunctionLoop(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    long sink = 0;
    std::vector<std::function<void(float)>> fns(n, [&sink](float) { ++sink; });
    for (auto _ : state) {
        for (auto& fn : fns) fn(1.0f / 60.0f);
        benchmark::ClobberMemory();
    }
    state.counters["per_entry"] = benchmark::Counter(static_cast<double>(state.iterations() * n),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_PlainFunctionLoop)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
