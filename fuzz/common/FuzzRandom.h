#pragma once

#include <cstdint>
#include <random>

#include "engine/Random.h"

namespace fuzzdata {

// The same draws for every run of an input: a target restarts it before each one.
class FuzzRandom : public engine::Random {
public:
    std::uint32_t bits32() override { return static_cast<std::uint32_t>(engine_()); }
    void restart() { engine_.seed(kSeed); }

private:
    static constexpr std::uint64_t kSeed = 20261228;
    std::mt19937_64 engine_{kSeed};
};

}  // namespace fuzzdata
