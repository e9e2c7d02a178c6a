#pragma once

#include "config/TowerCfg.h"

// A shop or house design that the tower does not hold yet.
class BuildableFloorInfo {
public:
    BuildableFloorInfo() = default;
    BuildableFloorInfo(FloorCfg* cfg, bool unlocked) : unlocked(unlocked), unlock(cfg->unlock), cfg(cfg) {}
    virtual ~BuildableFloorInfo() = default;

    bool unlocked = false;
    int unlock = 0;
    FloorCfg* cfg = nullptr;
};
