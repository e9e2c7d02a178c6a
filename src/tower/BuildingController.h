#pragma once

#include "framework/ControllerBase.h"

class BuildingController : public ControllerBase {
public:
    BuildingController() = default;
    // Reports the player's level (the tower's floor count) to the statistics collector once a
    // tower model exists, then is ready.
    void init(const std::function<void(int)>& done) override;

    // The tower's floor count, or nothing while no tower model is linked.
    static std::function<int()>& floorCount();
};
