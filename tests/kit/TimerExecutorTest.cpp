/*
 * Checks named delayed tasks and the small executors that run work at once or on the main thread.
 * Time passes only when a test calls runFor or runFrames, so a task cannot fire between those
 * calls and the counts are exact. TimerExecutor keeps one entry per name, and several tests turn
 * on what that entry does and does not control.
 */
#include "KitFixture.h"

#include "engine/Scheduler.h"
#include "kit/Executors.h"
#include "kit/TimerExecutor.h"

#include <atomic>
#include <thread>

namespace {

class TimerExecutorTest : public KitFixture {
protected:
    TimerExecutor* timers = TimerExecutor::getInstance();
};

TEST_F(TimerExecutorTest, RunsOnceAfterItsDelayOnTheMainThread) {
    int runs = 0;
    bool onMain = false;
    timers->runDelayTask(
        "splashCallback",
        [&] {
        ++runs;
        onMain = engine::MainThread::isMainThread();
        },
        2000);
    // The delay is in milliseconds and runFor takes seconds: 1.9 stops short of the 2000, and 0.2
    // more passes it.
    engine::test::runFor(1.9);
    EXPECT_EQ(runs, 0);
    engine::test::runFor(0.2);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(onMain);
    engine::test::runFor(5.0);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(timers->hasTask("splashCallback")) << "the entry stays after the run";
}

TEST_F(TimerExecutorTest, ZeroDelayRunsOnALaterFrameNotWithinTheCall) {
    int runs = 0;
    timers->runDelayTask(
        "now", [&] { ++runs; }, 0);
    EXPECT_EQ(runs, 0);
    engine::test::runFrames(3);
    EXPECT_EQ(runs, 1);
}

TEST_F(TimerExecutorTest, ASecondTaskOfTheSameNameTakesOverCancelling) {
    int first = 0, second = 0;
    timers->runDelayTask(
        "same", [&] { ++first; }, 500);
    timers->runDelayTask(
        "same", [&] { ++second; }, 500);
    // The name now leads only to the second task. The first has lost its entry, so it cannot be
    // cancelled by name and still runs.
    timers->cancelDelayTask("same");
    EXPECT_FALSE(timers->hasTask("same"));
    engine::test::runFor(1.0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    // Cancelling an unknown name does nothing, and the next task runs as usual.
    timers->cancelDelayTask("never-started");
    timers->runDelayTask(
        "later", [&] { ++second; }, 100);
    engine::test::runFor(0.5);
    EXPECT_EQ(second, 1);
}

TEST_F(TimerExecutorTest, WorkersGoOnceTheyCanNoLongerFire) {
    // Other workers may be alive already, so the checks count from this number and not from zero.
    const std::size_t before = engine::Object::liveCount("GLThreadWorker");
    timers->runDelayTask(
        "gone", [] {}, 100);
    timers->runDelayTask(
        "gone", [] {}, 100);
    engine::test::runFor(0.5);
    // Both tasks have fired. The first worker went because nothing holds it any more; the second
    // is still held by its entry until the cancel below.
    EXPECT_EQ(engine::Object::liveCount("GLThreadWorker"), before + 1) << "only the table's latest stays";
    timers->cancelDelayTask("gone");
    engine::test::runFrames(1);
    EXPECT_EQ(engine::Object::liveCount("GLThreadWorker"), before);
}

TEST_F(TimerExecutorTest, TasksStartedOnOtherThreadsRunOnTheMainThread) {
    std::atomic<int> runs{0};
    std::atomic<bool> allOnMain{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing t while the
        // threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                const std::string name = std::to_string(t) + "-" + std::to_string(i);
                timers->runDelayTask(
                    name,
                    [&] {
                    if (!engine::MainThread::isMainThread()) allOnMain = false;
                    ++runs;
                    },
                    50);
                // Cancels i = 0, 5, 10, 15 and 20, five tasks in each of four threads, which
                // leaves 80 of 100. No task can fire before its cancel, since time moves only
                // after the joins.
                if (i % 5 == 0) timers->cancelDelayTask(name);
            }
        });
    }
    for (auto& t : threads) t.join();
    engine::test::runFor(0.5);
    EXPECT_EQ(runs.load(), 80);
    EXPECT_TRUE(allOnMain.load());
}

TEST_F(TimerExecutorTest, CallbackersRunNowOrOnTheMainThread) {
    int runs = 0;
    SyncCallbacker now;
    now.callback([&] { ++runs; });
    EXPECT_EQ(runs, 1);

    GLThreadCallbacker later;
    later.callback([&] { ++runs; });
    EXPECT_EQ(runs, 1);
    engine::test::runFrames(1);
    EXPECT_EQ(runs, 2);

    SingleThreadExecutor executor;
    // Called through the base type to check that the override is reached; like the callbacker
    // above, it waits for a frame.
    ThreadExecutor& base = executor;
    base.run([&] { ++runs; });
    EXPECT_EQ(runs, 2);
    engine::test::runFrames(1);
    EXPECT_EQ(runs, 3);
}

}  // namespace
