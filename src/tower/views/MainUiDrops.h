#pragma once

#include "framework/Port.h"

namespace engine {
class Node;
}

// The main UI takes a shop's flying gold or material over to its counters; it lives above the tower.
class MainUiDrops {
public:
    virtual ~MainUiDrops() = default;
    // False when the main UI is not the current UI view: the caller then removes the animation.
    virtual bool takeGold(engine::Node* animation) = 0;
    virtual bool takeMaterial(engine::Node* animation) = 0;
};

// Without the main UI nobody takes the animation.
class NullMainUiDrops final : public MainUiDrops {
public:
    bool takeGold(engine::Node*) override { return false; }
    bool takeMaterial(engine::Node*) override { return false; }
};

using MainUiDropsPort = Port<MainUiDrops, NullMainUiDrops>;
