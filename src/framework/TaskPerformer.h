#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Runs a list of asynchronous steps and reports one result per step (0 = success).
class TaskPerformer {
public:
    using Done = std::function<void(int)>;
    using Task = std::function<void(const Done&)>;
    using Completion = std::function<void(const std::vector<int>&)>;

    // The state of one run. Every step call-back shares it, so a report that comes after the run
    // has ended finds the record still there and is ignored instead of writing past its end.
    struct PerformTaskInfo : std::enable_shared_from_this<PerformTaskInfo> {
        int index = 0;
        std::vector<int> results;
        std::vector<Task> tasks;
        Completion done;
        std::mutex mutex;
        bool over = false;
    };

    static TaskPerformer* getInstance();

    // One step after the other, stopping at the first non-zero result; steps that report before
    // returning make the whole series complete inside this call.
    void series(const std::vector<Task>& tasks, const Completion& done);
    // Every step at once, each on its own detached thread; the completion runs on the main thread
    // at the timer service's next tick, also for an empty list.
    void parallel(const std::vector<Task>& tasks, const Completion& done);

    void performSeries(PerformTaskInfo* run);

private:
    TaskPerformer() = default;
};
