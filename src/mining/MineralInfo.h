#pragma once

#include <memory>

#include "config/AchievementCfg.h"
#include "engine/Geometry.h"
#include "framework/ModelBaseInfo.h"

class MineralCfg;
class MinerInfo;
class MiningInfo;

// One cell of the mining field. The field owns a fixed pool of these and sets them up again in
// place whenever their cell is generated; never saved.
class MineralInfo : public ModelBaseInfo {
public:
    explicit MineralInfo(MiningInfo* field = nullptr) : _field(field) {}
    ~MineralInfo() override = default;
    MineralInfo(const MineralInfo&) = delete;
    MineralInfo& operator=(const MineralInfo&) = delete;

    // Position (column, row), configuration, full hit points and a freshly drawn reward.
    int initWithCfg(const engine::Vec2& position, MineralCfg* cfg, bool special);
    // Draws the reward for the field's current depth (none without a depth record).
    void generateReward(bool special);
    // One hit; the reward once the hit points are gone (the mineral holds none afterwards).
    std::unique_ptr<RewardCfg> scoop();
    // The damage stage the pictures follow: hit points per "mineralHPSection", rounded up.
    int getHPSection() const;
    void setMiner(MinerInfo* miner) { _miner = miner; }
    // What a removed cell's mineral becomes: no configuration, reward or miner.
    void reset();

    const engine::Vec2& getPosition() const { return _position; }
    void setRow(int row) { _position.y = static_cast<float>(row); }
    int getColumn() const { return static_cast<int>(_position.x); }
    int getRow() const { return static_cast<int>(_position.y); }
    MineralCfg* getCfg() const { return _cfg; }
    RewardCfg* getReward() const { return _reward.get(); }
    MinerInfo* getMiner() const { return _miner; }
    int getHP() const { return _hp; }
    void setHP(int hp) { _hp = hp; }

private:
    MiningInfo* _field;
    engine::Vec2 _position;
    MineralCfg* _cfg = nullptr;
    std::unique_ptr<RewardCfg> _reward;
    MinerInfo* _miner = nullptr;
    int _hp = 0;
};
