#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace engine {

// Wall-clock seam: no other code reads the time.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since 1970, UTC.
    virtual std::int64_t nowMillis() const;
    double nowSeconds() const { return static_cast<double>(nowMillis()) / 1000.0; }
    // Local time minus UTC at the instant t (seconds since 1970).
    virtual int utcOffsetSeconds(std::int64_t t) const;
    // Called by the Director with each frame's dt.
    virtual void onFrame(float dt) {}

    static Clock& instance();
    // Null restores the system clock.
    static void install(std::shared_ptr<Clock> clock);
};

class ManualClock : public Clock {
public:
    explicit ManualClock(std::int64_t startMillis = 0) : millis_(static_cast<double>(startMillis)) {}

    std::int64_t nowMillis() const override;
    int utcOffsetSeconds(std::int64_t t) const override;
    void onFrame(float dt) override;

    void set(std::int64_t millis);
    void advance(double seconds);
    void setUtcOffset(int seconds);
    // On: each frame's dt also moves the clock.
    void followFrames(bool on);

private:
    mutable std::mutex mutex_;
    double millis_;
    int offset_ = 0;
    bool follow_ = false;
};

}  // namespace engine
