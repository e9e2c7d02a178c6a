/*
 * Keeps a warehouse's current level record and the id of its timer, on top of the floor base class
 * whose JSON, time and configuration hooks it overrides.
 */
#pragma once

#include "tower/FloorInfoBase.h"

// The tower's warehouse: its level gives the goods capacity and the production rate.
class WarehouseInfo : public FloorInfoBase {
public:
    ~WarehouseInfo() override;

    bool writeJson(JsonSink& out) override;
    bool initWithJson(const rapidjson::Value& value) override;
    void updateWithLeftTime(long seconds) override;
    int initWithConfigure(int number, FloorCfg* cfg) override;

    void startProduceTimer();
    void upgradeLevel();
    bool getIsAbleToUpgrade() const;
    WarehouseCfg* getLevel() const { return _level; }
    void setLevel(WarehouseCfg* level) { _level = level; }
    int getTimerId() const { return _timerId; }

private:
    // Null until a level is set, so getLevel() can return null.
    WarehouseCfg* _level = nullptr;
    int _timerId = 0;
};
