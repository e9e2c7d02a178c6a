#include "engine/Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

namespace engine {
namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<Clock> current;
    // Replaced clocks stay alive: another thread may still be reading one.
    std::vector<std::shared_ptr<Clock>> retired;
    Clock* active = nullptr;
};

Installed& installed() {
    static Installed* i = [] {
        auto* in = new Installed;
        in->current = std::make_shared<Clock>();
        in->active = in->current.get();
        return in;
    }();
    return *i;
}

}  // namespace

std::int64_t Clock::nowMillis() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int Clock::utcOffsetSeconds(std::int64_t t) const {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm local{};
    if (!localtime_r(&tt, &local)) return 0;
    return static_cast<int>(local.tm_gmtoff);
}

Clock& Clock::instance() {
    auto& in = installed();
    std::lock_guard lock(in.mutex);
    return *in.active;
}

void Clock::install(std::shared_ptr<Clock> clock) {
    auto& in = installed();
    std::lock_guard lock(in.mutex);
    if (!clock) clock = std::make_shared<Clock>();
    in.retired.push_back(std::move(in.current));
    in.current = std::move(clock);
    in.active = in.current.get();
}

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
