#pragma once

#include "framework/Port.h"

namespace engine {
class Node;
}
class ResidentInfo;

// How a resident's figure behaves where the tower shows it.
enum class FigureState : int {
    Room = 1,
    Elevator = 2,
    Visitor = 3,
    Box = 4,
    ShopPortrait = 8,
    FindGame = 10,
};

// The residents' figures and their pool, drawn by the residents library above the tower.
class TowerFigures {
public:
    virtual ~TowerFigures() = default;
    // Null when no figure can be made for the resident.
    virtual engine::Node* create(ResidentInfo* resident) = 0;
    virtual void setState(engine::Node* figure, FigureState state) = 0;
    virtual void setEnabled(engine::Node* figure, bool on) = 0;
    virtual void setWalkWidth(engine::Node* figure, float width) = 0;
    virtual void addFloorTips(engine::Node* figure, int floor) = 0;
    virtual void addRewardTips(engine::Node* figure, int resource, int count) = 0;
    virtual void removeTips(engine::Node* figure) = 0;
    virtual void initPool() = 0;
    virtual void disposePool() = 0;
};

// Without the residents' views no figure is drawn.
class NullTowerFigures final : public TowerFigures {
public:
    engine::Node* create(ResidentInfo*) override { return nullptr; }
    void setState(engine::Node*, FigureState) override {}
    void setEnabled(engine::Node*, bool) override {}
    void setWalkWidth(engine::Node*, float) override {}
    void addFloorTips(engine::Node*, int) override {}
    void addRewardTips(engine::Node*, int, int) override {}
    void removeTips(engine::Node*) override {}
    void initPool() override {}
    void disposePool() override {}
};

using TowerFiguresPort = Port<TowerFigures, NullTowerFigures>;
