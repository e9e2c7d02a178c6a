#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace engine {

// Randomness seam: no other code draws random numbers.
class Random {
public:
    virtual ~Random() = default;
    virtual std::uint32_t bits32() = 0;
    // Inclusive; a reversed range is swapped.
    virtual std::int64_t uniform(std::int64_t lo, std::int64_t hi);

    static Random& instance();
    // Null restores the default source.
    static void install(std::shared_ptr<Random> random);
};

// A seed from the OS random device named by the token (std::random_device's), or from the clock
// seam where that device cannot be opened or read.
std::uint64_t deviceSeed(const std::string& token = "default");

class SeededRandom : public Random {
public:
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
    std::uint32_t bits32() override;

private:
    std::mutex mutex_;
    std::mt19937_64 engine_;
};

// Hands out the given values in order: uniform() returns the next value as is (clamped into the
// range, an engine error if it had to be), bits32() its low 32 bits. Running out is an engine error
// and gives lo (0 for bits32).
class ScriptedRandom : public Random {
public:
    explicit ScriptedRandom(std::vector<std::int64_t> values) : values_(std::move(values)) {}
    std::uint32_t bits32() override;
    std::int64_t uniform(std::int64_t lo, std::int64_t hi) override;
    std::size_t remaining() const;

private:
    bool next(std::int64_t& v);

    mutable std::mutex mutex_;
    std::vector<std::int64_t> values_;
    std::size_t at_ = 0;
};

}  // namespace engine
