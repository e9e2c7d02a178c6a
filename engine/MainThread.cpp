#include "engine/MainThread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {
namespace {

struct Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> items;
    std::vector<std::function<void()>> running;
    std::thread::id main = std::this_thread::get_id();
    // Set while the main thread sleeps in waitForPost: only then does a post pay for the wake-up.
    bool sleeping = false;
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    detail::MainThreadTransfers transfers;
};

// Never destroyed: a request thread may still post (and wake the main thread) while the process
// exits, after a static queue's destructor would have run.
Queue& queue() {
    static Queue* q = new Queue;
    return *q;
}

void drainWake(int fd) {
    std::uint64_t count = 0;
    while (::read(fd, &count, sizeof count) > 0) {}
}

void pollWake(int fd, std::chrono::nanoseconds timeout) {
    pollfd p{fd, POLLIN, 0};
    // Rounded up: a sleep cut short would only come back to sleep again.
    ::poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(timeout).count()));
}

}  // namespace

void MainThread::post(std::function<void()> fn) {
    if (!fn) return;
    auto& q = queue();
    bool wake = false;
    {
        std::lock_guard lock(q.mutex);
        q.items.push_back(std::move(fn));
        wake = q.sleeping;
    }
    if (wake) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(q.wake, &one, sizeof one);
    }
}

std::size_t MainThread::pending() {
    auto& q = queue();
    std::lock_guard lock(q.mutex);
    return q.items.size();
}

bool MainThread::waitForPost(std::chrono::nanoseconds timeout) {
    auto& q = queue();
    const auto deadline =
        std::chrono::steady_clock::now() + std::min<std::chrono::nanoseconds>(timeout, std::chrono::hours(24));
    while (true) {
        {
            std::lock_guard lock(q.mutex);
            if (!q.items.empty()) return true;
            q.sleeping = true;
        }
        const auto left = std::max(deadline - std::chrono::steady_clock::now(), std::chrono::nanoseconds(0));
        auto waited = q.transfers.wait ? q.transfers.wait(q.wake, left) : detail::TransfersWait::Idle;
        if (waited == detail::TransfersWait::Idle) pollWake(q.wake, left);
        {
            std::lock_guard lock(q.mutex);
            q.sleeping = false;
        }
        drainWake(q.wake);
        if (waited == detail::TransfersWait::Ended) return true;
        if (std::chrono::steady_clock::now() >= deadline) return pending() > 0;
    }
}

bool MainThread::isMainThread() { return std::this_thread::get_id() == queue().main; }

void MainThread::runPending() {
    auto& q = queue();
    bool posted = false;
    {
        std::lock_guard lock(q.mutex);
        posted = !q.items.empty();
        if (posted) q.running.swap(q.items);
    }
    if (posted) {
        // Posts made from inside these land in items, so they wait for the next frame.
        for (auto& fn : q.running) fn();
        q.running.clear();
    }
    if (q.transfers.run) q.transfers.run();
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

namespace detail {
void setMainThreadTransfers(MainThreadTransfers transfers) { queue().transfers = std::move(transfers); }

void setTransfersAway(bool away) {
    auto& q = queue();
    if (q.transfers.away) q.transfers.away(away);
}
}  // namespace detail

}  // namespace engine
