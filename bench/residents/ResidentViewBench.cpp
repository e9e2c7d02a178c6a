/*
 * Times two ways of showing and hiding a floor of residents, and counts the armatures two kinds of
 * decoration list need. The benchmarks share one scene built on first use, and hang their nodes on
 * it and take them off again before they end. The view pool is shared too, so they empty it when
 * done and one benchmark's armatures don't serve the next. Results go into the counters and into
 * four file-level doubles, from which main prints the ratios once the benchmarks have run.
 */
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "config/Configures.h"
#include "engine/Armature.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/SpriteFrames.h"
#include "engine/TestHooks.h"
#include "residents/views/ResidentBoneView.h"
#include "residents/views/ResidentView.h"
#include "residents/views/ResidentViewPool.h"
#include "tests/tower/GameData.h"
#include "tower/ResidentInfo.h"

// A floor scrolling into and out of sight shows and hides its residents' figures. With the pool a
// figure borrows a dressed armature back; the baseline makes and dresses a new one each time (the
// same view with the pool emptied in between). The portrait figure compares a list of decoration
// portraits with as many live dressed figures, in armatures held afterwards.
namespace {

constexpr int kResidents = 8;
constexpr int kPortraits = 20;

// Zero means not measured, as when a filter leaves a benchmark out. The library may call a
// benchmark several times with growing iteration counts; each call overwrites its figure, so the
// last one stays.
double pooledUs = 0;
double freshUs = 0;
double portraitArmatures = 0;
double liveArmatures = 0;

// Mean microseconds per iteration, taken with its own clock around the whole loop because main
// needs the number after the run. Gives 0 when no iteration ran, which also avoids dividing by
// zero.
template <typename Fn>
double timeEach(benchmark::State& state, Fn&& step) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) step();
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return state.iterations() ? spent.count() / static_cast<double>(state.iterations()) : 0;
}

engine::Scene* world() {
    // The static's initializer runs once, so later calls neither reset the engine nor drain
    // anything. The file paths must be set before the armatures and the sheet load, as their names
    // are relative.
    static engine::Scene* scene = [] {
        engine::test::resetEngine();
        gamedata::load();
        gamedata::resetWorld();
        const std::string res = std::string(WARELOFT_SOURCE_DIR) + "/data/res/img_en/";
        auto& files = engine::Files::instance();
        files.setResourceRoot(res);
        files.setSearchPaths({res, res + "ui/"});
        auto* view = engine::View::create("bench");
        view->setDesignSize(1080, 1920);
        engine::Director::instance().setView(view);
        for (const char* file : {"resident/10001.ExportJson", "resident/20001.ExportJson", "resident/30004.ExportJson"})
            engine::Armatures::load(file);
        engine::SpriteFrames::instance().addSheet("resident/resident_batch.plist", "resident/resident_batch.pvr.ccz");
        engine::Scene* s = engine::Scene::create();
        // Keeps the scene alive for the static pointer, whatever the autorelease pool drops.
        s->retain();
        engine::Director::instance().runFirst(s);
        return s;
    }();
    return scene;
}

struct Floor {
    // Owns the infos the views point to. Growing the vector moves only the unique_ptrs, so the raw
    // pointers handed out stay valid.
    std::vector<std::unique_ptr<ResidentInfo>> residents;
    std::vector<ResidentView*> views;
    explicit Floor(engine::Node* parent) {
        for (int i = 0; i < kResidents; ++i) {
            // Residents 10001 to 10008 for kResidents = 8.
            residents.push_back(std::make_unique<ResidentInfo>(Configures::residents->at(10001 + i)));
            auto* view = engine::create<ResidentView>(residents.back().get());
            parent->addChild(view);
            view->entryState(ResidentView::STATE_STILL);
            // Starts out of sight, so the first scroll begins from the same state as later ones.
            view->setViewEnable(false);
            views.push_back(view);
        }
    }
    // Shows all eight before hiding any, so the figures are wanted at the same time; hiding each
    // at once would let one resident's armature serve the next.
    void scroll() {
        for (ResidentView* v : views) v->setViewEnable(true);
        for (ResidentView* v : views) v->setViewEnable(false);
    }
};

