/*
 * Checks when scheduled callbacks fire, how much time they are handed, and what happens when
 * entries are added, removed or paused, including from inside a running callback. Closures are
 * scheduled under a pair of target address and key, the engine is stepped by hand with
 * test::runFrames, and what the closures recorded is compared afterwards. The timing rules form a
 * table run through one parameterised test. The other tests share a fixture, and the last ones go
 * through Node, which ties entries to an object's lifetime.
 */
#include <gmock/gmock.h>

#include <ostream>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/Node.h"
#include "engine/Scheduler.h"

using namespace engine;
using ::testing::ElementsAre;

namespace {

// One row of the timing table. Frames are numbered from 1, and firingFrames and dts run in
// parallel: the n-th call comes in frame firingFrames[n] and receives dts[n]. repeat counts the
// calls after the first, so repeat 2 means three calls.
struct TimingCase {
    const char* what;
    float interval;
    unsigned repeat;
    float delay;
    float dt;
    int frames;
    std::vector<int> firingFrames;
    std::vector<float> dts;
};
// Printed in test names and failures instead of the bytes of the case.
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.what; }

class SchedulerTiming : public EngineTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(SchedulerTiming, FiresAtTheExpectedFramesWithTheTimeAccountedFor) {
    const auto& c = GetParam();
    // The target is just an address that identifies the entry; its value is not read.
    int target = 0, frame = 0;
    std::vector<int> fired;
    std::vector<float> dts;
    Scheduler::instance().schedule(
        [&](float dt) {
        fired.push_back(frame);
        dts.push_back(dt);
        },
        &target, c.interval, c.repeat, c.delay, false, "k");
    // The closure reads frame by reference, so frames are run one at a time to make the recorded
    // number that of the frame in progress.
    for (frame = 1; frame <= c.frames; ++frame) test::runFrames(1, c.dt);
    EXPECT_EQ(fired, c.firingFrames) << c.what;
    // Exact float comparison works because the steps are multiples of a quarter, which binary
    // floats add without rounding.
    EXPECT_EQ(dts, c.dts) << c.what;
    // Rows with a finite repeat run more frames than their last call needs, so by now their entry
    // must have removed itself.
    EXPECT_EQ(Scheduler::instance().isScheduled("k", &target), c.repeat == kForever) << c.what;
}

// With delay 0 the first call comes in frame 1 whatever the interval, carrying just that frame's
// time: interval 0.5 at 0.25 a frame gives calls in frames 1, 3 and 5. Time beyond the interval is
// dropped: interval 0.75 at 0.5 a frame fires at 1.0 and restarts from 0, so the next call is in
// frame 4. Had the spare 0.25 been carried over, it would come in frame 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, SchedulerTiming,
    ::testing::Values(
        TimingCase{"every frame", 0, kForever, 0, 0.25f, 4, {1, 2, 3, 4}, {0.25f, 0.25f, 0.25f, 0.25f}},
        TimingCase{"half-second interval", 0.5f, kForever, 0, 0.25f, 6, {1, 3, 5}, {0.25f, 0.5f, 0.5f}},
        TimingCase{"once, no delay", 1.0f, 0, 0, 0.25f, 8, {1}, {0.25f}},
        TimingCase{"once after a delay", 0, 0, 1.0f, 0.25f, 8, {4}, {1.0f}},
        TimingCase{"delay then two repeats", 0.25f, 2, 0.5f, 0.25f, 10, {2, 3, 4}, {0.5f, 0.25f, 0.25f}},
        TimingCase{
            "elapsed restarts at 0 after a call", 0.75f, kForever, 0.75f, 0.5f, 6, {2, 4, 6}, {1.0f, 1.0f, 1.0f}},
        TimingCase{"at most one call a frame", 0.25f, kForever, 0, 1.0f, 3, {1, 2, 3}, {1.0f, 1.0f, 1.0f}},
        TimingCase{"one repeat", 0.5f, 1, 0, 0.25f, 8, {1, 3}, {0.25f, 0.5f}}),
    [](const ::testing::TestParamInfo<TimingCase>& info) { return testName(info.param.what); });

