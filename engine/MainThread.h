#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace engine {

// Hands work from any thread to step 1 of a later frame, in hand-over order.
class MainThread {
public:
    static void post(std::function<void()> fn);
    static std::size_t pending();
    // Blocks until something posted waits to run, or the time is up; true when something waits. A
    // loop with nothing to do until another thread hands work over sleeps here instead of polling.
    static bool waitForPost(std::chrono::nanoseconds timeout);
    // The thread that runs the frames (the first to touch the Director).
    static bool isMainThread();

    // Step 1: runs what was posted before the call began.
    static void runPending();
    static void clear();
};

}  // namespace engine
