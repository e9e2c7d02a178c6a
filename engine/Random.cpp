/*
 * Supplies random numbers through one replaceable source, by default a generator seeded from the
 * device. uniform() builds ranged values from bits32(), while the scripted source overrides both
 * to replay a fixed list. Each source guards its own state with a mutex.
 */
#include "engine/Random.h"

#include <algorithm>
#include <random>

#include "engine/Clock.h"
#include "engine/Installed.h"
#include "engine/Log.h"

namespace engine {
namespace {

Installed<Random>& installed() {
    static auto* i =
        new Installed<Random>([]() -> std::shared_ptr<Random> { return std::make_shared<SeededRandom>(deviceSeed()); });
    return *i;
}

}  // namespace

std::uint64_t deviceSeed(const std::string& token) {
    try {
        std::random_device device(token);
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    } catch (const std::exception&) {
        // No OS entropy here: the clock seam is the next best thing.
        return static_cast<std::uint64_t>(Clock::instance().nowMillis()) * 0x9E3779B97F4A7C15ull;
    }
}

std::int64_t Random::uniform(std::int64_t lo, std::int64_t hi) {
    if (lo > hi) std::swap(lo, hi);
    // Unsigned subtraction gives the right distance even where hi - lo would overflow a signed
    // type.
    const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo);
    auto draw = [this] { return (static_cast<std::uint64_t>(bits32()) << 32) | bits32(); };
    // The full 64-bit span would make range wrap to 0 and the modulo divide by zero, so the raw
    // draw is returned.
    if (span == ~0ull) return static_cast<std::int64_t>(draw());
    // Rejection keeps every value equally likely.
    const std::uint64_t range = span + 1;
    // The highest draw that still completes a whole block of range values. For -1 to 1, range is 3
    // and 2^64 leaves remainder 1, so only the topmost draw is rejected.
    const std::uint64_t limit = ~0ull - (~0ull % range + 1) % range;
    std::uint64_t v;
    do {
        v = draw();
    } while (v > limit);
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + v % range);
}

Random& Random::instance() { return installed().get(); }

void Random::install(std::shared_ptr<Random> random) { installed().install(std::move(random)); }

std::uint32_t SeededRandom::bits32() {
    std::lock_guard lock(mutex_);
    return static_cast<std::uint32_t>(engine_() >> 32);
}

// Past the end, v and at_ stay untouched, so remaining() holds at 0.
bool ScriptedRandom::next(std::int64_t& v) {
    std::lock_guard lock(mutex_);
    if (at_ >= values_.size()) return false;
    v = values_[at_++];
    return true;
}

std::uint32_t ScriptedRandom::bits32() {
    std::int64_t v = 0;
    if (!next(v)) {
        engineError("scripted random ran out of values");
        return 0;
    }
    return static_cast<std::uint32_t>(v);
}

// Each call uses up one value even if it gets clamped, so later draws keep their place in the
// script. With 1 to 6, a scripted 9 gives 6.
std::int64_t ScriptedRandom::uniform(std::int64_t lo, std::int64_t hi) {
    if (lo > hi) std::swap(lo, hi);
    std::int64_t v = 0;
    if (!next(v)) {
        engineError("scripted random ran out of values");
        return lo;
    }
    if (v < lo || v > hi) {
        engineError("scripted random value %lld outside [%lld, %lld]", static_cast<long long>(v),
                    static_cast<long long>(lo), static_cast<long long>(hi));
        v = std::clamp(v, lo, hi);
    }
    return v;
}

std::size_t ScriptedRandom::remaining() const {
    std::lock_guard lock(mutex_);
    return values_.size() - at_;
}

}  // namespace engine
