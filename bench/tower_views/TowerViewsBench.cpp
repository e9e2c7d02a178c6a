#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/common/Figures.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/SpriteFrames.h"
#include "engine/TestHooks.h"
#include "tests/tower/GameData.h"
#include "tower/BuildingInfo.h"
#include "tower/TowerModel.h"
#include "tower/views/BuildingView.h"
#include "tower/views/BuildingViewPool.h"
#include "tower/views/FloorViewBase.h"

// Scrolling the tower: one step of the visibility check while the view moves by a floor, on towers
// of 12 to 1,000 floors. Each step stays where the shown span lies wholly within the tower, so every
// step shows one floor and hides one at every height: the work is the same, and a step's cost
// should not depend on the height. Also the floor sprites taken from the warm pool against the same
// sprites made afresh.
namespace {

constexpr int kHeights[] = {12, 50, 300, 1000};

// A figure's runs as (iterations, microseconds). The library's first runs of a benchmark only find
// its iteration count; the median is over the runs of the largest, the repetitions it reports.
using Runs = std::vector<std::pair<benchmark::IterationCount, double>>;
std::map<int, Runs> stepUs;
Runs pooledUs;
Runs freshUs;

double median(const Runs& runs) {
    benchmark::IterationCount most = 0;
    for (const auto& [iterations, us] : runs) most = std::max(most, iterations);
    std::vector<double> v;
    for (const auto& [iterations, us] : runs)
        if (iterations == most) v.push_back(us);
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

template <typename Fn>
double timeSteps(benchmark::State& state, Runs& runs, Fn&& step) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) step();
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    const double us = state.iterations() ? spent.count() / static_cast<double>(state.iterations()) : 0;
    runs.emplace_back(state.iterations(), us);
    return us;
}

void setUpEngine() {
    engine::test::resetEngine();
    BuildingViewPool::destroyInstance();
    gamedata::load();
    gamedata::resetWorld();
    const std::string res = std::string(WARELOFT_SOURCE_DIR) + "/data/res/img_en/";
    engine::Files::instance().setResourceRoot(res);
    engine::Files::instance().setSearchPaths({res, res + "ui/"});
    auto* view = engine::View::create("bench");
    view->setDesignSize(1080, 1920);
    engine::Director::instance().setView(view);
    for (const char* sheet :
         {"floors/floor_bottom_batch.plist", "floors/floor_top_batch.plist", "floors/floor_num_batch.plist"})
        engine::SpriteFrames::instance().addSheet(sheet);
    BuildingViewPool::getInstance()->init();
}

std::unique_ptr<BuildingInfo> makeTower(int floors) {
    std::string list = R"({"number":1,"cfgId":60001,"isActivated":true,"level":1})";
    for (int n = 2; n <= floors; ++n)
        list += ",{\"number\":" + std::to_string(n) + ",\"cfgId\":40001,\"isActivated\":true}";
    auto doc = gamedata::parse(R"({"roofId":0,"floors":[)" + list + "]}");
    auto building = std::make_unique<BuildingInfo>();
    TowerModel::building = building.get();
    building->initWithJson(*doc);
    return building;
}

// The middle floor of each step, up from the lowest middle whose span starts at floor 2 to the
// highest whose span ends at the top floor, and down again: only rough floors come and go, at
// every height alike (the warehouse on floor 1 costs more to show than a rough floor).
struct Steps {
    int low, high, n, direction = 1;
    int next() {
        if (n + direction > high || n + direction < low) direction = -direction;
        n += direction;
        return n;
    }
};

