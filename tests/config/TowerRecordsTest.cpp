/*
 * Feeds short JSON literals through readInto into the tower's record types and compares the
 * resulting fields, pinning defaults, derived values and the handling of repeated keys. Repeats
 * have no single rule: a later plain value or list replaces the earlier one, a map keeps the first
 * value of a key, and floor_coop gathers its lists. The records are locals of each test; the
 * cooperation test also swaps the shared Configures::floors table and has to put it back.
 */
#include <gtest/gtest.h>

#include "TestJson.h"
#include "config/Configures.h"

namespace {

TEST(FloorCfg, KindFollowsTheIdOrStaysRough) {
    // For the kinds 1, 2, 5, 6 and 7 the expected value equals id / 10000, as 20003 / 10000 = 2.
    // Leading digits 3 and 8, a negative id and a missing id all give 4.
    struct Case {
        const char* json;
        int kind;
    } cases[] = {
        {R"({"id": 20003})", 2}, {R"({"id": 10001})", 1},  {R"({"id": 60001})", 6},
        {R"({"id": 70001})", 7}, {R"({"id": 50001})", 5},  {R"({"id": 30001})", 4},
        {R"({"id": 80000})", 4}, {R"({"id": -10001})", 4}, {R"({})", 4},
    };
    for (const auto& c : cases) {
        // A fresh record per case, so a kind set by one id cannot carry over into the case without
        // an id.
        FloorCfg f;
        readInto(f, c.json);
        EXPECT_EQ(f.kind, c.kind) << c.json;
    }
}

TEST(FloorCfg, DefaultsAndLevelListsShiftedByOne) {
    FloorCfg f;
    readInto(f, R"({})");
    EXPECT_EQ(f.cost_type, ResourceId_Gold);
    EXPECT_EQ(f.industry, 1);
    // The default industry of 1 is not mirrored here: the copy stays 0 until the key itself is
    // read.
    EXPECT_EQ(f.industryCopy, 0);

    // Per-level lists gain a leading 0, so index 1 holds the first level: "time": [60] becomes {0,
    // 60}. The exhibition and cost lists keep their own indexes.
    readInto(f, R"({"id": 10001, "industry": 3, "goods": [5, 7, 9], "time": [60], "gold": [1, 2],
                    "exhibition": [900001, 900002], "cost": [10, 20], "goods": [4, 6]})");
    EXPECT_EQ(f.industry, 3);
    EXPECT_EQ(f.industryCopy, 3);
    EXPECT_EQ(f.goods, (std::vector<int64_t>{0, 4, 6}));  // the later list replaces
    EXPECT_EQ(f.time, (std::vector<int64_t>{0, 60}));
    EXPECT_EQ(f.gold, (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(f.exhibition, (std::vector<int>{900001, 900002}));
    EXPECT_EQ(f.cost, (std::vector<int64_t>{10, 20}));
}

TEST(FloorCfg, RepeatedPlainFieldTakesTheLaterValue) {
    FloorCfg f;
    readInto(f, R"({"unlock": 3, "unlock": 8, "name": "a", "name": "b"})");
    EXPECT_EQ(f.unlock, 8);
    EXPECT_EQ(f.name, "b");
}

TEST(FasciaFloorCfg, ReadsItsDetailOnly) {
    FasciaFloorCfg f;
    // An id outside "detail" is ignored, so the kind stays at its default too.
    readInto(f, R"({"id": 7})");
    EXPECT_EQ(f.id, 0);
    EXPECT_EQ(f.kind, 4);
    EXPECT_EQ(f.cost_type, ResourceId_Gold);
    FasciaFloorCfg g;
    readInto(g, R"({"detail": {"id": 10050, "cost_type": 3001, "cost_num": 120}})");
    EXPECT_EQ(g.id, 10050);
    EXPECT_EQ(g.kind, 1);
    EXPECT_EQ(g.cost_type, 3001);
    EXPECT_EQ(g.cost_num, 120);
}

TEST(BuildingCfg, RatesAreDivisionsInTheirPrecision) {
    BuildingCfg b;
    readInto(b, R"({"exchange_goods": 4, "exchange_gold": 4, "completion": 60, "hurry": 40})");
    EXPECT_FLOAT_EQ(b.exchange_goods, 0.25f);
    // The numerators differ: 1 / 4 = 0.25 for goods, but 0.6 / 4 = 0.15 for gold.
    EXPECT_FLOAT_EQ(b.exchange_gold, 0.15f);
    // The float constant is widened, divided as a double and narrowed again, giving about 0.01
    // here and 0.02 for hurry.
    EXPECT_FLOAT_EQ(b.completion, static_cast<float>(static_cast<double>(0.6f) / 60.0));
    EXPECT_FLOAT_EQ(b.hurry, static_cast<float>(static_cast<double>(0.8f) / 40.0));
    BuildingCfg zero;
    // A zero divisor is not rejected on reading: the rate becomes infinite, and cfgPriceFromRate
    // answers -1 for it.
    readInto(zero, R"({"exchange_gold": 0})");
    EXPECT_TRUE(std::isinf(zero.exchange_gold));
    EXPECT_EQ(cfgPriceFromRate(zero.exchange_gold, 100), -1);
}

TEST(DecorateCfg, DressMapKeepsFirstAndPercentNeedsLiteralTrue) {
    struct Case {
        const char* json;
        bool percent;
    } cases[] = {
        {R"({"percent": 1})", false},
        {R"({"percent": "true"})", false},
        {R"({"percent": true})", true},
        {R"({})", false},
    };
    for (const auto& c : cases) {
        DecorateCfg d;
        readInto(d, c.json);
        EXPECT_EQ(d.percent, c.percent) << c.json;
        EXPECT_EQ(d.type, 2);
        EXPECT_EQ(d.effect, 3);
        EXPECT_EQ(d.sex, 1);
    }
    DecorateCfg d;
    // Key 1 keeps 5 over the later 7. The second object is merged in: it adds 3, while its 9 for
    // key 2 loses to the 6 already there.
    readInto(d, R"({"dress": {"1": 5, "2": 6, "1": 7}, "dress": {"3": 8, "2": 9}})");
    EXPECT_EQ(d.dress, (std::map<int, int>{{1, 5}, {2, 6}, {3, 8}}));
}

TEST(FasciaDecorateCfg, TopLevelSexOverridesTheDetail) {
    FasciaDecorateCfg d;
    // The outer sex stands before the detail, so the expected 2 shows that precedence does not
    // come from the order of keys.
    readInto(d, R"({"sex": 2, "detail": {"id": 301, "sex": 1, "num": 5}, "cost": 80, "name": "Hat", "bone": 4})");
    EXPECT_EQ(d.sex, 2);
    EXPECT_EQ(d.id, 301);
    EXPECT_EQ(d.num, 5);
    EXPECT_EQ(d.cost, 80);
    EXPECT_EQ(d.name, "Hat");
    EXPECT_EQ(d.bone, 4);
}

TEST(WarehouseCfg, DefaultsAndFullWidthNumbers) {
    WarehouseCfg w;
    readInto(w, R"({})");
    EXPECT_EQ(w.id, 1);
    // These numbers exceed 32 bits, so narrowing any of them to int would lose the value. The
    // repeated 1001 keeps its first amount.
    readInto(w, R"({"income": 6000000000, "storage": 7000000000, "stuff": {"1001": 5000000000, "1001": 1}})");
    EXPECT_FLOAT_EQ(w.income, 6.0e9f);
    EXPECT_EQ(w.storage, 7000000000LL);
    EXPECT_EQ(w.stuff.at(1001), 5000000000LL);
}

TEST(ShopCooperationCfg, GroupsLookUpTheirFloorsAndAppend) {
    std::map<int, FloorCfg*> floors;
    FloorCfg a, b;
    floors[10001] = &a;
    floors[10002] = &b;
    // The table below is a local map, so the shared pointer must be restored before returning or
    // later users would follow a dangling one.
    auto* saved = Configures::floors;
    Configures::floors = &floors;
    ShopCooperationCfg c;
    readInto(c, R"({"id": 1, "floor_coop": [10001], "floor_coop": [10002], "buff": 15})");
    EXPECT_EQ(c.floor_coop, (std::vector<FloorCfg*>{&a, &b}));
    EXPECT_FLOAT_EQ(c.buff, 0.15f);
    ShopCooperationCfg bad;
    // A floor id absent from the table throws instead of storing a null pointer.
    EXPECT_THROW(readInto(bad, R"({"floor_coop": [10009]})"), std::out_of_range);
    Configures::floors = saved;
}

TEST(ElevatorRecords, ListsReplaceAndDefaults) {
    ElevatorCfg e;
    readInto(e, R"({"lv": 2, "bone": [1, 2], "bone": [3], "speed": 5, "speed_back": 6})");
    EXPECT_EQ(e.bone, (std::vector<int>{3}));
    EXPECT_EQ(e.speed_back, 6);
    ElevatorTaskCfg t;
    readInto(t, R"({})");
    EXPECT_EQ(t.type, 1);
    readInto(t, R"({"p": [1], "p": [10, 20]})");
    EXPECT_EQ(t.p, (std::vector<int>{10, 20}));
    ElevatorAdsEffectCfg a;
    readInto(a, R"({"type": 2, "adsID": 4, "condition": [60], "effect": 30, "needFloor": 5})");
    EXPECT_EQ(a.condition.front(), 60);
    EXPECT_EQ(a.needFloor, 5);
}

}  // namespace
