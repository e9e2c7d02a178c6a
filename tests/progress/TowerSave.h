/*
 * Adds floors to a save's JSON before it is loaded. Each helper numbers its floors on from the
 * current array length and then sets floorTotal to the new length, so list and total agree and
 * calls can be stacked. The building, floors and floorTotal members must exist already.
 */
#pragma once

#include <string>

#include <rapidjson/document.h>

// The new-game save with two shops selling and a floor under decoration on top.
inline void addSellingShops(rapidjson::Document& save, long long firstLeft, long long secondLeft, long long gold1,
                            long long gold2) {
    auto& a = save.GetAllocator();
    auto& floors = save["building"]["floors"];
    // Taken before anything is added: with 5 floors the shops become 6 and 7.
    const int base = static_cast<int>(floors.Size());
    auto shop = [&](int number, int cfgId, long long left, long long gold) {
        rapidjson::Value f(rapidjson::kObjectType);
        f.AddMember("number", number, a);
        f.AddMember("cfgId", cfgId, a);
        f.AddMember("isActivated", true, a);
        rapidjson::Value order(rapidjson::kObjectType);
        // rapidjson takes int64_t, which need not be the same type as long long.
        order.AddMember("sellReceiveGoldCount", static_cast<int64_t>(gold), a);
        order.AddMember("sellCostGoodsCount", static_cast<int64_t>(1), a);
        order.AddMember("sellCostTime", static_cast<int64_t>(0), a);
        order.AddMember("sellTotalTime", static_cast<int64_t>(left), a);
        // rapidjson moves values when adding them, so order must be complete by now.
        f.AddMember("orderRoot", order, a);
        floors.PushBack(f, a);
    };
    shop(base + 1, 10001, firstLeft, gold1);
    shop(base + 2, 10002, secondLeft, gold2);
    save["building"]["floorTotal"].SetInt(static_cast<int>(floors.Size()));
}

inline void addDecoratingFloor(rapidjson::Document& save, int target, long long left) {
    auto& a = save.GetAllocator();
    auto& floors = save["building"]["floors"];
    rapidjson::Value f(rapidjson::kObjectType);
    f.AddMember("number", static_cast<int>(floors.Size()) + 1, a);
    f.AddMember("cfgId", 50001, a);
    f.AddMember("isActivated", true, a);
    f.AddMember("costTime", static_cast<int64_t>(100), a);
    // 100 has already passed: a left of 50 gives a total of 150.
    f.AddMember("totalTime", static_cast<int64_t>(100 + left), a);
    f.AddMember("targetFloorCfgId", target, a);
    floors.PushBack(f, a);
    save["building"]["floorTotal"].SetInt(static_cast<int>(floors.Size()));
}
