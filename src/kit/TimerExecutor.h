#pragma once

#include "engine/Object.h"
#include "kit/LifeCycle.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

// One delayed task: runs its function once from the frame scheduler unless stopped.
class GLThreadWorker : public engine::Object {
public:
    explicit GLThreadWorker(std::function<void()> fn) : _fn(std::move(fn)) {}

    const char* typeName() const override { return "GLThreadWorker"; }

    void run(float dt);
    void setStop() { _stop.store(true); }
    bool isStopped() const { return _stop.load(); }

private:
    std::function<void()> _fn;
    std::atomic<bool> _stop{false};
};

// Named delayed tasks on the main thread. Callable from any thread.
class TimerExecutor : public QD::LifeCycle {
public:
    static TimerExecutor* getInstance();

    void applicationDidFinishLaunching() override {}
    void init() {}

    // Runs fn once, on the main thread, about delayMs later. A name already in use is taken over
    // by the new task; the earlier task still runs but can no longer be cancelled by name.
    void runDelayTask(const std::string& name, std::function<void()> fn, std::int64_t delayMs);
    // Stops the named task if it has not run; nothing for an unknown name.
    void cancelDelayTask(const std::string& name);

    bool hasTask(const std::string& name) const;

private:
    TimerExecutor() = default;

    mutable std::mutex _mutex;
    // The latest worker started under each name; entries stay after their task has run.
    std::map<std::string, engine::Retained<GLThreadWorker>> _delayTasks;
};
