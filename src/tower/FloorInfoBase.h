#pragma once

#include <vector>

#include "config/TowerCfg.h"
#include "framework/ModelBaseInfo.h"
#include "tower/TowerStatus.h"

class ResidentInfo;

// Base of every floor of the tower: its design, its number (position + 1) and whether the player
// has activated it.
class FloorInfoBase : public ModelBaseInfo {
public:
    FloorInfoBase();
    ~FloorInfoBase() override = default;
    FloorInfoBase(const FloorInfoBase&) = delete;
    FloorInfoBase& operator=(const FloorInfoBase&) = delete;

    // Never given to another floor while the process runs, unlike an address: what anything
    // that outlives the current frame remembers a floor by.
    int getUid() const { return _uid; }

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override;
    bool initWithJson(const rapidjson::Value& value) override;
    void updateWithLeftTime(long seconds) override {}
    virtual int initWithConfigure(int number, FloorCfg* cfg);
    virtual void setNumber(int number) { _number = number; }
    // The design a saved floor names, or null when the floor table lacks it.
    static FloorCfg* savedDesign(const rapidjson::Value& value);

    FloorCfg* getFloorCfg() const { return _cfg; }
    FloorType getFloorType() const { return _cfg ? static_cast<FloorType>(_cfg->kind) : FloorType(0); }
    int getNumber() const { return _number; }
    bool getIsActivated() const { return _activated; }
    bool getActivateFindGameState() const { return _findGame; }

    void setActivated();
    void setActivateFindGameState(bool on);

protected:
    // Opens the floor's object with the base's three members; the derived kind adds its own and
    // closes it.
    void writeBase(JsonSink& out) const;
    // Residents by configuration id under the key, an empty place as null (beds, VIP slots).
    static void writeResidentIds(JsonSink& out, const char* key, const std::vector<ResidentInfo*>& list);

    FloorCfg* _cfg = nullptr;
    const int _uid;
    int _number = 0;
    bool _activated = false;
    bool _findGame = false;
};

// The bare shell bought at the roof.
class RoughInfo : public FloorInfoBase {
public:
    int initWithConfigure(int number, FloorCfg* cfg) override;
};

// A floor under decoration: counts its time with a one-second timer and announces the end so the
// tower puts the finished floor in its place.
class DecoratingFloorInfo : public FloorInfoBase {
public:
    ~DecoratingFloorInfo() override;

    bool writeJson(JsonSink& out) override;
    bool initWithJson(const rapidjson::Value& value) override;
    void updateWithLeftTime(long seconds) override;
    int initWithConfigure(int number, FloorCfg* cfg) override;

    void setDecorateInfo(BuildingCfg* stage, FloorCfg* target);
    void startDecorateTimer();
    int64_t getDecorateLeftTime() const;
    float getDecorateProgress() const;
    void fastDecorate();
    // -1 when the stage's rate is a data error (no price, no payment).
    int64_t getFastDecorateCostDiamondCount() const;

    FloorCfg* getTargetFloorCfg() const { return _target; }
    int64_t getCostTime() const { return _costTime; }
    int64_t getTotalTime() const { return _totalTime; }
    int getStageKey() const { return _stageKey; }
    int getTimerId() const { return _timerId; }

private:
    int _timerId = 0;
    int64_t _costTime = 0;
    int64_t _totalTime = 0;
    FloorCfg* _target = nullptr;
    int _stageKey = 0;
};
