/*
 * Checks the running of lists of steps that each report an integer code through a callback. A
 * series runs its steps one after another on the stack of whoever starts or reports, and ends at
 * the first non-zero code. A parallel run starts its steps together, takes reports from other
 * threads and completes at a tick on the main thread, so those tests must drive frames. Steps and
 * completions write to locals of the test by reference, so a test has to see its run through
 * before it returns.
 */
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "TimerFixture.h"
#include "engine/MainThread.h"
#include "framework/TaskPerformer.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Task = TaskPerformer::Task;
using Done = TaskPerformer::Done;

// Makes a step that reports before it returns. The pointer is copied into the step, not the
// vector, so the vector must outlive the run.
Task reportNow(int code, std::vector<int>* ran = nullptr, int tag = 0) {
    return [=](const Done& done) {
        if (ran) ran->push_back(tag);
        done(code);
    };
}

class TaskPerformerTest : public TimerFixture {};

}  // namespace

TEST_F(TaskPerformerTest, EmptySeriesCompletesInsideTheCall) {
    // Without this flag the test would pass if the completion never ran, as the expectation inside
    // it would be skipped.
    bool completed = false;
    TaskPerformer::getInstance()->series({}, [&](const std::vector<int>& results) {
        EXPECT_THAT(results, IsEmpty());
        completed = true;
    });
    EXPECT_TRUE(completed);
}

TEST_F(TaskPerformerTest, SeriesOfImmediateStepsCompletesInsideTheCall) {
    std::vector<int> ran;
    std::vector<int> got;
    // A count instead of a flag, so that a second completion shows up too.
    int completions = 0;
    TaskPerformer::getInstance()->series({reportNow(0, &ran, 1), reportNow(0, &ran, 2), reportNow(0, &ran, 3)},
                                         [&](const std::vector<int>& results) {
        got = results;
        ++completions;
    });
    EXPECT_EQ(completions, 1);
    EXPECT_THAT(ran, ElementsAre(1, 2, 3));
    EXPECT_THAT(got, ElementsAre(0, 0, 0));
}

TEST_F(TaskPerformerTest, SeriesStopsAtTheFirstNonZeroResult) {
    std::vector<int> ran;
    std::vector<int> got;
    int completions = 0;
    TaskPerformer::getInstance()->series({reportNow(0, &ran, 1), reportNow(0, &ran, 2), reportNow(7, &ran, 3),
                                          reportNow(0, &ran, 4), reportNow(0, &ran, 5)},
                                         [&](const std::vector<int>& results) {
        got = results;
        ++completions;
    });
    EXPECT_EQ(completions, 1);
    EXPECT_THAT(ran, ElementsAre(1, 2, 3));
    // There is one slot per step even when the series ends early: steps 4 and 5 did not run, and
    // their slots read -1.
    EXPECT_THAT(got, ElementsAre(0, 0, 7, -1, -1));
}

TEST_F(TaskPerformerTest, LateReportContinuesTheSeriesInsideItsCallback) {
    std::vector<int> ran;
    Done held;
    std::vector<int> got;
    TaskPerformer::getInstance()->series({reportNow(0, &ran, 1),
                                          [&](const Done& done) {
        ran.push_back(2);
        // Keeping the reporter and returning without calling it is what makes this step late.
        held = done;
                                          },
                                          reportNow(0, &ran, 3)},
                                         [&](const std::vector<int>& results) { got = results; });
    EXPECT_THAT(ran, ElementsAre(1, 2));
    EXPECT_THAT(got, IsEmpty());

    // The caller's list and completion are gone by now; the run holds its own copies.
    held(0);
    EXPECT_THAT(ran, ElementsAre(1, 2, 3));
    EXPECT_THAT(got, ElementsAre(0, 0, 0));

    // A report after the end is dropped, not written past the results.
    engine::test::LogCapture log;
    held(0);
    EXPECT_THAT(got, ElementsAre(0, 0, 0));
    EXPECT_TRUE(log.contains("after its series ended"));
}

TEST_F(TaskPerformerTest, SeriesRaisesOnAnEmptyStep) {
    // The step is called inside series(), so what the empty function throws reaches the caller
    // directly.
    EXPECT_THROW(TaskPerformer::getInstance()->series({Task()}, [](const std::vector<int>&) {}),
                 std::bad_function_call);
}

TEST_F(TaskPerformerTest, ParallelReportsOnceOnTheMainThreadInListOrder) {
    // Atomic because the steps count themselves from several threads at once. The plain variables
    // below are touched by the completion, which has to run on the main thread.
    std::atomic<int> started{0};
    std::vector<int> got;
    int completions = 0;
    bool onMain = false;
    // waitFor is the number of steps that must have started, this one included. The step with code
    // 0 needs one and can report at once, code 2 needs two and code 5 needs three. Run one by one
    // on a single thread, the first step would spin for ever.
    auto later = [&](int code, int waitFor) {
        return [&, code, waitFor](const Done& done) {
            started.fetch_add(1);
            // Report in an order unlike the list's: each waits until the ones before it started.
            while (started.load() < waitFor) std::this_thread::yield();
            // Reports from a fresh thread and joins it, so the report has been made when the step
            // returns.
            std::thread([done, code] { done(code); }).join();
        };
    };
    TaskPerformer::getInstance()->parallel({later(5, 3), later(0, 1), later(2, 2)},
                                           [&](const std::vector<int>& results) {
        got = results;
        onMain = engine::MainThread::isMainThread();
        ++completions;
    });
    // Holds even if the reports are already in, because no frame has run yet.
    EXPECT_EQ(completions, 0);
    // The bound turns a lost completion into a failure instead of a hang.
    for (int i = 0; i < 200000 && completions == 0; ++i) {
        frame(1.0f / 60.0f);
        std::this_thread::yield();
    }
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(onMain);
    // Codes stand by list position, not by time of report, and a non-zero code does not hold back
    // the others.
    EXPECT_THAT(got, ElementsAre(5, 0, 2));
    // One more frame would reveal a completion delivered twice.
    frame(1.0f / 60.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TaskPerformerTest, EmptyParallelCompletesAtTheNextTick) {
    int completions = 0;
    // Starts non-empty, so an empty vector at the end proves that the completion assigned it.
    std::vector<int> got{42};
    TaskPerformer::getInstance()->parallel({}, [&](const std::vector<int>& results) {
        got = results;
        ++completions;
    });
    EXPECT_EQ(completions, 0);
    frame(1.0f / 60.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_THAT(got, IsEmpty());
}
