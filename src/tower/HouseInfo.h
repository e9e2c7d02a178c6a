#pragma once

#include <vector>

#include "tower/FloorInfoBase.h"

class ResidentInfo;

// A house floor: beds filled from bed 0, kept packed towards bed 0.
class HouseInfo : public FloorInfoBase {
public:
    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override;
    bool initWithJson(const rapidjson::Value& value) override;
    int initWithConfigure(int number, FloorCfg* cfg) override;
    void setNumber(int number) override;

    void setEmployer(const std::vector<ResidentInfo*>& list);
    void expelEmployer(int bed);
    int getEmployableResidentCount() const;
    int getEmployableIndex() const;
    bool getIsMaxCapacity() const { return getEmployableResidentCount() == 0; }
    int getEmployerCount() const;
    bool getIsAbleToExpandCapacity() const;
    int64_t getExpandCostDiamondCount() const;
    void expandCapacity();
    void updateEmployWorkState(int bed, bool atWork);
    const std::vector<ResidentInfo*>& getBeds() const { return _beds; }

private:
    std::vector<ResidentInfo*> _beds;
};

// The tower's warehouse: its level gives the goods capacity and the production rate.
class WarehouseInfo : public FloorInfoBase {
public:
    ~WarehouseInfo() override;

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override;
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
    WarehouseCfg* _level = nullptr;
    int _timerId = 0;
};

// The ground-floor hall where VIP guests wait for later use; bought once, then enlarged.
class VIPRoomInfo : public FloorInfoBase {
public:
    ~VIPRoomInfo() override;

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override;
    bool initWithJson(const rapidjson::Value& value) override;
    int initWithConfigure(int number, FloorCfg* cfg) override;

    void setAvailable();
    bool getIsAvailable() const { return _available; }
    void storeVIP(int slot, ResidentInfo* guest);
    ResidentInfo* useVIP(int slot);
    int getStorableIndex() const;
    bool getIsMaxCapacity() const;
    int64_t getExpandCostDiamondCount() const;
    void expand();
    const std::vector<ResidentInfo*>& getSlots() const { return _slots; }

private:
    void clearSlots();

    std::vector<ResidentInfo*> _slots;
    bool _available = false;
};