class SchedulerTest : public EngineTest {
protected:
    Scheduler& s = Scheduler::instance();
    std::vector<std::string> log;
    // Dummy targets: their addresses tell entries apart.
    int a = 0, b = 0, c = 0;
};

TEST_F(SchedulerTest, ReschedulingAPendingTargetAndKeyChangesNothing) {
    // Two frames of 0.25 fire an entry of interval 0.5 once, in the first frame. Had the second
    // call replaced the first entry, its interval of 0 would have logged "second" twice.
    s.schedule([&](float) { log.push_back("first"); }, &a, 0.5f, kForever, 0, false, "k");
    s.schedule([&](float) { log.push_back("second"); }, &a, 0, kForever, 0, false, "k");
    s.schedule([&](float) { log.push_back("other key"); }, &a, 0.5f, kForever, 0, false, "j");
    s.schedule([&](float) { log.push_back("other target"); }, &b, 0.5f, kForever, 0, false, "k");
    test::runFrames(2, 0.25f);
    EXPECT_THAT(log, ElementsAre("first", "other key", "other target"));
    EXPECT_EQ(s.entryCount(), 3u);
}

TEST_F(SchedulerTest, AnEntryRemovingItselfFinishesItsCallAndNeverRunsAgain) {
    int calls = 0;
    s.schedule(
        [&](float) {
        ++calls;
        // The closure goes on using its captures after this line, so the scheduler has to keep the
        // callable alive until it returns, even though the entry already counts as gone.
        s.unschedule("k", &a);
        EXPECT_FALSE(s.isScheduled("k", &a));
        log.push_back("after removal");
        },
        &a, 0, false, "k");
    s.schedule([&](float) { log.push_back("next"); }, &b, 0, false, "k");
    test::runFrames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_THAT(log, ElementsAre("after removal", "next", "next", "next"));
}

TEST_F(SchedulerTest, AnEntryRemovedBeforeItsTurnDoesNotRun) {
    // Entries run in the order they were scheduled, so this one removes b's entry before its turn
    // in the first frame. In the second frame the same call finds nothing to remove and has no
    // effect.
    s.schedule([&](float) { s.unschedule("k", &b); }, &a, 0, false, "k");
    s.schedule([&](float) { log.push_back("b"); }, &b, 0, false, "k");
    s.schedule([&](float) { log.push_back("c"); }, &c, 0, false, "k");
    test::runFrames(2);
    EXPECT_THAT(log, ElementsAre("c", "c"));
}

TEST_F(SchedulerTest, RemovedAndScheduledAgainDuringAFrameRunsFromTheNextFrame) {
    s.schedule(
        [&](float) {
        // The log is empty just in the first frame, so the swap happens once. The new entry takes
        // over the key of the removed one but sits out the frame in progress, which is why frame 1
        // logs "a" alone.
        if (log.empty()) {
            s.unschedule("k", &b);
            s.schedule([&](float) { log.push_back("b new"); }, &b, 0, false, "k");
        }
        log.push_back("a");
        },
        &a, 0, false, "k");
    s.schedule([&](float) { log.push_back("b old"); }, &b, 0, false, "k");
    test::runFrames(2);
    EXPECT_THAT(log, ElementsAre("a", "a", "b new"));
}

TEST_F(SchedulerTest, AOneShotMayScheduleItsOwnKeyAgainFromItsCall) {
    int calls = 0;
    // The closure passes itself on by name, so it needs a named std::function captured by
    // reference; that variable has to outlive the frames that run it.
    std::function<void(float)> again = [&](float) {
        ++calls;
        // A one-shot must stop counting as pending before its call starts. Otherwise this would be
        // a duplicate of a pending target and key, which is ignored, and the chain would end after
        // one call. Three frames give three calls and leave a fourth pending.
        s.scheduleOnce(again, &a, 0, "k");
    };
    s.scheduleOnce(again, &a, 0, "k");
    test::runFrames(3);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(s.isScheduled("k", &a));
}

