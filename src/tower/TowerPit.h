#pragma once

#include "framework/Port.h"

// The mining pit under the basement, which lives above the tower library.
class TowerPit {
public:
    virtual ~TowerPit() = default;
    // Makes the pit's model when the floor that unlocks the basement is bought.
    virtual void generateMining() = 0;
    // A tap on the open basement.
    virtual void enterMining() = 0;
};

// Without the mining subsystem there is no pit to make or to enter.
class NullTowerPit final : public TowerPit {
public:
    void generateMining() override {}
    void enterMining() override {}
};

using TowerPitPort = Port<TowerPit, NullTowerPit>;
