#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Log.h"

namespace engine::test {

inline constexpr float kFrame = 1.0f / 60.0f;

void runFrames(int n, float dt = kFrame);
// Frames of dt until at least `seconds` of game time passed; the number run.
int runFor(double seconds, float dt = kFrame);
// Frames until the predicate holds (true) or the real time runs out (false).
bool pumpUntil(const std::function<bool()>& predicate, double realTimeoutSeconds, float dt = kFrame);

std::uint64_t frameCount();
double gameTime();

// A fresh engine: no scene, entries, posts, pending releases, engine errors; default clock and
// random; settings re-read at the next use; the subsystems' reset hooks run.
void resetEngine();
// The same, but the clock and random source installed stay: every install keeps the one it
// replaces alive, so a loop that resets thousands of times (a fuzz target) installs its own once.
void resetEngineKeepingSeams();
std::uint64_t engineErrors();

// See Files::failNext.
void failNext(const std::string& op, const std::string& pathSuffix);
void restartSettings();

// Collects log lines while it lives (nothing reaches the previous sink).
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string tag;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const;
    // Lines whose text contains the part.
    std::size_t count(std::string_view part) const;
    bool contains(std::string_view part) const { return count(part) > 0; }
    std::size_t countLevel(LogLevel level) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    Log::Sink previous_;
};

}  // namespace engine::test