void BM_FloorScrollPooled(benchmark::State& state) {
    engine::Scene* scene = world();  // first: setting the world up drains the autorelease pool
    engine::Node* parent = engine::Node::create();
    scene->addChild(parent);
    Floor floor(parent);
    pooledUs = timeEach(state, [&] { floor.scroll(); });
    state.counters["us_per_scroll"] = pooledUs;
    state.counters["armatures_made"] = static_cast<double>(ResidentViewPool::getInstance()->createdCount());
    // The views leave the scene before the floor, and with it their infos, is destroyed at the end
    // of the function.
    parent->removeFromParent();
    ResidentViewPool::getInstance()->releaseAll();
}
BENCHMARK(BM_FloorScrollPooled)->Unit(benchmark::kMicrosecond);

void BM_FloorScrollFreshArmatures(benchmark::State& state) {
    engine::Scene* scene = world();  // first: setting the world up drains the autorelease pool
    engine::Node* parent = engine::Node::create();
    scene->addChild(parent);
    Floor floor(parent);
    freshUs = timeEach(state, [&] {
        floor.scroll();
        // Runs inside the timed step, so the fresh figure includes the cost of emptying the pool.
        ResidentViewPool::getInstance()->releaseAll();
    });
    state.counters["us_per_scroll"] = freshUs;
    parent->removeFromParent();
    ResidentViewPool::getInstance()->releaseAll();
}
BENCHMARK(BM_FloorScrollFreshArmatures)->Unit(benchmark::kMicrosecond);

// Armatures made for one list of kPortraits decorations, from an empty pool.
template <typename Build>
double armaturesFor(benchmark::State& state, Build&& build) {
    engine::Scene* scene = world();
    // Overwritten in each iteration: the result is the count for the last list, not a sum over the
    // lists.
    double made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResidentViewPool::getInstance()->releaseAll();
        engine::test::runFrames(1);  // lets go of what the last list left to the autorelease pool
        engine::Node* list = engine::Node::create();
        scene->addChild(list);
        state.ResumeTiming();
        build(list);
        state.PauseTiming();
        made = static_cast<double>(ResidentViewPool::getInstance()->createdCount());
        // Taken down untimed, after the count is read; only build(list) is measured.
        list->removeFromParent();
        state.ResumeTiming();
    }
    ResidentViewPool::getInstance()->releaseAll();
    engine::test::runFrames(1);
    return made;
}

void BM_DecorationPortraits(benchmark::State& state) {
    // Called ahead of armaturesFor because the tables read on the next line are loaded by it.
    world();
    DecorateCfg* decoration = Configures::decorates->begin()->second;
    portraitArmatures = armaturesFor(state, [decoration](engine::Node* list) {
        for (int i = 0; i < kPortraits; ++i) list->addChild(ResidentBoneView::create(10001, decoration));
    });
    state.counters["armatures"] = portraitArmatures;
}
BENCHMARK(BM_DecorationPortraits)->Unit(benchmark::kMicrosecond);

void BM_LiveDecorationFigures(benchmark::State& state) {
    world();
    // Made once, outside the timing, and declared here so that they outlive the views:
    // armaturesFor removes the last list and runs a frame before it returns.
    std::vector<std::unique_ptr<ResidentInfo>> residents;
    for (int i = 0; i < kPortraits; ++i)
        residents.push_back(std::make_unique<ResidentInfo>(Configures::residents->at(10001)));
    liveArmatures = armaturesFor(state, [&residents](engine::Node* list) {
        for (auto& r : residents) {
            auto* view = engine::create<ResidentView>(r.get());
            list->addChild(view);
            view->entryState(ResidentView::STATE_STILL);
        }
    });
    state.counters["armatures"] = liveArmatures;
}
BENCHMARK(BM_LiveDecorationFigures)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Needs both figures. With 10 us pooled and 30 us fresh, the ratio printed is 3.00.
    if (pooledUs > 0 && freshUs > 0)
        std::printf(
            "floor of %d residents into and out of sight: pooled %.2f us, fresh armatures %.2f us; ratio %.2f\n",
            kResidents, pooledUs, freshUs, freshUs / pooledUs);
    // With 20 live armatures against 1 for portraits the ratio is 20.0; it prints 0.0 when the
    // portrait count is zero.
    if (liveArmatures > 0)
        std::printf("%d decorations: portraits need %.0f armature(s), live figures %.0f; ratio %.1f\n", kPortraits,
                    portraitArmatures, liveArmatures, portraitArmatures > 0 ? liveArmatures / portraitArmatures : 0.0);
    benchmark::Shutdown();
    return 0;
}
