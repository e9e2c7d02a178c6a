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
    // Blocks until something posted waits to run, a transfer of the request client has ended, or
    // the time is up; true when something waits. A loop with nothing to do until another thread
    // hands work over or a reply comes sleeps here instead of polling; the client's transfers go on
    // (and time out) while it sleeps.
    static bool waitForPost(std::chrono::nanoseconds timeout);
    // The thread that runs the frames (the first to touch the Director).
    static bool isMainThread();

    // Step 1: runs what was posted before the call began, then the request client's transfers
    // (their completions run here).
    static void runPending();
    static void clear();
};

namespace detail {

// The request client's seam into step 1 and into the sleep between frames, main thread only.
// `run` moves the transfers on and runs the completions of those that ended. `wait` sleeps until
// wakeFd is readable, a transfer ends or the time is up (a zero time only asks), and says whether
// a completion waits; with no transfer on the wire it says Idle at once and the caller sleeps.
// `away` is told when no frame will come until further notice (drawing stopped) and when frames
// come again.
enum class TransfersWait { Idle, Slept, Ended };
struct MainThreadTransfers {
    std::function<void()> run;
    std::function<TransfersWait(int wakeFd, std::chrono::nanoseconds timeout)> wait;
    std::function<void(bool away)> away;
};
void setMainThreadTransfers(MainThreadTransfers transfers);
void setTransfersAway(bool away);

}  // namespace detail
}  // namespace engine
