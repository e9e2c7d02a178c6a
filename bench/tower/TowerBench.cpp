/*
 * Two benchmarks drive the shared TimerManager by hand, each call to onTimer(1.0f) standing for
 * one second. The first builds a tower from generated JSON, starts the shops and the warehouse,
 * and times the tick; the second times it over do-nothing timers. Both leave their mean in a
 * file-level variable, which main reads after the run to print the ratio. Since the timer manager
 * and TowerModel::building are global, each benchmark resets the world before and after itself.
 */
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/common/Figures.h"
#include "player/Models.h"
#include "player/TowerPorts.h"
#include "tests/tower/GameData.h"
#include "tower/BuildingInfo.h"

// One game second of a 300-floor tower whose 100 shops are all selling: every floor timer that
// the game runs fires once. The baseline is the same tick over as many timers with empty
// call-backs, so the ratio is what the floors themselves add.
namespace {

constexpr int kFloors = 300;
constexpr int kShops = 100;

// The library may call a benchmark several times while it settles on an iteration count; each call
// overwrites its value, so the last one stays. Zero means not run.
double towerSecondUs = 0;
double emptySecondUs = 0;

// Mean wall time of one tick over the benchmark's iterations.
template <typename Fn>
double timeTicks(benchmark::State& state, Fn&& tick) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) tick();
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return state.iterations() ? spent.count() / static_cast<double>(state.iterations()) : 0;
}

std::unique_ptr<BuildingInfo> makeTower() {
    std::string floors = R"({"number":1,"cfgId":60001,"isActivated":true,"level":1})";
    for (int n = 2; n <= kFloors; ++n) {
        // Floor 1 has its own entry above, so the shops are floors 2 to 101 and the remaining 199
        // floors get the other cfgId and a single null employer.
        const bool shop = n <= kShops + 1;
        floors += ",{\"number\":" + std::to_string(n) + ",\"cfgId\":" + (shop ? "10001" : "20001") +
                  ",\"isActivated\":true" + (shop ? std::string() : ",\"employers\":[null]") + "}";
    }
    auto doc = gamedata::parse(R"({"floors":[)" + floors + "]}");
    auto building = std::make_unique<BuildingInfo>();
    // A non-owning pointer, set before initWithJson so that code reached from there can already
    // find the building through the global.
    TowerModel::building = building.get();
    building->initWithJson(*doc);
    return building;
}

void startSales(BuildingInfo& building) {
    for (FloorInfoBase* f : building.getFloorList()) {
        if (auto* shop = dynamic_cast<ShopInfo*>(f)) {
            OrderInfo* order = shop->startSell();
            order->totalTime = int64_t{1} << 40;  // never finishes during the run
        }
    }
}

void BM_TowerGameSecond(benchmark::State& state) {
    gamedata::load();
    gamedata::resetWorld();
    installTowerPorts();
    auto building = makeTower();
    startSales(*building);
    building->getWarehouse()->startProduceTimer();
    auto* timers = TimerManager::getInstance();
    towerSecondUs = timeTicks(state, [&] { timers->onTimer(1.0f); });
    state.counters["timers"] = static_cast<double>(timers->getTimerCount());
    figures::report(state, "one game second of 300 floors", towerSecondUs, "us", figures::atMost(200));
    // Clear the global before the building is destroyed, or it would dangle.
    TowerModel::building = nullptr;
    building.reset();
    gamedata::resetWorld();
}
BENCHMARK(BM_TowerGameSecond)->Unit(benchmark::kMicrosecond);

void BM_EmptyTimersSecond(benchmark::State& state) {
    gamedata::resetWorld();
    auto* timers = TimerManager::getInstance();
    // 101 timers: one per selling shop plus one for the warehouse. Compare the "timers" counters
    // of both benchmarks after changing what the tower starts.
    for (int i = 0; i < kShops + 1; ++i) timers->alloc([](void*) {}, 1.0f, 0.0f, TimerManager::REPEAT_FOREVER);
    emptySecondUs = timeTicks(state, [&] { timers->onTimer(1.0f); });
    state.counters["timers"] = static_cast<double>(timers->getTimerCount());
    state.counters["us_per_second"] = emptySecondUs;
    gamedata::resetWorld();
}
BENCHMARK(BM_EmptyTimersSecond)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    figures::runBenchmarks();
    // A command-line filter can skip either benchmark, leaving its zero; the check then avoids a
    // meaningless ratio or a division by zero.
    if (towerSecondUs > 0 && emptySecondUs > 0) {
        std::printf(
            "one game second, %d floors, %d shops selling: %.2f us (target under 200 us); "
            "as many empty timers: %.2f us; ratio %.2f\n",
            kFloors, kShops, towerSecondUs, emptySecondUs, towerSecondUs / emptySecondUs);
    }
    return 0;
}