TEST_F(SchedulerTest, PausedEntriesKeepTheirElapsedTimeAndRunAfterResume) {
    std::vector<float> dts;
    s.schedule([&](float dt) { dts.push_back(dt); }, &a, 1.0f, kForever, 1.0f, false, "k");
    // Half of the 1.0 delay passes here. The eight paused frames would add 2.0 but count for
    // nothing, so after resuming, 0.75 is still too early and the next frame reaches 1.0.
    test::runFrames(2, 0.25f);
    s.pause(&a);
    EXPECT_TRUE(s.isPaused("k", &a));
    test::runFrames(8, 0.25f);
    EXPECT_TRUE(dts.empty());
    s.resume(&a);
    test::runFrames(1, 0.25f);
    EXPECT_TRUE(dts.empty());
    test::runFrames(1, 0.25f);
    EXPECT_THAT(dts, ElementsAre(1.0f));
}

TEST_F(SchedulerTest, AnEntryScheduledPausedWaitsForResume) {
    s.schedule([&](float) { log.push_back("ran"); }, &a, 0, true, "k");
    test::runFrames(3);
    EXPECT_TRUE(log.empty());
    s.resume(&a);
    test::runFrames(1);
    EXPECT_THAT(log, ElementsAre("ran"));
}

TEST_F(SchedulerTest, UnscheduleAllTouchesOnlyThatTarget) {
    s.schedule([&](float) { log.push_back("a1"); }, &a, 0, false, "one");
    s.schedule([&](float) { log.push_back("b"); }, &b, 0, false, "one");
    s.schedule([&](float) { log.push_back("a2"); }, &a, 0, false, "two");
    // Keys come back in the order they were scheduled.
    EXPECT_THAT(s.keysOf(&a), ElementsAre("one", "two"));
    s.unscheduleAll(&a);
    test::runFrames(1);
    EXPECT_THAT(log, ElementsAre("b"));
    EXPECT_TRUE(s.keysOf(&a).empty());
}

TEST_F(SchedulerTest, ANodeTargetLivesUntilItsCallReturns) {
    Retained<Scene> scene(Scene::create());
    Node* node = Node::create();
    scene->addChild(node);
    // Draining the pool drops the reference that create() left there. Without it the node would
    // outlive its removal anyway and the test would prove nothing.
    AutoreleasePool::drain();
    ASSERT_EQ(node->referenceCount(), 1) << "only the parent holds it";
    bool aliveAfterRemoval = false;
    node->schedule(
        [&](float) {
        // With its last reference gone, the node survives to the next line just because the
        // scheduler holds its target during the call. Once the frame is over the live count is 0.
        node->removeFromParent();  // the parent held the last reference
        aliveAfterRemoval = Object::liveCount("Node") == 1;
        },
        0, "k");
    test::runFrames(1);
    EXPECT_TRUE(aliveAfterRemoval);
    EXPECT_EQ(Object::liveCount("Node"), 0u);
}

TEST_F(SchedulerTest, ANodeForgetsItsEntriesWhenDestroyed) {
    {
        Retained<Node> node(Node::create());
        node->schedule([&](float) { log.push_back("tick"); }, 0, "k");
        node->enableUpdate();
        EXPECT_EQ(s.entryCount(), 2u);
        test::runFrames(1);
    }
    // No frame runs between the closing brace and this check, so the node's destruction itself
    // must drop both the timer and the update entry.
    EXPECT_EQ(s.entryCount(), 0u);
    test::runFrames(1);
    EXPECT_THAT(log, ElementsAre("tick"));
}

// Sums the time passed to update, so that four frames of 0.25 give 1.0 and a disabled update
// leaves the sum standing.
class Counter : public Node {
public:
    void update(float dt) override { total += dt; }
    double total = 0;
};

TEST_F(SchedulerTest, EnableUpdateCallsUpdateEachFrameUnderItsKey) {
    Retained<Counter> n(create<Counter>());
    n->enableUpdate();
    EXPECT_TRUE(n->isScheduled("update"));
    test::runFrames(4, 0.25f);
    EXPECT_DOUBLE_EQ(n->total, 1.0);
    n->disableUpdate();
    test::runFrames(4, 0.25f);
    EXPECT_DOUBLE_EQ(n->total, 1.0);
}

}  // namespace
