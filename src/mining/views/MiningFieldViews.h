#pragma once

#include <string>
#include <vector>

#include "engine/Actions.h"
#include "engine/Armature.h"
#include "engine/EventDispatcher.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "residents/views/ResidentView.h"

class MinerInfo;
class MineralInfo;

// One sprite per mineral cell of the field; a mineral's picture follows its damage stage and a
// destroyed one becomes a short explosion. Rebuilt by the pit after every scroll.
class MineralBatchView : public engine::Layer {
public:
    static MineralBatchView* create() { return engine::create<MineralBatchView>(); }
    ~MineralBatchView() override;
    const char* typeName() const override { return "MineralBatchView"; }
    bool init() override;

    void onMineralHit(MineralInfo* mineral);
    void onArmatureEvent(engine::Armature* armature, engine::MovementEvent type, const std::string& movement);

    const std::vector<std::vector<engine::Sprite*>>& getSprites() const { return _sprites; }
    // Destroyed minerals whose sound has not played yet; -1 until the first one.
    static int& breakCounter();
    static constexpr const char* kBoomKey = "mineral boom effect";

private:
    std::vector<std::vector<engine::Sprite*>> _sprites;
};

// One MinerView per working miner, tagged with its uid.
class MinerBatchView : public engine::Layer {
public:
    static MinerBatchView* create() { return engine::create<MinerBatchView>(); }
    ~MinerBatchView() override;
    const char* typeName() const override { return "MinerBatchView"; }
    bool init() override;
    void updateMiners();
};

// A miner: the figure of its profile dressed with a drill, showing what its model does.
class MinerView : public ResidentView {
public:
    static constexpr int kTouchAreaTag = 1231;
    static constexpr int kRewardBoxTag = 1284;
    static constexpr float kScale = 0.7F;

    static MinerView* create(MinerInfo* miner);
    explicit MinerView(MinerInfo* miner);
    ~MinerView() override;
    const char* typeName() const override { return "MinerView"; }
    bool init() override;
    void onArmatureEvent(engine::Armature* armature, engine::MovementEvent type, const std::string& movement) override;

    void setPositionInGrid(engine::Vec2 cell);
    void adjustPosition();
    void updateMinerState();
    void moveToCoor(engine::Vec2 target);
    void flashToCoor(engine::Vec2 target);
    void scoop();
    void sleep();
    void showReward();
    bool touchMiner(const engine::Touch& touch);
    void moveToMineral();
    void randomWalk();
    void haveARest();
    void showReadyState();

    MinerInfo* getMiner() const { return _miner; }
    engine::Node* getEffectNode() const { return _effect; }
    engine::Armature* getCrazyArmature() const { return _crazy; }
    engine::Action* getRunningMove() const { return _move; }

private:
    void startMove(engine::Action* step);
    void clearEffect();
    engine::Vec2 targetCell() const;

    MinerInfo* _miner;
    engine::Node* _effect = nullptr;
    engine::Armature* _crazy = nullptr;
    engine::Action* _move = nullptr;
};