// Steps a tower view of that height up and down by one floor a step.
void scrollStep(benchmark::State& state) {
    const int floors = static_cast<int>(state.range(0));
    setUpEngine();
    auto building = makeTower(floors);
    engine::Scene* scene = engine::Scene::create();
    engine::Director::instance().runFirst(scene);
    UserBuildingView* tower = UserBuildingView::create();
    scene->addChild(tower);
    tower->initFloor();
    const int span = tower->getHalfSpan();
    Steps steps{span + 2, floors - span, span + 2};
    tower->floorMoveToCenter(steps.n, false);
    tower->checkFloorScroll(false);
    // One round trip unmeasured: it warms the pool and proves each step shows a floor not shown
    // before it, and keeps the shown span whole.
    int shownNew = 0;
    int round = 0;
    bool whole = true;
    for (int i = 0; i < 2 * (steps.high - steps.low); ++i, ++round) {
        const int first = tower->getFirstShownFloor();
        tower->floorMoveToCenter(steps.next(), false);
        tower->checkFloorScroll(false);
        const int entering =
            tower->getFirstShownFloor() < first ? tower->getFirstShownFloor() : tower->getLastShownFloor();
        FloorViewBase* view = tower->getFloorViewWithFloorNum(entering);
        shownNew += view && view->isFloorEnable() && tower->getFirstShownFloor() != first;
        whole = whole && tower->getFirstShownFloor() >= 2 && tower->getLastShownFloor() <= floors;
    }
    const double us = timeSteps(state, stepUs[floors], [&] {
        tower->floorMoveToCenter(steps.next(), false);
        tower->checkFloorScroll(false);
    });
    state.counters["floors"] = floors;
    figures::report(state, "scroll step at " + std::to_string(floors) + " floors", us, "us");
    state.counters["new_floor_per_step"] = round ? static_cast<double>(shownNew) / round : 0;
    state.counters["span_whole"] = whole;
    state.counters["pool_sprites"] = static_cast<double>(BuildingViewPool::getInstance()->createdCount());
    tower->removeAllFloors();
    tower->removeFromParent();
    TowerModel::building = nullptr;
    building.reset();
    engine::test::resetEngine();
    BuildingViewPool::destroyInstance();
}
BENCHMARK(scrollStep)->Name("BM_ScrollStep")->Arg(12)->Arg(50)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

// What one floor shows while enabled: shaft, bar and the sign, taken and given back.
void BM_FloorSpritesPooled(benchmark::State& state) {
    setUpEngine();
    BuildingViewPool* pool = BuildingViewPool::getInstance();
    timeSteps(state, pooledUs, [&] {
        engine::Sprite* shaft = pool->getElevatorBgImg();
        engine::Sprite* bar = pool->getFloorBarImg(1);
        engine::Sprite* sign = pool->getUnactivatedView();
        pool->disposeElevatorBgImg(shaft);
        pool->disposeFloorBarImg(bar);
        pool->disposeUnactivatedView(sign);
    });
    state.counters["pool_sprites"] = static_cast<double>(pool->createdCount());
    engine::test::resetEngine();
    BuildingViewPool::destroyInstance();
}
BENCHMARK(BM_FloorSpritesPooled)->Unit(benchmark::kMicrosecond);

void BM_FloorSpritesFresh(benchmark::State& state) {
    setUpEngine();
    BuildingViewPool* pool = BuildingViewPool::getInstance();
    engine::SpriteBatch* bottom = pool->getBottomBatchNode();
    engine::SpriteBatch* top = pool->getTopBatchNode();
    timeSteps(state, freshUs, [&] {
        engine::Sprite* made[3] = {engine::Sprite::fromFrame("elevator_bg.png"),
                                   engine::Sprite::fromFrame("floor_bar_1.png"),
                                   engine::Sprite::fromFrame("shop_open_ready.png")};
        bottom->addChild(made[0], BuildingViewPool::LAYER_ELEVATOR_BG);
        top->addChild(made[1], BuildingViewPool::LAYER_FLOOR_BAR);
        top->addChild(made[2], BuildingViewPool::LAYER_UNACTIVATED);
        for (engine::Sprite* s : made) s->removeFromParent();
        engine::test::runFrames(1);  // the autorelease pool lets them go
    });
    engine::test::resetEngine();
    BuildingViewPool::destroyInstance();
}
BENCHMARK(BM_FloorSpritesFresh)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    figures::runBenchmarks();
    // Medians over the repetitions of this one run.
    std::string line;
    for (int floors : kHeights) {
        if (stepUs[floors].empty()) continue;
        char part[64];
        std::snprintf(part, sizeof part, "%s%d floors %.3f us", line.empty() ? "" : "; ", floors,
                      median(stepUs[floors]));
        line += part;
    }
    if (!line.empty()) std::printf("scroll step: %s\n", line.c_str());
    const double at50 = median(stepUs[50]);
    const double at1000 = median(stepUs[1000]);
    if (at50 > 0 && at1000 > 0)
        std::fputs(
            figures::line("scroll step at 1,000 floors over one at 50", at1000 / at50, {"x", figures::atMost(1.3)})
                .c_str(),
            stdout);
    const double pooled = median(pooledUs);
    const double fresh = median(freshUs);
    if (pooled > 0 && fresh > 0)
        std::printf("a floor's sprites from the pool: %.3f us; made afresh: %.3f us; ratio %.2f\n", pooled, fresh,
                    pooled / fresh);
    return 0;
}
