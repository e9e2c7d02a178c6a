#pragma once

#include <cstdint>
#include <functional>

// What the resident boxes read of the player model, which sits above the residents: the hiring
// stamina's cap and the seconds to its next unit. The player fills them when its models link;
// while empty the cap is the configured one and no countdown runs.
struct ResidentBoxLinks {
    std::function<int()> sinewMaxCount;
    std::function<std::int64_t()> sinewCountdown;

    static ResidentBoxLinks& get() {
        static ResidentBoxLinks links;
        return links;
    }
};
