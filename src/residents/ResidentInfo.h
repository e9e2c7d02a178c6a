#pragma once

#include "config/ResidentCfg.h"
#include "framework/ModelBaseInfo.h"

// A resident of the player's tower (or the player's avatar). Views read its configuration
// record, which is always set for a resident that a view shows.
class ResidentInfo : public ModelBaseInfo {
public:
    ResidentInfo() = default;
    explicit ResidentInfo(const ResidentCfg* cfg) : _cfg(cfg) {}

    const ResidentCfg* getCfg() const { return _cfg; }
    void setCfg(const ResidentCfg* cfg) { _cfg = cfg; }

protected:
    const ResidentCfg* _cfg = nullptr;
};
