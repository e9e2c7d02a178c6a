#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/GameIds.h"
#include "framework/Port.h"

// A progress record of the achievements, by its key in their model.
enum class TaskId : int {};

// A task-group record as the main UI shows it.
struct TaskRecord {
    TaskId id{};
    int group = 0;
    std::string icon;
    AchievementState state = AchievementState_Underway;
};

// What the main UI shows of the achievements and tasks, which live above the player library.
class MainUiTasks {
public:
    virtual ~MainUiTasks() = default;
    virtual bool anyAchievementFinished(int group) = 0;
    // The shown record of every current task group, in the model's order.
    virtual std::vector<TaskRecord> currentTasks() = 0;
    // Nothing for a record the model does not hold.
    virtual std::optional<TaskRecord> describe(TaskId id) = 0;
    // onProgress hears every record that goes underway, is finished or received, with the state it
    // moved to, and observer as the observer: it must leave every list before it dies.
    virtual void observeProgress(void* observer,
                                 const std::function<void(AchievementState state, TaskId id)>& onProgress) = 0;
};

// Without the achievements there are no tasks to show.
class NullMainUiTasks final : public MainUiTasks {
public:
    bool anyAchievementFinished(int) override { return false; }
    std::vector<TaskRecord> currentTasks() override { return {}; }
    std::optional<TaskRecord> describe(TaskId) override { return std::nullopt; }
    void observeProgress(void*, const std::function<void(AchievementState, TaskId)>&) override {}
};

using MainUiTasksPort = Port<MainUiTasks, NullMainUiTasks>;
