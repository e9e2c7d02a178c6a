#pragma once

#include <cstdint>

#include "framework/ModelBaseInfo.h"

// One sale of a shop: what it pays, what it cost and how far it has run.
class OrderInfo : public ModelBaseInfo {
public:
    OrderInfo();
    // Never given to another order while the process runs: what a call-back remembers it by.
    int getUid() const { return _uid; }

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override;
    bool initWithJson(const rapidjson::Value& value) override;

    int64_t getSellLeftTime() const;
    float getSellProgress() const;
    // Priced at the tower's current stage, not the one the sale started in; -1 when the stage's
    // rate is a data error (no price, no payment).
    int64_t getFastSellCostDiamondCount() const;

    int64_t costTime = 0;
    int64_t totalTime = 0;
    int64_t receiveGoldCount = 0;
    int64_t costGoodsCount = 0;

private:
    int _uid;
};
