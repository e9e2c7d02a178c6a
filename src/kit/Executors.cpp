#include "kit/Executors.h"

#include "engine/MainThread.h"

#include <memory>

void SyncCallbacker::callback(const std::function<void()>& fn) {
    if (fn) fn();
}

void GLThreadCallbacker::callback(const std::function<void()>& fn) {
    if (!fn) return;
    engine::MainThread::post(fn);
}

void SingleThreadExecutor::run(Runnable* runnable) {
    if (!runnable) return;
    // shared_ptr because std::function needs a copyable target; it still runs and dies once.
    std::shared_ptr<Runnable> owned(runnable);
    engine::MainThread::post([owned] { owned->run(); });
}
