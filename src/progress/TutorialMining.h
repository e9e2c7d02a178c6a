#pragma once

#include "framework/Port.h"

// What the tutorial's pit conditions ask of the mining pit's mode; the pit lives above the
// progress library.
class TutorialMining {
public:
    virtual ~TutorialMining() = default;
    virtual bool isManualScoop() const = 0;
    // The manual miner digs in its crazy state.
    virtual bool isManualMinerCrazy() const = 0;
};

// Without the pit it is in neither mode.
class NullTutorialMining final : public TutorialMining {
public:
    bool isManualScoop() const override { return false; }
    bool isManualMinerCrazy() const override { return false; }
};

using TutorialMiningPort = Port<TutorialMining, NullTutorialMining>;
