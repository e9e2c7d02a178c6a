/*
 * Measures what one engine frame costs for each scheduled entry and sets it beside a bare loop
 * over the same number of std::function calls. Both benchmarks report per_entry at equal sizes, so
 * their results can be read against each other. The replaced global allocator counts heap
 * allocations, and the frame benchmark takes the difference across its measured loop.
 */
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "engine/Director.h"
#include "engine/Scheduler.h"
#include "engine/TestHooks.h"

// Counting replacements of the global allocator; GCC mistakes the inlined pairs for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failed allocation, so an empty request
    // asks for one byte. The array forms of new forward here by default and are counted too.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// A frame with N scheduled entries and nothing else to do, beside a plain loop over N functions.
void BM_FrameWithEntries(benchmark::State& state) {
    engine::test::resetEngine();
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<int> targets(n);
    long sink = 0;
    // Each entry has its own target address; the vector is sized beforehand, so these addresses
    // stay put.
    for (std::size_t i = 0; i < n; ++i)
        engine::Scheduler::instance().schedule([&sink](float) { ++sink; }, &targets[i], 0, false, "update");
    auto& director = engine::Director::instance();
    director.mainLoop(1.0f / 60.0f);  // settles the queue and pool buffers
    const long before = allocations.load();
    for (auto _ : state) director.mainLoop(1.0f / 60.0f);
    const long allocated = allocations.load() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocated) / static_cast<double>(state.iterations()));
    // An inverted rate is the time per entry: 1,000 frames of 100 entries in 1 ms give 10 ns.
    state.counters["per_entry"] = benchmark::Counter(static_cast<double>(state.iterations() * n),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(sink);
    // The callbacks hold a reference to the local sink, so none may run once this function has
    // returned.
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
