#pragma once

#include "framework/Port.h"

// The slot machine the mining HUD and the manual-mining result open; it lives above the mining
// library.
class MiningSlots {
public:
    virtual ~MiningSlots() = default;
    virtual void showSlotsBox() = 0;
};

// Without the slot machine its buttons do nothing.
class NullMiningSlots final : public MiningSlots {
public:
    void showSlotsBox() override {}
};

using MiningSlotsPort = Port<MiningSlots, NullMiningSlots>;
