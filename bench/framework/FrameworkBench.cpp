#include <array>
#include <chrono>
#include <functional>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/common/AllocationCounter.h"
#include "framework/NotificationManager.h"
#include "framework/TimerManager.h"

namespace {

enum class BenchStatus { Changed };

}  // namespace

template <>
struct StatusChannel<BenchStatus> : ChannelTypes<int*, NoPayload> {};

namespace {

// Tiny frames so a one-second timer takes about a million ticks to come due: every measured
// tick does the full check of every timer and none fires.
constexpr float kTinyFrame = 1e-6f;
constexpr long long kTicksBeforeRefill = 500000;

const std::function<void(void*)>& emptyTimerCallback() {
    static const std::function<void(void*)> fn = [](void*) {};
    return fn;
}

// Replaces the table with n fresh one-second timers; returns the first and last id.
std::pair<int, int> fillTimers(TimerManager* timers, int n) {
    timers->stopAll();
    timers->init();
    timers->onTimer(0);
    std::pair<int, int> ids{0, 0};
    for (int i = 0; i < n; ++i) {
        const int id = timers->alloc(emptyTimerCallback(), 1, 0, TimerManager::REPEAT_FOREVER);
        if (i == 0) ids.first = id;
        ids.second = id;
    }
    return ids;
}

// The fastest of several batches: on a busy machine a single batch may be preempted.
template <typename Fn>
double nanosPerCall(Fn&& fn, int reps) {
    double best = 0;
    for (int batch = 0; batch < 15; ++batch) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < reps; ++i) fn();
        const auto end = std::chrono::steady_clock::now();
        const double ns = std::chrono::duration<double, std::nano>(end - start).count() / reps;
        if (batch == 0 || ns < best) best = ns;
    }
    return best;
}

// Cost per timer of one tick over n running one-second timers, beside a plain loop calling the
// same empty std::function over a vector of n copies.
void BM_TimerTick(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    TimerManager* timers = TimerManager::getInstance();
    auto ids = fillTimers(timers, n);
    long long fired = 0;
    std::vector<std::function<void(void*)>> plain(static_cast<std::size_t>(n), emptyTimerCallback());
    auto plainLoop = [&plain] {
        for (auto& fn : plain) fn(nullptr);
        benchmark::ClobberMemory();
    };

    long long ticks = 0;
    long long allocs = 0;
    long long measuredTicks = 0;
    for (auto _ : state) {
        const long long before = allocationCount();
        timers->onTimer(kTinyFrame);
        allocs += allocationCount() - before;
        ++measuredTicks;
        if (++ticks == kTicksBeforeRefill) {
            state.PauseTiming();
            fired += timers->getLoopedCount(ids.first) + timers->getLoopedCount(ids.second);
            ids = fillTimers(timers, n);
            ticks = 0;
            state.ResumeTiming();
        }
    }

    fired += timers->getLoopedCount(ids.first) + timers->getLoopedCount(ids.second);

    // The ratio from both loops timed back to back here, so machine noise hits both alike.
    const int reps = n >= 10000 ? 10 : 100;
    fillTimers(timers, n);
    const double tickNs = nanosPerCall([&] { timers->onTimer(kTinyFrame); }, reps) / n;
    const double plainNs = nanosPerCall(plainLoop, reps) / n;
    state.counters["tick_ns_per_timer"] = tickNs;
    state.counters["plain_ns_per_call"] = plainNs;
    state.counters["ratio"] = tickNs / plainNs;
    state.counters["allocs"] = static_cast<double>(allocs);
    // Shows the counter is live: a call-back too big for std::function's own buffer allocates.
    const long long beforeAlloc = allocationCount();
    std::array<long long, 8> big{};
    timers->alloc([big](void*) { benchmark::DoNotOptimize(big); }, 1, 0, 1);
    state.counters["allocs_in_one_alloc"] = static_cast<double>(allocationCount() - beforeAlloc);
    state.counters["allocs_per_tick"] = static_cast<double>(allocs) / static_cast<double>(measuredTicks);
    state.counters["fired"] = static_cast<double>(fired);
    timers->stopAll();
    timers->onTimer(0);
}

// The same plain loop on its own, as the benchmark library times it.
void BM_PlainCallLoop(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<std::function<void(void*)>> plain(n, emptyTimerCallback());
    for (auto _ : state) {
        for (auto& fn : plain) fn(nullptr);
        benchmark::ClobberMemory();
    }
    state.counters["per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(n),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One post to n observers of one code, beside the plain loop over the same call-back type.
void BM_NotificationPost(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    using Channel = NotificationImpl<BenchStatus>;
    const Channel::Callback callback = [](const BenchStatus&, int*, const NoPayload&) {};
    NotificationManager::getInstance()->clearAll();
    Channel* channel = NotificationManager::getInstance()->getImpl(BenchStatus::Changed);
    std::vector<int> observers(static_cast<std::size_t>(n));
    for (auto& o : observers) channel->addObserver(BenchStatus::Changed, callback, &o, nullptr, PRIORITY_NORMAL);
    std::vector<Channel::Callback> plain(static_cast<std::size_t>(n), callback);
    const BenchStatus code = BenchStatus::Changed;
    auto plainLoop = [&] {
        for (auto& fn : plain) fn(code, nullptr, NoPayload{});
        benchmark::ClobberMemory();
    };

    long long allocs = 0;
    for (auto _ : state) {
        const long long before = allocationCount();
        channel->post(BenchStatus::Changed, nullptr);
        allocs += allocationCount() - before;
    }

    const double postNs = nanosPerCall([&] { channel->post(BenchStatus::Changed, nullptr); }, 100) / n;
    const double plainNs = nanosPerCall(plainLoop, 100) / n;
    state.counters["post_ns_per_observer"] = postNs;
    state.counters["plain_ns_per_call"] = plainNs;
    state.counters["ratio"] = postNs / plainNs;
    state.counters["allocs"] = static_cast<double>(allocs);
    state.counters["allocs_per_post"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
    NotificationManager::getInstance()->clearAll();
}

}  // namespace

BENCHMARK(BM_TimerTick)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PlainCallLoop)->Arg(1000)->Arg(10000);
BENCHMARK(BM_NotificationPost)->Arg(1000);
BENCHMARK_MAIN();
