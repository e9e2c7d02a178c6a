#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/SpriteFrames.h"
#include "engine/TestHooks.h"
#include "tests/tower/GameData.h"
#include "tower/BuildingInfo.h"
#include "tower/TowerLinks.h"
#include "tower/views/BuildingView.h"
#include "tower/views/BuildingViewPool.h"
#include "tower/views/FloorViewBase.h"

// Scrolling the tower: one step of the visibility check while the view moves by a floor, on a
// tall and a short tower (the check touches only the floors near the middle, so the ratio stays
// near 1), and the floor sprites taken from the warm pool against the same sprites made afresh.
namespace {

double tallStepUs = 0;
double shortStepUs = 0;
double pooledUs = 0;
double freshUs = 0;

template <typename Fn>
double timeSteps(benchmark::State& state, Fn&& step)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) step();
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return state.iterations() ? spent.count() / static_cast<double>(state.iterations()) : 0;
}

void setUpEngine()
{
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
    for (const char* sheet : {"floors/floor_bottom_batch.plist", "floors/floor_top_batch.plist",
                              "floors/floor_num_batch.plist"})
        engine::SpriteFrames::instance().addSheet(sheet);
    BuildingViewPool::getInstance()->init();
}

std::unique_ptr<BuildingInfo> makeTower(int floors)
{
    std::string list = R"({"number":1,"cfgId":60001,"isActivated":true,"level":1})";
    for (int n = 2; n <= floors; ++n)
        list += ",{\"number\":" + std::to_string(n) + ",\"cfgId\":40001,\"isActivated\":true}";
    auto doc = gamedata::parse(R"({"roofId":0,"floors":[)" + list + "]}");
    auto building = std::make_unique<BuildingInfo>();
    TowerLinks::building = building.get();
    building->initWithJson(*doc);
    return building;
}

// Steps a tower view of that height up and down by one floor a step.
double scrollStep(benchmark::State& state, int floors)
{
    setUpEngine();
    auto building = makeTower(floors);
    engine::Scene* scene = engine::Scene::create();
    engine::Director::instance().runFirst(scene);
    UserBuildingView* tower = UserBuildingView::create();
    scene->addChild(tower);
    tower->initFloor();
    int n = 1;
    int direction = 1;
    const double us = timeSteps(state, [&] {
        n += direction;
        if (n >= floors || n <= 1) direction = -direction;
        tower->floorMoveToCenter(n, false);
        tower->checkFloorScroll(false);
    });
    state.counters["floors"] = floors;
    state.counters["pool_sprites"] = static_cast<double>(BuildingViewPool::getInstance()->createdCount());
    tower->removeAllFloors();
    tower->removeFromParent();
    TowerLinks::building = nullptr;
    building.reset();
    engine::test::resetEngine();
    BuildingViewPool::destroyInstance();
    return us;
}

void BM_ScrollStepTallTower(benchmark::State& state)
{
    tallStepUs = scrollStep(state, 300);
    state.counters["us_per_step"] = tallStepUs;
}
BENCHMARK(BM_ScrollStepTallTower)->Unit(benchmark::kMicrosecond);

void BM_ScrollStepShortTower(benchmark::State& state)
{
    shortStepUs = scrollStep(state, 12);
    state.counters["us_per_step"] = shortStepUs;
}
BENCHMARK(BM_ScrollStepShortTower)->Unit(benchmark::kMicrosecond);

// What one floor shows while enabled: shaft, bar and the sign, taken and given back.
void BM_FloorSpritesPooled(benchmark::State& state)
{
    setUpEngine();
    BuildingViewPool* pool = BuildingViewPool::getInstance();
    pooledUs = timeSteps(state, [&] {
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

void BM_FloorSpritesFresh(benchmark::State& state)
{
    setUpEngine();
    BuildingViewPool* pool = BuildingViewPool::getInstance();
    engine::SpriteBatch* bottom = pool->getBottomBatchNode();
    engine::SpriteBatch* top = pool->getTopBatchNode();
    freshUs = timeSteps(state, [&] {
        engine::Sprite* made[3] = {engine::Sprite::fromFrame("elevator_bg.png"), engine::Sprite::fromFrame("floor_bar_1.png"),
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

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (tallStepUs > 0 && shortStepUs > 0)
        std::printf("scroll step, 300 floors: %.3f us; 12 floors: %.3f us; ratio %.2f (height-independent near 1)\n",
                    tallStepUs, shortStepUs, tallStepUs / shortStepUs);
    if (pooledUs > 0 && freshUs > 0)
        std::printf("a floor's sprites from the pool: %.3f us; made afresh: %.3f us; ratio %.2f\n", pooledUs, freshUs,
                    pooledUs / freshUs);
    benchmark::Shutdown();
    return 0;
}
