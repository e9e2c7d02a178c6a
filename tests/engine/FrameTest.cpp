/*
 * Drives the engine's frame loop by hand and checks the order of work inside a frame, the frame in
 * which handed-over work runs, and how the director deals with scenes, views and time. Frames run
 * only when a test asks for them, so state can be looked at between two of them. Callbacks write
 * into the fixture's log or into locals by reference, which ties them to the life of the test.
 * Tests that provoke an engine error set expectedErrors, which the base fixture compares at the
 * end.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "engine/Director.h"
#include "engine/Hooks.h"
#include "engine/MainThread.h"
#include "engine/Node.h"
#include "engine/Scheduler.h"

using namespace engine;
using ::testing::ElementsAre;

namespace {

// Makes the moment of destruction visible as a log entry. It holds a reference, so the log has to
// outlive it.
class Probe : public Object {
public:
    explicit Probe(std::vector<std::string>& log) : log_(log) {}
    ~Probe() override { log_.push_back("destroyed"); }
    std::vector<std::string>& log_;
};

class FrameTest : public EngineTest {
protected:
    // The phase callbacks can hold a reference to this test's log, so both are cleared while the
    // log still exists, before the base fixture resets the engine.
    void TearDown() override {
        detail::setFramePhase(FramePhase::Actions, nullptr);
        detail::setFramePhase(FramePhase::Armatures, nullptr);
        EngineTest::TearDown();
    }
    std::vector<std::string> log;
    // Only the addresses are used: they serve as two distinct targets for scheduler entries.
    int a = 0, b = 0;
};

// The parts are registered in another order than the one expected, with the post after the
// scheduler entries, so the log shows the frame's own order. The two entries keep the order in
// which they were scheduled. The probe goes last, when the pool drops its reference.
TEST_F(FrameTest, StepsRunInOrderQueueSchedulerActionsArmaturesPool) {
    auto& s = Scheduler::instance();
    s.schedule([&](float) { log.push_back("entry a"); }, &a, 0, false, "k");
    s.schedule([&](float) { log.push_back("entry b"); }, &b, 0, false, "k");
    detail::setFramePhase(FramePhase::Actions, [&](float) { log.push_back("actions"); });
    detail::setFramePhase(FramePhase::Armatures, [&](float) { log.push_back("armatures"); });
    MainThread::post([&] { log.push_back("queue"); });
    (new Probe(log))->autorelease();

    test::runFrames(1);
    EXPECT_THAT(log, ElementsAre("queue", "entry a", "entry b", "actions", "armatures", "destroyed"));
}

TEST_F(FrameTest, WorkHandedOverDuringAFrameRunsInTheNextOne) {
    auto& s = Scheduler::instance();
    s.schedule(
        [&](float) {
        // The entry runs in every frame. Without this guard the second frame would post and
        // schedule once more.
        if (log.empty()) {
            log.push_back("first");
            MainThread::post([&] { log.push_back("posted"); });
            s.schedule([&](float) { log.push_back("scheduled"); }, &b, 0, 0, 0, false, "late");
        }
        },
        &a, 0, false, "k");
    test::runFrames(1);
    EXPECT_THAT(log, ElementsAre("first"));
    test::runFrames(1);
    // In the second frame the queue comes before the scheduler, hence "posted" ahead of
    // "scheduled".
    EXPECT_THAT(log, ElementsAre("first", "posted", "scheduled"));
}

// The queue runs ahead of the scheduler, so the entry is already there when the scheduler's turn
// comes in the same frame, and still has to wait.
TEST_F(FrameTest, AnEntryScheduledFromAPostedFunctionFirstRunsNextFrame) {
    MainThread::post(
        [&] { Scheduler::instance().schedule([&](float) { log.push_back("entry"); }, &a, 0, false, "k"); });
    test::runFrames(1);
    EXPECT_TRUE(log.empty()) << "the entry did not exist when the frame began";
    test::runFrames(1);
    EXPECT_THAT(log, ElementsAre("entry"));
}

TEST_F(FrameTest, APostFromInsideAPostedFunctionWaitsAFrame) {
    MainThread::post([&] {
        log.push_back("outer");
        MainThread::post([&] { log.push_back("inner"); });
    });
    test::runFrames(1);
    EXPECT_THAT(log, ElementsAre("outer"));
    // The inner post is counted as pending after the frame. A function that posts itself again
    // therefore runs once per frame and cannot keep one frame going forever.
    EXPECT_EQ(MainThread::pending(), 1u);
    test::runFrames(1);
    EXPECT_THAT(log, ElementsAre("outer", "inner"));
}

TEST_F(FrameTest, PostsFromSeveralThreadsKeepEachThreadsOrderAndAllArrive) {
    constexpr int kThreads = 4, kEach = 500;
    // The posted functions run in frames on the test's own thread, so these vectors need no lock
    // although four threads post.
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread waits until all have started, so that their posts overlap instead of
            // coming one thread after another.
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            for (int i = 0; i < kEach; ++i) MainThread::post([&seen, t, i] { seen[t].push_back(i); });
        });
    }
    // Frames run while the threads post.
    ASSERT_TRUE(test::pumpUntil(
        [&] {
        std::size_t n = 0;
        for (auto& v : seen) n += v.size();
        return n == kThreads * kEach;
        },
        10.0));
    for (auto& th : threads) th.join();
    // Each thread's numbers have to arrive as 0 to 499 without a gap or a swap. How the threads
    // interleave is left open.
    std::vector<int> expected(kEach);
    for (int i = 0; i < kEach; ++i) expected[i] = i;
    for (auto& v : seen) EXPECT_EQ(v, expected);
}

// The time-outs are ten seconds where the wait must end at once: the difference is what is
// checked, not a speed.
TEST_F(FrameTest, WaitForPostSleepsUntilWorkIsHandedOverOrTheTimeIsUp) {
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    using std::chrono::steady_clock;
    auto start = steady_clock::now();
    EXPECT_FALSE(MainThread::waitForPost(milliseconds(30)));
    EXPECT_GE(steady_clock::now() - start, milliseconds(30));

    MainThread::post([&] { log.push_back("waiting"); });
    start = steady_clock::now();
    EXPECT_TRUE(MainThread::waitForPost(seconds(10))) << "work already waiting";
    // Waiting does not take the work out of the queue, so a second wait returns at once as well.
    EXPECT_TRUE(MainThread::waitForPost(seconds(10))) << "until it has run";
    EXPECT_LT(steady_clock::now() - start, seconds(5));
    // Empties the queue, so that the next wait really has to sleep until the other thread posts.
    test::runFrames(1);

    std::thread poster([&] {
        std::this_thread::sleep_for(milliseconds(50));
        MainThread::post([&] { log.push_back("handed over"); });
    });
    start = steady_clock::now();
    EXPECT_TRUE(MainThread::waitForPost(seconds(10)));
    EXPECT_LT(steady_clock::now() - start, seconds(5)) << "woken by the post";
    poster.join();
    test::runFrames(1);
    EXPECT_THAT(log, ElementsAre("waiting", "handed over"));
    EXPECT_FALSE(MainThread::waitForPost(milliseconds(1))) << "nothing left";
}

TEST_F(FrameTest, PumpUntilGivesUpAfterTheRealTimeout) {
    EXPECT_FALSE(test::pumpUntil([] { return false; }, 0.02));
    EXPECT_GT(test::frameCount(), 0u);
    const auto frames = test::frameCount();
    // With a time-out of zero the call can succeed only if the predicate is asked before time is
    // looked at.
    EXPECT_TRUE(test::pumpUntil([] { return true; }, 0.0));
    EXPECT_EQ(test::frameCount(), frames) << "a predicate already true runs no frame";
}

TEST_F(FrameTest, PostsRunInHandOverOrder) {
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) MainThread::post([&order, i] { order.push_back(i); });
    EXPECT_TRUE(order.empty()) << "a post never runs inside the call";
    test::runFrames(1);
    EXPECT_THAT(order, ElementsAre(0, 1, 2, 3, 4));
}

TEST_F(FrameTest, FrameCountAndGameTimeAccumulateTheDts) {
    // Four steps of 0.25 add up to exactly 1.0, as a quarter has an exact binary form.
    test::runFrames(4, 0.25f);
    EXPECT_EQ(test::frameCount(), 4u);
    EXPECT_DOUBLE_EQ(test::gameTime(), 1.0);
    Director::instance().mainLoop(-1.0f);
    EXPECT_EQ(test::frameCount(), 5u);
    EXPECT_DOUBLE_EQ(test::gameTime(), 1.0) << "a negative dt counts as 0";
    // One second of game time takes 60 frames, so the default step is a sixtieth of a second.
    EXPECT_EQ(test::runFor(1.0), 60);
}

TEST_F(FrameTest, StoppedDrawingRunsNothingAndTheFirstFrameBackIsClamped) {
    auto& d = Director::instance();
    std::vector<float> dts;
    Scheduler::instance().schedule([&](float dt) { dts.push_back(dt); }, &a, 0, false, "k");
    d.stopDrawing();
    // A frame while drawing is stopped neither reaches the scheduler nor counts.
    d.mainLoop(0.5f);
    EXPECT_TRUE(dts.empty());
    EXPECT_EQ(test::frameCount(), 0u);
    d.startDrawing();
    d.mainLoop(30.0f);  // time away
    d.mainLoop(0.5f);
    // The 30 seconds away arrive as one ordinary frame interval. Only the first frame after the
    // start is treated so: the 0.5 after it passes unchanged.
    EXPECT_THAT(dts, ElementsAre(d.frameInterval(), 0.5f));
}

TEST_F(FrameTest, EndStopsTheFrames) {
    auto& d = Director::instance();
    d.end();
    EXPECT_TRUE(d.hasEnded());
    test::runFrames(3);
    EXPECT_EQ(test::frameCount(), 0u);
}

// The entry calls the loop again each time it runs, so without the refusal the calls would nest
// without end. The refused call adds neither a run nor a frame, only the one error expected below.
TEST_F(FrameTest, ANestedMainLoopIsAnEngineErrorAndRunsNothing) {
    int calls = 0;
    Scheduler::instance().schedule(
        [&](float) {
        ++calls;
        Director::instance().mainLoop(0.1f);
        },
        &a, 0, false, "k");
    test::runFrames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(test::frameCount(), 1u);
    expectedErrors = 1;
}

TEST_F(FrameTest, ReplaceRunningCleansUpAndReleasesTheOldSceneAtOnce) {
    auto& d = Director::instance();
    d.keepSceneLog(true);
    Scene* first = Scene::create();
    first->setName("first");
    d.runFirst(first);
    int ticks = 0;
    first->schedule([&](float) { ++ticks; }, 0, "tick");
    test::runFrames(1);  // drains the pool: the director holds the only reference now
    EXPECT_EQ(ticks, 1);
    Scene* second = Scene::create();
    second->setName("second");
    ASSERT_EQ(first->referenceCount(), 1);
    // The test's own reference raises the count from 1 to 2. When the director drops its reference
    // the count is 1 again, and the scene can still be asked about its state instead of being
    // destroyed.
    Retained<Scene> keep(first);
    d.replaceRunning(second);
    EXPECT_EQ(d.runningScene(), second);
    EXPECT_EQ(first->referenceCount(), 1) << "the director let go of the old scene";
    EXPECT_FALSE(first->isScheduled("tick")) << "the old scene was cleaned up";
    EXPECT_TRUE(second->isRunning());
    EXPECT_FALSE(first->isRunning());
    EXPECT_THAT(d.sceneLog(), ElementsAre("run first", "replace second"));
}

// The game changes scenes for as long as it runs and keeps no log of them; a test that asks for
// one gets the latest, until a reset.
TEST_F(FrameTest, TheSceneLogIsKeptOnlyWhenAskedForAndOnlyTheLatestChanges) {
    auto& d = Director::instance();
    // No frame runs here to empty the pool, so it is drained by hand and the references held there
    // do not pile up over the loops.
    auto change = [&d](const std::string& name) {
        Scene* s = Scene::create();
        s->setName(name);
        d.replaceRunning(s);
        AutoreleasePool::drain();
    };
    for (int i = 0; i < 10; ++i) change("unlogged");
    EXPECT_TRUE(d.sceneLog().empty()) << "not asked for";
    d.keepSceneLog(true);
    // Three times the capacity pushes old entries out, so the size has to stay at the limit while
    // the last change is still found at the back.
    for (std::size_t i = 0; i < Director::kSceneLogSize * 3; ++i) change("many");
    change("last");
    const auto sceneLog = d.sceneLog();
    ASSERT_EQ(sceneLog.size(), Director::kSceneLogSize);
    EXPECT_EQ(sceneLog.front(), "replace many");
    EXPECT_EQ(sceneLog.back(), "replace last");
    d.reset();
    EXPECT_TRUE(d.sceneLog().empty());
    change("after");
    EXPECT_TRUE(d.sceneLog().empty()) << "a reset stops the log";
}

// The second call leaves the first scene running and counts as one engine error.
TEST_F(FrameTest, RunFirstTwiceIsRefused) {
    auto& d = Director::instance();
    Scene* s = Scene::create();
    d.runFirst(s);
    d.runFirst(Scene::create());
    EXPECT_EQ(d.runningScene(), s);
    expectedErrors = 1;
}

TEST_F(FrameTest, ShowAllViewportAndTouchConversion) {
    View* v = View::create("t");
    v->setFrameSize(1080, 2400);
    v->setDesignSize(1080, 1920);
    // The smaller of the two ratios is the scale: 1080/1080 is 1 and 2400/1920 is 1.25, so it is
    // 1. The design then fills 1920 of 2400 pixels in height, and the remaining 480 are split into
    // 240 below and above.
    EXPECT_FLOAT_EQ(v->scaleX(), 1.0f);
    EXPECT_EQ(v->viewport(), (Rect{{0, 240}, {1080, 1920}}));
    v->setFrameSize(540, 1920);
    // Now the width gives 0.5 and the height 1, so the design takes 540 by 960 pixels and (1920 -
    // 960) / 2 = 480 stay free on either side.
    EXPECT_FLOAT_EQ(v->scaleX(), 0.5f);
    EXPECT_EQ(v->viewport(), (Rect{{0, 480}, {540, 960}}));
    // Pixel y down at the viewport's top-left is the design's top-left.
    EXPECT_EQ(v->toDesign(0, 480), (Vec2{0, 1920}));
    // Pixel y 960 is 480 below the viewport's top, which is 960 design points at scale 0.5.
    // Counted up from the bottom that is 1920 - 960 = 960.
    EXPECT_EQ(v->toDesign(270, 960), (Vec2{540, 960}));
    Director::instance().setView(v);
    EXPECT_EQ(Director::instance().windowSize(), (Size{1080, 1920}));
}

TEST_F(FrameTest, ContextAttributesHoldForTheViewAndEveryLaterOne) {
    const ContextAttributes attributes{5, 6, 5, 0, 24, 8};
    // With no view installed, the attributes have to be kept by the director until one arrives.
    Director::instance().setView(nullptr);
    Director::instance().setContextAttributes(attributes);
    View* later = View::create("later");
    EXPECT_EQ(later->contextAttributes(), ContextAttributes{}) << "a view alone keeps the defaults";
    Director::instance().setView(later);
    EXPECT_EQ(later->contextAttributes(), attributes);
    View* replaced = View::create("replaced");
    Director::instance().setView(replaced);
    EXPECT_EQ(replaced->contextAttributes(), attributes);
    const ContextAttributes changed{8, 8, 8, 8, 16, 0};
    // Set while a view is installed, the attributes reach it at once and not only the next one.
    Director::instance().setContextAttributes(changed);
    EXPECT_EQ(replaced->contextAttributes(), changed);
    Director::instance().reset();
    View* fresh = View::create("fresh");
    Director::instance().setView(fresh);
    EXPECT_EQ(fresh->contextAttributes(), ContextAttributes{}) << "a fresh director sets none";
}

TEST_F(FrameTest, ViewTouchesReachTheTouchSinkInDesignPoints) {
    std::vector<std::string> got;
    detail::setTouchSink([&](TouchPhase p, int id, float x, float y) {
        got.push_back(std::to_string(static_cast<int>(p)) + ":" + std::to_string(id) + "@" +
                      std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
    });
    View* v = View::create("t");
    v->setFrameSize(540, 960);
    v->setDesignSize(1080, 1920);
    // The frame is half the design size and has no bars, so pixel x 100 becomes 200. Pixel y 0 at
    // the top becomes 1920, and 960 at the bottom becomes 0.
    v->touchesBegan({3}, {100}, {0});
    v->touchesEnded({3}, {100}, {960});
    // The sink writes into a local vector, so it is taken out before that goes.
    detail::setTouchSink(nullptr);
    EXPECT_THAT(got, ElementsAre("0:3@200,1920", "2:3@200,0"));
}

// The hooks run inside the shutdown call, in reverse order, so one registered later can still use
// what an earlier one will take down.
TEST_F(FrameTest, ShutdownRunsItsHooksLastRegisteredFirst) {
    onShutdown([&] { log.push_back("first"); });
    onShutdown([&] { log.push_back("second"); });
    shutdown();
    EXPECT_THAT(log, ElementsAre("second", "first"));
}

}  // namespace
