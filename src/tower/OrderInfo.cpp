#include "tower/OrderInfo.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "config/CheckedMap.h"
#include "framework/Uid.h"
#include "tower/BuildingInfo.h"
#include "tower/TowerLinks.h"

OrderInfo::OrderInfo() : _uid(nextUid()) {}

ModelBaseInfo::JsonValuePtr OrderInfo::getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) {
    auto value = std::make_unique<rapidjson::Value>(rapidjson::kObjectType);
    value->AddMember("sellReceiveGoldCount", static_cast<int64_t>(receiveGoldCount), allocator);
    value->AddMember("sellCostGoodsCount", static_cast<int64_t>(costGoodsCount), allocator);
    value->AddMember("sellCostTime", static_cast<int64_t>(costTime), allocator);
    value->AddMember("sellTotalTime", static_cast<int64_t>(totalTime), allocator);
    return value;
}

bool OrderInfo::initWithJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    for (auto& m : value.GetObject()) {
        if (!m.value.IsInt64()) continue;
        std::string_view name(m.name.GetString(), m.name.GetStringLength());
        if (name == "sellReceiveGoldCount") receiveGoldCount = m.value.GetInt64();
        else if (name == "sellCostGoodsCount") costGoodsCount = m.value.GetInt64();
        else if (name == "sellCostTime") costTime = m.value.GetInt64();
        else if (name == "sellTotalTime") totalTime = m.value.GetInt64();
    }
    return true;
}

int64_t OrderInfo::getSellLeftTime() const { return std::max<int64_t>(totalTime - costTime, 0); }

float OrderInfo::getSellProgress() const {
    if (totalTime <= 0) return 1.0f;
    return std::min(static_cast<float>(costTime) / static_cast<float>(totalTime), 1.0f);
}

int64_t OrderInfo::getFastSellCostDiamondCount() const {
    BuildingCfg* stage = TowerLinks::building ? TowerLinks::building->getStage() : nullptr;
    if (!stage) return 0;
    return cfgPriceFromRate(stage->hurry, getSellLeftTime());
}
