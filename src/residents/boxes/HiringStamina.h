#pragma once

#include <cstdint>

#include "config/Configures.h"
#include "framework/Port.h"

// The hiring stamina the employ box shows: its cap and the seconds to its next unit. The player's
// model holds it, above the residents library.
class HiringStamina {
public:
    virtual ~HiringStamina() = default;
    virtual int maxCount() const = 0;
    virtual std::int64_t secondsToNextUnit() const = 0;
};

// Without the player the cap is the configured one and no countdown runs.
class NullHiringStamina final : public HiringStamina {
public:
    int maxCount() const override { return Configures::system ? Configures::system->employSinewMaxCount : 0; }
    std::int64_t secondsToNextUnit() const override { return 0; }
};

using HiringStaminaPort = Port<HiringStamina, NullHiringStamina>;
