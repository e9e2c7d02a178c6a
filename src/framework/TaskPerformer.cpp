/*
 * Runs step lists through a shared record that holds the results and the number of reports so far.
 * Each step's call-back keeps the record alive. In a series that number is also the index of the
 * next step; in a parallel run it is only a count, guarded by the mutex. Both ways end in finish:
 * a series gets there on the thread of the last report, a parallel run through the timer service.
 */
#include "framework/TaskPerformer.h"

#include <thread>

#include "engine/Log.h"
#include "framework/TimerManager.h"

namespace {

std::shared_ptr<TaskPerformer::PerformTaskInfo> makeRun(const std::vector<TaskPerformer::Task>& tasks,
                                                        const TaskPerformer::Completion& done) {
    auto run = std::make_shared<TaskPerformer::PerformTaskInfo>();
    // A step that never reported keeps -1: if the second of three steps reports 5, the results are
    // 0, 5, -1.
    run->results.assign(tasks.size(), -1);
    run->tasks = tasks;
    run->done = done;
    return run;
}

void finish(const std::shared_ptr<TaskPerformer::PerformTaskInfo>& run) {
    // Set before the completion runs, so a series step that reports from inside it is already
    // ignored.
    run->over = true;
    run->done(run->results);
    // A step that keeps its done call-back would otherwise keep the run alive through the list.
    run->tasks.clear();
}

}  // namespace

TaskPerformer* TaskPerformer::getInstance() {
    static TaskPerformer* instance = new TaskPerformer();
    return instance;
}

void TaskPerformer::series(const std::vector<Task>& tasks, const Completion& done) {
    auto run = makeRun(tasks, done);
    performSeries(run.get());
}

void TaskPerformer::performSeries(PerformTaskInfo* raw) {
    // The record must already belong to a shared_ptr, as makeRun's does; shared_from_this throws
    // otherwise.
    std::shared_ptr<PerformTaskInfo> run = raw->shared_from_this();
    if (run->index == static_cast<int>(run->tasks.size())) {
        finish(run);
        return;
    }
    // Copied because finish clears the list, possibly while this step is still running.
    const Task step = run->tasks[static_cast<std::size_t>(run->index)];
    step([run](int code) {
        if (run->over) {
            engine::logTag(engine::LogLevel::Warn, "task", "a step reported %d after its series ended", code);
            return;
        }
        const int i = run->index;
        run->index = i + 1;
        run->results[static_cast<std::size_t>(i)] = code;
        if (code == 0) {
            TaskPerformer::getInstance()->performSeries(run.get());
        } else {
            finish(run);
        }
    });
}

void TaskPerformer::parallel(const std::vector<Task>& tasks, const Completion& done) {
    auto run = makeRun(tasks, done);
    const std::size_t n = run->tasks.size();
    if (n == 0) {
        // With no step to report, nothing else would queue the completion.
        TimerManager::getInstance()->performAtMainThread([run] { finish(run); });
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::thread([run, i, n] {
            // A copy: the completion may clear the run's list while this step is still returning.
            const Task step = run->tasks[i];
            step([run, i, n](int code) {
                bool last = false;
                {
                    std::lock_guard lock(run->mutex);
                    // Tests the count, not the over flag, which is set only later, when finish
                    // runs.
                    if (run->index >= static_cast<int>(n)) {
                        engine::logTag(engine::LogLevel::Warn, "task",
                                       "a parallel step reported %d after the run ended", code);
                        return;
                    }
                    // Written under the count's lock, so the completion on the main thread sees it.
                    run->results[i] = code;
                    run->index += 1;
                    // Just one report brings the count to n, so finish is queued once.
                    last = run->index == static_cast<int>(n);
                }
                if (last) TimerManager::getInstance()->performAtMainThread([run] { finish(run); });
            });
        }).detach();
    }
}
