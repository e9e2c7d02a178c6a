/*
 * Supplies wall time and the local offset through one replaceable instance, with the system clock
 * as the default. ManualClock moves only by set, advance or, while following, each frame's dt; a
 * mutex guards its fields against use from several threads.
 */
#include "engine/Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

#include "engine/Installed.h"

namespace engine {
namespace {

Installed<Clock>& installed() {
    static auto* i = new Installed<Clock>([]() -> std::shared_ptr<Clock> { return std::make_shared<Clock>(); });
    return *i;
}

}  // namespace

std::int64_t Clock::nowMillis() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The offset is the one in force at that instant, daylight saving included; a failed conversion
// gives 0.
int Clock::utcOffsetSeconds(std::int64_t t) const {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm local{};
    if (!localtime_r(&tt, &local)) return 0;
    return static_cast<int>(local.tm_gmtoff);
}

Clock& Clock::instance() { return installed().get(); }

void Clock::install(std::shared_ptr<Clock> clock) { installed().install(std::move(clock)); }

std::int64_t ManualClock::nowMillis() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::int64_t>(std::floor(millis_));
}

int ManualClock::utcOffsetSeconds(std::int64_t) const {
    std::lock_guard lock(mutex_);
    return offset_;
}

void ManualClock::onFrame(float dt) {
    std::lock_guard lock(mutex_);
    // The double keeps fractions: three frames of 1/60 s from 0 read as 50, where whole
    // milliseconds would give 48. NaN fails the dt test too.
    if (follow_ && dt > 0) millis_ += static_cast<double>(dt) * 1000.0;
}

void ManualClock::set(std::int64_t millis) {
    std::lock_guard lock(mutex_);
    millis_ = static_cast<double>(millis);
}

void ManualClock::advance(double seconds) {
    std::lock_guard lock(mutex_);
    millis_ += seconds * 1000.0;
}

void ManualClock::setUtcOffset(int seconds) {
    std::lock_guard lock(mutex_);
    offset_ = seconds;
}

void ManualClock::followFrames(bool on) {
    std::lock_guard lock(mutex_);
    follow_ = on;
}

}  // namespace engine
