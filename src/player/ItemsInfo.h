#pragma once

#include <array>
#include <set>

#include "config/CommerceCfg.h"
#include "framework/ModelBaseInfo.h"
#include "tower/TowerStatus.h"

// A running timed item.
struct ItemAddition {
    ItemCfg* cfg = nullptr;
    int lastTime = 0;
};

// The player's timed items: at most one running per kind of bonus, and the ones received but
// not yet used.
class ItemsInfo : public ModelBaseInfo {
public:
    ItemsInfo();
    ~ItemsInfo() override;
    ItemsInfo(const ItemsInfo&) = delete;
    ItemsInfo& operator=(const ItemsInfo&) = delete;

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override;
    bool initWithJson(const rapidjson::Value& value) override;
    void updateWithLeftTime(long seconds) override;

    bool getIsHaveAddtion(ItemAdditionType kind) const;
    int getAddition(ItemAdditionType kind) const;
    void receiveItem(ItemCfg* cfg);
    void useItem(ItemCfg* cfg);
    void forceRemoveAddition(ItemAdditionType kind);
    bool getIsHaveNoviceAddition() const;
    void removeNoviceAddition();
    ItemAddition* getRunning(ItemAdditionType kind) const;
    const std::set<ItemCfg*>& getReceivedItems() const { return _received; }

private:
    static constexpr int kKinds = 5;
    // The slot of a kind of bonus, null for a kind outside 1 to kKinds.
    ItemAddition** slotOf(ItemAdditionType kind);

    // By kind, from 1: every kind always has its slot, so a fixed row serves where a map would take
    // an allocation per kind at every construction.
    std::array<ItemAddition*, kKinds> _additions{};
    std::set<ItemCfg*> _received;
};
