/*
 * Times an engine frame and a tap on a large scene, and divides each by plain work of the same
 * kind done in the same run. Every benchmark builds its own World, which resets the engine's
 * global state, so only one may exist at a time. The baselines then run on that scene before the
 * measured loop, while the idle-node benchmark takes its two cases in turn inside the loop. The
 * tap benchmarks check the click count afterwards, since a tap that missed would have timed the
 * wrong path.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/Figures.h"
#include "engine/Actions.h"
#include "engine/Armature.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Input.h"
#include "engine/Node.h"
#include "engine/TestHooks.h"
#include "engine/ui/Widgets.h"

using namespace engine;

namespace {

// The figure names below spell out their node counts as text, so a change to these numbers or to
// the scene's shape needs the names changed as well.
constexpr int kNodes = 5000;
constexpr int kActions = 500;
constexpr int kArmatures = 200;

using Clock = std::chrono::steady_clock;

// The mean time of one of n rounds, in microseconds: 3 ms over 1,500 rounds gives 2. n must be
// above zero.
double microsSince(Clock::time_point t0, std::int64_t n) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / double(n);
}

// A scene of 50 layers of 100 nodes (every fifth a button), with looping actions and armatures
// on some of them, and one button at the very back of the first layer.
struct World {
    Scene* scene = nullptr;
    // Plain pointers into the scene's tree, which World does not own; they are of no use once the
    // engine is reset.
    std::vector<Node*> nodes;
    std::vector<Node*> moved;
    std::string dir;
    int clicks = 0;

    World() {
        test::resetEngine();
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a string literal.
        char tmpl[] = "/tmp/wareloft-ui-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before Armatures::load reads it.
        std::ofstream(dir + "/arm.json") << R"({"armatures": [{"name": "a", "box": [0, 0, 10, 10],
            "bones": [{"name": "b"}], "movements": [{"name": "m", "frames": 30, "loop": true}]}]})";
        Files::instance().setResourceRoot(dir + "/");
        Files::instance().setSearchPaths({""});
        Armatures::load("arm.json");
        scene = Scene::create();
        Director::instance().runFirst(scene);
        int made = 0;
        for (int l = 0; l < 50; ++l) {
            Node* layer = Node::create();
            layer->setContentSize(1080, 1920);
            scene->addChild(layer, l);
            ++made;
            // The layer itself is one of its hundred, hence 99 children: 50 * (1 + 99) makes
            // exactly kNodes, and nodes ends with 4,950 entries.
            for (int i = 0; i < 99 && made < kNodes; ++i, ++made) {
                Node* n;
                if (i % 5 == 0) {
                    auto* b = ui::Button::create();
                    b->setContentSize(40, 40);
                    n = b;
                } else {
                    n = Node::create();
                    n->setContentSize(20, 20);
                }
                // Off to the right of the tapped point, so only the back button is hit.
                n->setPosition(float((i * 37) % 1000 + 1100), float((l * 41 + i * 13) % 1900));
                layer->addChild(n, i % 3);
                nodes.push_back(n);
            }
        }
        for (int i = 0; i < kActions; ++i) {
            // The stride spreads the actions over the layers without repeating a node: the last
            // index is 499 * 7 = 3,493, below 4,950. The armatures' stride of 11 likewise ends at
            // 2,189.
            Node* n = nodes[std::size_t(i) * 7 % nodes.size()];
            moved.push_back(n);
            // The two moves cancel out, so a node swings by 10 and does not drift towards the
            // tapped point however long the run lasts.
            runAction(
                n, action::forever(action::sequence({action::moveBy(0.5f, {10, 0}), action::moveBy(0.5f, {-10, 0})})));
        }
        for (int i = 0; i < kArmatures; ++i) {
            Armature* a = Armature::create("a");
            nodes[std::size_t(i) * 11 % nodes.size()]->addChild(a);
            a->play("m");
        }
        auto* target = ui::Button::create();
        target->setContentSize(100, 100);
        target->setPosition(50, 50);
        int* c = &clicks;
        target->setClickHandler([c](ui::Widget*) { ++*c; });
        // The other children of this layer have orders 0 to 2, so -10 puts the button behind them,
        // and a tap has the whole scene to get past first.
        scene->treeChildren().front()->addChild(target, -10);
        test::runFrames(2);
    }
    ~World() {
        test::resetEngine();
        // With an error code the removal cannot throw out of the destructor if the folder is
        // already gone or busy.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

std::size_t countTree(const Node* n) {
    std::size_t c = 1;
    for (const Node* k : n->treeChildren()) c += countTree(k);
    return c;
}

// The least plain work a frame stands for: one position write per action and one clock step per
// armature, over plain pointers.
double plainFrameMicros(World& w) {
    // Writes real node positions and leaves the moved nodes at x near 20, on the tapped side of
    // the scene. Only BM_Frame, which never taps, may use it on its World.
    std::vector<double> clocks(kArmatures);
    float t = 0;
    const int n = 2000;
    auto t0 = Clock::now();
    for (int k = 0; k < n; ++k) {
        t += 0.01f;
        for (Node* m : w.moved) m->setPosition(t, m->position().y);
        for (double& c : clocks) c += 1.0;
        benchmark::DoNotOptimize(clocks.data());
    }
    return microsSince(t0, n);
}

// A bare walk of the whole tree in dispatch order, reading what a hit test reads.
float walk(const Node* n) {
    // The sum is handed back up to the caller's DoNotOptimize, so the compiler cannot drop the
    // reads.
    float s = n->position().x + n->contentSize().width;
    const auto& k = n->treeChildren();
    for (std::size_t i = k.size(); i > 0; --i) s += walk(k[i - 1]);
    return s;
}

double bareWalkMicros(World& w) {
    const int n = 500;
    auto t0 = Clock::now();
    for (int k = 0; k < n; ++k) benchmark::DoNotOptimize(walk(w.scene));
    return microsSince(t0, n);
}

void BM_Frame(benchmark::State& state) {
    World w;
    auto& d = Director::instance();
    const double baseline = plainFrameMicros(w);
    std::int64_t n = 0;
    auto t0 = Clock::now();
    for (auto _ : state) {
        d.mainLoop(1.0f / 60.0f);
        ++n;
    }
    const double frame = microsSince(t0, n);
    state.counters["nodes"] = double(countTree(w.scene));
    state.counters["actions"] = double(runningActionCount());
    state.counters["armatures"] = kArmatures;
    state.counters["plain_loop_us"] = baseline;
    state.counters["x_plain_loop"] = frame / baseline;
    figures::report(state, "engine frame of 5,402 nodes", frame, "us", figures::atMost(1000));
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

void BM_Touch(benchmark::State& state) {
    World w;
    const double baseline = bareWalkMicros(w);
    std::int64_t n = 0;
    auto t0 = Clock::now();
    for (auto _ : state) {
        Input::tap(100, 100);
        ++n;
    }
    const double touch = microsSince(t0, n);
    // Exactly one click per tap is expected. An error here also keeps the figure from being
    // printed, because the reporter passes over failed runs.
    if (w.clicks != n) state.SkipWithError("the tap missed its button");
    state.counters["nodes"] = double(countTree(w.scene));
    state.counters["touch_us"] = touch;
    state.counters["bare_walk_us"] = baseline;
    figures::report(state, "touch through 5,402 nodes over a bare walk", touch / baseline, "x", figures::atMost(1.5));
}
BENCHMARK(BM_Touch)->Unit(benchmark::kMicrosecond);

// The same tap, in turns without and with 20,000 more nodes that take no touches beside the buttons:
// what a tap costs must not grow with them.
void BM_TouchBesideIdleNodes(benchmark::State& state) {
    World w;
    constexpr int kIdle = 20000;
    // These keep the detached subtrees alive between rounds, when no layer holds them.
    std::vector<Retained<Node>> holders;
    std::vector<Node*> layers(w.scene->treeChildren().begin(), w.scene->treeChildren().end());
    for (std::size_t l = 0; l < layers.size(); ++l) {
        Node* h = Node::create();
        // Shared over the 50 layers, this is 400 idle nodes under each holder.
        for (int i = 0; i < kIdle / int(layers.size()); ++i) {
            Node* n = Node::create();
            n->setContentSize(20, 20);
            n->setPosition(float((i * 53) % 1000), float((int(l) * 29 + i * 17) % 1900));
            h->addChild(n, i % 3 - 1);
        }
        holders.emplace_back(h);
    }
    // Keeps its own clock, so attaching and detaching the holders between calls counts in neither
    // sum.
    auto taps = [&](int n) {
        auto t0 = Clock::now();
        for (int i = 0; i < n; ++i) Input::tap(100, 100);
        return microsSince(t0, n);
    };
    double without = 0, with = 0;
    std::int64_t rounds = 0;
    for (auto _ : state) {
        // Both cases run in every round, so a slow spell of the machine touches both sums and
        // largely drops out of their ratio.
        without += taps(100);
        for (std::size_t l = 0; l < layers.size(); ++l) layers[l]->addChild(holders[l].get(), 1);
        with += taps(100);
        for (auto& h : holders) h->removeFromParent(false);
        ++rounds;
    }
    // Each round taps 100 times without the idle nodes and 100 times with them.
    if (w.clicks != rounds * 200) state.SkipWithError("a tap missed its button");
    state.counters["nodes_with"] = double(countTree(w.scene) + kIdle);
    state.counters["touch_us"] = without / double(rounds);
    state.counters["touch_beside_idle_us"] = with / double(rounds);
    figures::report(state, "touch beside 20,000 more idle nodes over without them", with / without, "x",
                    figures::atMost(1.1));
}
BENCHMARK(BM_TouchBesideIdleNodes)->Unit(benchmark::kMillisecond);

}  // namespace

WARELOFT_BENCHMARK_MAIN();
