#include "engine/MainThread.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {
namespace {

struct Queue {
    std::mutex mutex;
    std::condition_variable posted;
    std::vector<std::function<void()>> items;
    std::vector<std::function<void()>> running;
    std::thread::id main = std::this_thread::get_id();
};

// Never destroyed: a request thread may still post (and signal the condition) while the process
// exits, after a static queue's destructor would have run.
Queue& queue() {
    static Queue* q = new Queue;
    return *q;
}

}  // namespace

void MainThread::post(std::function<void()> fn) {
    if (!fn) return;
    auto& q = queue();
    {
        std::lock_guard lock(q.mutex);
        q.items.push_back(std::move(fn));
    }
    q.posted.notify_one();
}

std::size_t MainThread::pending() {
    auto& q = queue();
    std::lock_guard lock(q.mutex);
    return q.items.size();
}

bool MainThread::waitForPost(std::chrono::nanoseconds timeout) {
    auto& q = queue();
    std::unique_lock lock(q.mutex);
    return q.posted.wait_for(lock, timeout, [&q] { return !q.items.empty(); });
}

bool MainThread::isMainThread() { return std::this_thread::get_id() == queue().main; }

void MainThread::runPending() {
    auto& q = queue();
    {
        std::lock_guard lock(q.mutex);
        if (q.items.empty()) return;
        q.running.swap(q.items);
    }
    // Posts made from inside these land in items, so they wait for the next frame.
    for (auto& fn : q.running) fn();
    q.running.clear();
}

void MainThread::clear() {
    std::vector<std::function<void()>> dropped;
    auto& q = queue();
    {
        std::lock_guard lock(q.mutex);
        dropped.swap(q.items);
        q.main = std::this_thread::get_id();
    }
}

}  // namespace engine
