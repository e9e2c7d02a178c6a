#pragma once

#include <cstddef>
#include <functional>

namespace engine {

// Hands work from any thread to step 1 of a later frame, in hand-over order.
class MainThread {
public:
    static void post(std::function<void()> fn);
    static std::size_t pending();
    // The thread that runs the frames (the first to touch the Director).
    static bool isMainThread();

    // Step 1: runs what was posted before the call began.
    static void runPending();
    static void clear();
};

}  // namespace engine
