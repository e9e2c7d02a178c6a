#include <algorithm>
#include <atomic>
#include <ostream>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "TimerFixture.h"
#include "engine/Scheduler.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

constexpr int kForever = TimerManager::REPEAT_FOREVER;

struct FiringCase {
    const char* name;
    float interval;
    float delay;
    int repeat;
    std::vector<float> frames;
    std::vector<int> firingTicks;  // 1-based
};
// Printed in test names and failures instead of the bytes of the case.
void PrintTo(const FiringCase& c, std::ostream* os) { *os << c.name; }

std::vector<float> repeated(float dt, int n) { return std::vector<float>(static_cast<std::size_t>(n), dt); }

std::vector<float> concat(std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class TimerFiringTest : public TimerFixture, public ::testing::WithParamInterface<FiringCase> {};

}  // namespace

TEST_P(TimerFiringTest, FiresOnTheExpectedTicks) {
    const FiringCase& c = GetParam();
    int tick = 0;
    std::vector<int> fired;
    const int id = timers->alloc(
        [&](void* arg) {
        EXPECT_EQ(arg, nullptr);
        fired.push_back(tick);
        },
        c.interval, c.delay, c.repeat);
    for (float dt : c.frames) {
        ++tick;
        // What it announces before the tick is what the tick does: it fires once the frame
        // covers the seconds left, and never once it has fired its last.
        const double left = timers->secondsToNextFiring(id);
        const std::size_t before = fired.size();
        frame(dt);
        const bool firedNow = fired.size() > before;
        EXPECT_EQ(firedNow, left >= 0 && left <= dt + 1e-6) << "tick " << tick << ", " << left << " s left";
    }
    EXPECT_THAT(fired, ElementsAreArray(c.firingTicks));
    const bool finished = c.repeat != kForever && static_cast<int>(fired.size()) >= std::max(c.repeat, 1);
    // A finished timer is dropped by the tick after its last firing, so the count reads 0 then.
    if (!finished) {
        EXPECT_EQ(timers->getLoopedCount(id), static_cast<int>(fired.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, TimerFiringTest,
    ::testing::Values(
        FiringCase{"EverySecond", 1, 0, kForever, repeated(0.25f, 12), {4, 8, 12}},
        FiringCase{"DelayBeyondIntervalCatchesUp", 1, 3, kForever, repeated(0.25f, 20), {12, 13, 14, 16, 20}},
        FiringCase{"DelayShorterThanIntervalChangesNothing", 1, 0.5f, kForever, repeated(0.25f, 8), {4, 8}},
        FiringCase{"HalfSecondAfterOneSecondDelay", 0.5f, 1, kForever, repeated(0.25f, 8), {4, 5, 6, 8}},
        FiringCase{"OnceAfterDelay", 0, 2, 1, repeated(0.5f, 10), {4}},
        FiringCase{"OnceAfterInterval", 5, 0, 1, repeated(0.5f, 20), {10}},
        FiringCase{"OnceAfterOneSecond", 1, 1, 1, repeated(0.25f, 8), {4}},
        FiringCase{"EveryFrame", 0, 0, kForever, repeated(0.25f, 3), {1, 2, 3}},
        FiringCase{"EveryFrameThreeTimes", 0, 0, 3, repeated(0.25f, 6), {1, 2, 3}},
        FiringCase{"RepeatZeroFiresOnce", 0, 0, 0, repeated(0.25f, 4), {1}},
        FiringCase{"EveryFiveSeconds", 5, 0, kForever, repeated(0.5f, 30), {10, 20, 30}},
        FiringCase{"LongFrameFiresOncePerTick", 1, 0, kForever, concat({2.5f}, repeated(0.25f, 4)), {1, 2, 3}},
        FiringCase{"FrameOfZeroNeverReachesInterval", 1, 0, kForever, repeated(0.0f, 5), {}}),
    [](const ::testing::TestParamInfo<FiringCase>& info) { return std::string(info.param.name); });

TEST_F(TimerFixture, TickIsRegisteredUnderItsKeyAndFirstRunsOnTheNextFrame) {
    EXPECT_TRUE(engine::Scheduler::instance().isScheduled("timer_manager", timers));
    int calls = 0;
    timers->alloc([&](void*) { ++calls; }, 0, 0, kForever);
    frame(0.25f);
    EXPECT_EQ(calls, 1);
    timers->removeTimer();
    EXPECT_FALSE(engine::Scheduler::instance().isScheduled("timer_manager", timers));
    EXPECT_EQ(timers->getState(), TimerManager::STATE_REMOVED);
    frame(0.25f);
    EXPECT_EQ(calls, 1);
}

TEST_F(TimerFixture, ElapsedKeepsCountingAfterWeeks) {
    // At 2^22 s (48.5 days) a float sum no longer moves by a quarter second: the timer would wait
    // for ever.
    int fired = 0;
    timers->alloc([&](void*) { ++fired; }, 0, 4194305.0f, 1);
    frame(4194304.0f);
    for (int i = 0; i < 3; ++i) frame(0.25f);
    EXPECT_EQ(fired, 0);
    frame(0.25f);
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerFixture, StopFromItsOwnCallbackIsNeverCalledAgain) {
    int calls = 0;
    int id = 0;
    id = timers->alloc(
        [&](void*) {
        ++calls;
        timers->stop(id);
        },
        0, 0, kForever);
    frame(0.25f);
    EXPECT_EQ(calls, 1);
    // Still in the table, marked, until the next tick reaches it.
    EXPECT_EQ(timers->getLoopedCount(id), 1);
    frame(0.25f);
    frame(0.25f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(timers->getLoopedCount(id), 0);
    EXPECT_EQ(timers->getTimerCount(), 0u);
}

TEST_F(TimerFixture, StopOfALaterTimerDropsItInTheSameTick) {
    int laterCalls = 0;
    int later = 0;
    timers->alloc([&](void*) { timers->stop(later); }, 0, 0, 1);
    later = timers->alloc([&](void*) { ++laterCalls; }, 0, 0, kForever);
    frame(0.25f);
    EXPECT_EQ(laterCalls, 0);
    EXPECT_EQ(timers->getTimerCount(), 1u);  // the first one, done, waits for the next tick
    frame(0.25f);
    EXPECT_EQ(timers->getTimerCount(), 0u);
}

TEST_F(TimerFixture, UnknownIdsAreIgnored) {
    const int id = timers->alloc([](void*) {}, 1, 0, kForever);
    timers->stop(id + 100);
    timers->pause(id + 100);
    timers->resume(id + 100);
    EXPECT_EQ(timers->getLoopedCount(id + 100), 0);
    EXPECT_LT(timers->secondsToNextFiring(id + 100), 0);
    EXPECT_EQ(timers->getTimerCount(), 1u);
}

TEST_F(TimerFixture, PauseKeepsElapsedStillAndResumeContinues) {
    std::vector<int> fired;
    int tick = 0;
    const int id = timers->alloc([&](void*) { fired.push_back(tick); }, 1, 0, kForever);
    for (int i = 0; i < 12; ++i) {
        ++tick;
        if (tick == 3) timers->pause(id);
        if (tick == 7) timers->resume(id);
        frame(0.25f);
    }
    // Ticks 3 to 6 do not count: one second is reached at tick 8, two at 12.
    EXPECT_THAT(fired, ElementsAre(8, 12));
}

TEST_F(TimerFixture, PauseAllAndResumeAll) {
    int a = 0;
    int b = 0;
    const int idA = timers->alloc([&](void*) { ++a; }, 0, 0, kForever);
    const int idB = timers->alloc([&](void*) { ++b; }, 0, 0, kForever);
    timers->pause(idB);
    timers->pauseAll();
    EXPECT_EQ(timers->getState(), TimerManager::STATE_PAUSED);

    // While paused nothing fires, stopped timers stay, and new timers start paused.
    timers->stop(idA);
    int c = 0;
    timers->alloc([&](void*) { ++c; }, 0, 0, kForever);
    frame(0.25f);
    EXPECT_EQ(a + b + c, 0);
    EXPECT_EQ(timers->getTimerCount(), 3u);

    // A second pauseAll changes nothing; resume of one timer under a paused manager does.
    timers->pauseAll();
    EXPECT_EQ(timers->getState(), TimerManager::STATE_PAUSED);

    timers->resumeAll();
    EXPECT_EQ(timers->getState(), TimerManager::STATE_RUNNING);
    frame(0.25f);
    // The stopped one is dropped; the one paused alone and the one made while paused run.
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(timers->getTimerCount(), 2u);
    EXPECT_EQ(timers->getLoopedCount(idB), 1);

    // resumeAll on a running manager changes nothing: a timer paused alone stays paused.
    timers->pause(idB);
    timers->resumeAll();
    frame(0.25f);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
}

TEST_F(TimerFixture, AnUnpausableTimerRunsOnWhileTheGameIsPausedAndStopsAsAnyOther) {
    int game = 0;
    int kept = 0;
    int keptLater = 0;
    timers->alloc([&](void*) { ++game; }, 1, 0, kForever);
    const int id = timers->allocUnpausable([&](void*) { ++kept; }, 1, 0, kForever);
    timers->pauseAll();
    for (int i = 0; i < 8; ++i) frame(0.25f);
    EXPECT_EQ(game, 0);
    EXPECT_EQ(kept, 2);

    // One made while paused runs too, and resumeAll leaves both as they were.
    timers->allocUnpausable([&](void*) { ++keptLater; }, 1, 0, kForever);
    for (int i = 0; i < 4; ++i) frame(0.25f);
    EXPECT_EQ(keptLater, 1);
    timers->resumeAll();
    for (int i = 0; i < 4; ++i) frame(0.25f);
    EXPECT_EQ(game, 1);
    EXPECT_EQ(kept, 4);
    EXPECT_EQ(keptLater, 2);

    timers->stop(id);
    timers->pauseAll();
    timers->stopAll();
    for (int i = 0; i < 4; ++i) frame(0.25f);
    EXPECT_EQ(kept, 4);
    EXPECT_EQ(keptLater, 2);
}

TEST_F(TimerFixture, AModelReplacementStopsAllButTheControllersOwnTimersAndStopAllEndsThemToo) {
    int model = 0;
    int controller = 0;
    timers->alloc([&](void*) { ++model; }, 1, 0, kForever);
    timers->allocUnpausable([&](void*) { ++model; }, 1, 0, kForever);
    const int own = timers->allocForController([&](void*) { ++controller; }, 1, 0, kForever);
    timers->stopModelTimers();
    for (int i = 0; i < 4; ++i) frame(0.25f);
    EXPECT_EQ(model, 0);
    EXPECT_EQ(controller, 1);
    EXPECT_EQ(timers->getLoopedCount(own), 1);

    // It pauses with the game's timers, and stops as any other.
    timers->pauseAll();
    for (int i = 0; i < 4; ++i) frame(0.25f);
    EXPECT_EQ(controller, 1);
    timers->resumeAll();
    timers->stopAll();
    for (int i = 0; i < 4; ++i) frame(0.25f);
    EXPECT_EQ(controller, 1);
    EXPECT_EQ(timers->getTimerCount(), 0u);
}

TEST_F(TimerFixture, AllocFromACallbackFiresInTheSameTick) {
    std::vector<std::string> order;
    timers->alloc(
        [&](void*) {
        order.push_back("outer");
        timers->alloc([&](void*) { order.push_back("inner"); }, 0, 0, 1);
        timers->performAtMainThread([&] { order.push_back("perform"); });
        },
        0, 0, 1);
    timers->alloc([&](void*) { order.push_back("second"); }, 0, 0, 1);
    frame(0.25f);
    EXPECT_THAT(order, ElementsAre("outer", "second", "inner", "perform"));
    frame(0.25f);
    EXPECT_EQ(order.size(), 4u);
}

TEST_F(TimerFixture, TimerMadeInACallbackGetsThisTicksTime) {
    int fired = 0;
    timers->alloc([&](void*) { timers->alloc([&](void*) { ++fired; }, 0.5f, 0, 1); }, 0, 0, 1);
    frame(0.5f);
    EXPECT_EQ(fired, 1);
}

TEST_F(TimerFixture, PerformAtMainThreadRunsOnceAtTheNextTick) {
    int runs = 0;
    timers->performAtMainThread([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    frame(0.25f);
    EXPECT_EQ(runs, 1);
    frame(0.25f);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(timers->getTimerCount(), 0u);
}

TEST_F(TimerFixture, IdsCountUpAndContinueAfterLogout) {
    const int first = timers->alloc([](void*) {}, 1, 0, kForever);
    const int second = timers->alloc([](void*) {}, 1, 0, kForever);
    EXPECT_EQ(second, first + 1);

    // Logout: every timer marked, the tick unregistered; a timer made now never fires.
    int firedAfterLogout = 0;
    timers->stopAll();
    timers->removeTimer();
    const int orphan = timers->alloc([&](void*) { ++firedAfterLogout; }, 0, 0, kForever);
    EXPECT_EQ(orphan, second + 1);
    frame(0.25f);
    EXPECT_EQ(timers->getTimerCount(), 3u);

    timers->init();
    frame(0.25f);
    EXPECT_EQ(firedAfterLogout, 0);
    EXPECT_EQ(timers->getTimerCount(), 0u);
    EXPECT_EQ(timers->alloc([](void*) {}, 1, 0, kForever), orphan + 1);
}

TEST_F(TimerFixture, EmptyCallbackThrowsWhenItFiresAndTheTableRecovers) {
    int calls = 0;
    const int bad = timers->alloc(std::function<void(void*)>(), 0, 0, 1);
    timers->alloc([&](void*) { ++calls; }, 0, 0, kForever);
    EXPECT_THROW(timers->onTimer(0.25f), std::bad_function_call);
    EXPECT_EQ(calls, 0);
    // Neither the lock nor the walk was left behind: later ticks run as usual.
    timers->stop(bad);
    timers->alloc([&](void*) { ++calls; }, 0, 0, 1);
    timers->onTimer(0.25f);
    EXPECT_EQ(calls, 2);
    timers->onTimer(0.25f);
    EXPECT_EQ(calls, 3);
}

namespace {
// Stops another timer when destroyed, as a view held by a call-back might.
struct StopsOnDestruction {
    explicit StopsOnDestruction(int other) : other(other) {}
    StopsOnDestruction(const StopsOnDestruction&) = delete;
    StopsOnDestruction& operator=(const StopsOnDestruction&) = delete;
    int other;
    ~StopsOnDestruction() { TimerManager::getInstance()->stop(other); }
};
}  // namespace

TEST_F(TimerFixture, DroppedCallbackMayUseTheManagerAsItDies) {
    int otherCalls = 0;
    const int other = timers->alloc([&](void*) { ++otherCalls; }, 0, 0, kForever);
    auto holder = std::make_shared<StopsOnDestruction>(other);
    const int id = timers->alloc([holder](void*) {}, 1, 0, kForever);
    holder.reset();
    timers->stop(id);
    frame(0.25f);  // drops `id`; its call-back's capture stops `other`
    EXPECT_EQ(otherCalls, 1);
    frame(0.25f);
    EXPECT_EQ(otherCalls, 1);
    EXPECT_EQ(timers->getTimerCount(), 0u);
}

// Stopped timers stay in the table until a tick; a clear drops them and what their call-backs hold
// at once, running or stopped, and one whose call-back stops another as it dies leaves none behind.
TEST_F(TimerFixture, ClearDropsEveryRecordAndItsCallbackAtOnce) {
    auto held = std::make_shared<int>(0);
    int calls = 0;
    const int other = timers->alloc([&](void*) { ++calls; }, 0, 0, kForever);
    timers->alloc([held](void*) {}, 1, 0, kForever);
    timers->alloc([held](void*) {}, 1, 0, kForever);
    timers->alloc([holder = std::make_shared<StopsOnDestruction>(other)](void*) {}, 1, 0, kForever);
    timers->stopAll();
    EXPECT_EQ(timers->getTimerCount(), 4u) << "stopped, not yet removed";
    EXPECT_EQ(held.use_count(), 3);
    timers->clear();
    EXPECT_EQ(timers->getTimerCount(), 0u);
    EXPECT_EQ(held.use_count(), 1) << "the call-backs are gone";
    const int next = timers->alloc([&](void*) { ++calls; }, 0, 0, 1);
    EXPECT_GT(next, other) << "ids go on";
    frame(0.25f);
    EXPECT_EQ(calls, 1) << "only the timer made after the clear";
}

TEST_F(TimerFixture, RecordDroppedThisTickIsGoneForLaterCallbacks) {
    const int stopped = timers->alloc([](void*) {}, 1, 0, kForever);
    timers->stop(stopped);
    int seen = -1;
    timers->alloc([&](void*) { seen = timers->getLoopedCount(stopped); }, 0, 0, 1);
    frame(0.25f);
    EXPECT_EQ(seen, 0);
}

TEST_F(TimerFixture, AllocFromManyThreadsGivesDistinctIdsAndAllRun) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 200;
    std::atomic<int> runs{0};
    std::vector<std::vector<int>> ids(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                if (i % 2 == 0) {
                    ids[static_cast<std::size_t>(t)].push_back(
                        timers->alloc([&](void*) { runs.fetch_add(1); }, 0, 0, 1));
                } else {
                    timers->performAtMainThread([&] { runs.fetch_add(1); });
                }
            }
        });
    }
    // The main thread keeps ticking while the others allocate.
    for (int i = 0; i < 100000 && runs.load() < kThreads * kPerThread; ++i) {
        frame(0.25f);
        std::this_thread::yield();
    }
    for (auto& th : threads) th.join();
    frame(0.25f);
    EXPECT_EQ(runs.load(), kThreads * kPerThread);
    std::vector<int> all;
    for (auto& list : ids) {
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
        all.insert(all.end(), list.begin(), list.end());
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(timers->getTimerCount(), 0u);
}
