/*
 * Holds the running state of one shop sale, saves and loads it, and derives the time left, the
 * progress and the price of finishing at once. All three come from costTime, the part already run,
 * and totalTime; the methods here read these fields and leave advancing them to others. The price
 * also needs the tower's current stage.
 */
#include "tower/OrderInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "config/CheckedMap.h"
#include "framework/Uid.h"
#include "kit/OutsideValue.h"
#include "tower/BuildingInfo.h"
#include "tower/TowerModel.h"

OrderInfo::OrderInfo() : _uid(nextUid()) {}

bool OrderInfo::writeJson(JsonSink& out) {
    out.startObject();
    out.member("sellReceiveGoldCount", static_cast<int64_t>(receiveGoldCount));
    out.member("sellCostGoodsCount", static_cast<int64_t>(costGoodsCount));
    out.member("sellCostTime", static_cast<int64_t>(costTime));
    out.member("sellTotalTime", static_cast<int64_t>(totalTime));
    out.endObject();
    return true;
}

bool OrderInfo::initWithJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    constexpr int64_t most = std::numeric_limits<int64_t>::max();
    for (auto& m : value.GetObject()) {
        std::string_view name(m.name.GetString(), m.name.GetStringLength());
        // None is below 0: no debt, no time before the sale began, so the left time cannot overflow.
        auto read = [&m](int64_t& into, const char* member) {
            // A value that is refused leaves the field as it was, which is 0 in a new order, and
            // the rest of the order is still read.
            into = outside::inRange<int64_t>(m.value, 0, most, "tower", member).value_or(into);
        };
        if (name == "sellReceiveGoldCount") read(receiveGoldCount, "sellReceiveGoldCount");
        else if (name == "sellCostGoodsCount") read(costGoodsCount, "sellCostGoodsCount");
        else if (name == "sellCostTime") read(costTime, "sellCostTime");
        else if (name == "sellTotalTime") read(totalTime, "sellTotalTime");
    }
    return true;
}

// A sale that has run past its end, say 75 of 60, has 0 left and not -15.
int64_t OrderInfo::getSellLeftTime() const { return std::max<int64_t>(totalTime - costTime, 0); }

float OrderInfo::getSellProgress() const {
    // A sale without a length counts as finished, which also avoids dividing by zero. Otherwise 45
    // of 60 gives 0.75, and an overrun stays at 1.
    if (totalTime <= 0) return 1.0F;
    return std::min(static_cast<float>(costTime) / static_cast<float>(totalTime), 1.0F);
}

int64_t OrderInfo::getFastSellCostDiamondCount() const {
    BuildingCfg* stage = TowerModel::building ? TowerModel::building->getStage() : nullptr;
    if (!stage) return 0;
    // The rate is applied to the time left, so the price is worked out anew on each call and
    // follows the sale as it runs.
    return cfgPriceFromRate(stage->hurry, getSellLeftTime());
}
