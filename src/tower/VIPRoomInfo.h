/*
 * Declares the VIP room floor, whose slots own their guests until useVIP releases one to the
 * caller. Slots exist only after setAvailable or a load, and expand appends more.
 */
#pragma once

#include <vector>

#include "tower/FloorInfoBase.h"

class ResidentInfo;

// The ground-floor hall where VIP guests wait for later use; bought once, then enlarged.
class VIPRoomInfo : public FloorInfoBase {
public:
    ~VIPRoomInfo() override;

    bool writeJson(JsonSink& out) override;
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

    // Null marks a free slot; getSlots lends these pointers without giving up ownership.
    std::vector<ResidentInfo*> _slots;
    bool _available = false;
};
