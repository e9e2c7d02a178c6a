#include "kit/TimerExecutor.h"

#include "engine/MainThread.h"
#include "engine/Scheduler.h"

namespace {

constexpr const char kRunKey[] = "GLThreadWorker::run";

}  // namespace

void GLThreadWorker::run(float) {
    if (!_stop.load() && _fn) _fn();
}

TimerExecutor* TimerExecutor::getInstance() {
    static TimerExecutor* instance = new TimerExecutor();
    return instance;
}

void TimerExecutor::runDelayTask(const std::string& name, std::function<void()> fn, std::int64_t delayMs) {
    engine::Retained<GLThreadWorker> worker(new GLThreadWorker(std::move(fn)));
    worker->release();  // the Retained holds the one reference construction gave
    const float delay = static_cast<float>(delayMs) / 1000.0F;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _delayTasks[name] = worker;
    }
    // The scheduled call holds the worker until its entry goes, so a replaced or cancelled worker
    // lives exactly as long as it may still fire.
    engine::MainThread::post([worker, delay] {
        engine::Scheduler::instance().scheduleOnce([worker](float dt) { worker->run(dt); },
                                                   static_cast<const engine::Object*>(worker.get()), delay, kRunKey);
    });
}

void TimerExecutor::cancelDelayTask(const std::string& name) {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _delayTasks.find(name);
    if (it == _delayTasks.end()) return;
    engine::Retained<GLThreadWorker> worker = it->second;
    if (!worker) return;
    worker->setStop();
    engine::MainThread::post(
        [worker] { engine::Scheduler::instance().unschedule(kRunKey, static_cast<const void*>(worker.get())); });
    _delayTasks.erase(it);
}

bool TimerExecutor::hasTask(const std::string& name) const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _delayTasks.count(name) != 0;
}
