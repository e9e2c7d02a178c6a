/*
 * Drives the engine by hand for tests: it steps the main loop a set number of frames, for a span
 * of game time or until a condition holds, and puts the shared singletons back to a fresh state.
 * Both public resets run the same sequence and differ only in whether the default clock and random
 * source are put back. LogCapture swaps the log sink for its own lifetime and stores the lines
 * behind a mutex.
 */
#include "engine/TestHooks.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/MainThread.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Scheduler.h"
#include "engine/Settings.h"

namespace engine::test {

void runFrames(int n, float dt) {
    auto& d = Director::instance();
    for (int i = 0; i < n; ++i) d.mainLoop(dt);
}

// The division rounds up: 1 second at 0.5 runs 2 frames and 1.2 seconds runs 3. A zero, negative
// or NaN argument runs none.
int runFor(double seconds, float dt) {
    if (!(dt > 0) || !(seconds > 0)) return 0;
    // Counted up front, so float dts summing a hair short never add a frame.
    const int n = static_cast<int>(std::ceil(seconds / static_cast<double>(dt) - 1e-6));
    runFrames(n, dt);
    return n;
}

bool pumpUntil(const std::function<bool()>& predicate, double realTimeoutSeconds, float dt) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realTimeoutSeconds);
    while (true) {
        // Tested before the first frame, so a condition that already holds costs no frame. After
        // the sleep it is tested again ahead of the deadline, so a result that arrived meanwhile
        // still counts.
        if (predicate()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        Director::instance().mainLoop(dt);
        if (predicate()) return true;
        // Other threads (HTTP, Java) get a moment to hand their results over.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

std::uint64_t frameCount() { return Director::instance().frameCount(); }

double gameTime() { return Director::instance().gameTime(); }

namespace {

void resetCore(bool seams) {
    Director::instance().reset();
    Scheduler::instance().clear();
    MainThread::clear();
    AutoreleasePool::drain();
    Files::instance().reset();
    Settings::instance().restart();
    if (seams) {
        Clock::install(nullptr);
        Random::install(nullptr);
    }
    detail::runResetHooks();
    // The reset hooks may leave objects in the pool again, so it is drained a second time.
    AutoreleasePool::drain();
    // Last, so that errors reported during the reset itself are not counted against the next test.
    Log::resetEngineErrors();
}

}  // namespace

void resetEngine() { resetCore(true); }

void resetEngineKeepingSeams() { resetCore(false); }

std::uint64_t engineErrors() { return Log::engineErrors(); }

void failNext(const std::string& op, const std::string& pathSuffix) { Files::instance().failNext(op, pathSuffix); }

void restartSettings() { Settings::instance().restart(); }

LogCapture::LogCapture() {
    // The sink holds this object's address, so captures that overlap must end in reverse order for
    // each to restore the right sink.
    previous_ = Log::setSink([this](LogLevel level, std::string_view tag, std::string_view text) {
        std::lock_guard lock(mutex_);
        // The tag and text are only views, so they are copied to outlive the call.
        lines_.push_back({level, std::string(tag), std::string(text)});
    });
}

LogCapture::~LogCapture() { Log::setSink(std::move(previous_)); }

std::vector<LogCapture::Line> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::size_t LogCapture::count(std::string_view part) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    // Adds 1 per matching line, however often the part occurs in it; an empty part matches every
    // line.
    for (const auto& l : lines_) n += l.text.find(part) != std::string::npos;
    return n;
}

std::size_t LogCapture::countLevel(LogLevel level) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& l : lines_) n += l.level == level;
    return n;
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace engine::test
