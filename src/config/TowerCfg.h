/*
 * Plain records with public fields, whose defaults stand for JSON members that are absent.
 * initWithJson writes over the present values without clearing them first, so a record that is to
 * be filled again needs a fresh object; the Fascia variants have reset() for this. The next and
 * prev links are not set by initWithJson and stay null until other code joins the records.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "config/GameIds.h"

// Records of the tower and elevator tables. Pointer fields (links, floor_coop)
// point into other tables and are never released by the record holding them.

class FloorCfg {
public:
    FloorCfg() = default;
    virtual ~FloorCfg() = default;
    virtual int initWithJson(const rapidjson::Value& json);

    int id = 0;
    std::string name;
    // Derived from id by deriveKind, not read from JSON; 4 remains when the id's leading part is
    // not one of the accepted kinds.
    int kind = 4;
    int industry = 1;
    // Starts at 0 while industry starts at 1; the two agree once the JSON has given an industry.
    int industryCopy = 0;
    int unlock = 0;
    int cost_type = ResourceId_Gold;
    int64_t cost_num = 0;
    std::vector<int64_t> goods;  // position n = shop level n, position 0 unused (0)
    // time and gold follow the same level positions as goods.
    std::vector<int64_t> time;
    std::vector<int64_t> gold;
    // Starts at position 0 with the first array element, without the unused slot of the level
    // lists.
    std::vector<int> exhibition;
    int64_t capacity_init = 0;
    int64_t capacity_up = 0;
    std::vector<int64_t> cost;

protected:
    // Has to run before deriveKind, which works on the id read here.
    void readMembers(const rapidjson::Value& json);
    void deriveKind();
};

class FasciaFloorCfg : public FloorCfg {
public:
    int initWithJson(const rapidjson::Value& json) override;
    // Assigns a new object, which also empties the lists and puts kind back to 4; a second read
    // alone would keep both when the new JSON lacks them.
    void reset() { *this = FasciaFloorCfg(); }
};

class BuildingCfg {
public:
    int initWithJson(const rapidjson::Value& json);

    int id = 0;
    int64_t time = 0;
    // The next four fields hold quotients computed at load time, not the numbers written in the
    // JSON.
    float exchange_gold = 0;
    float exchange_goods = 0;
    float completion = 0;
    float hurry = 0;
    BuildingCfg* next = nullptr;
    BuildingCfg* prev = nullptr;
    int recruit = 0;
    float e_gold = 0;
    float e_goods = 0;
    float e_diamond = 0;
    int stuff_p = 0;
};

class BuildNewFloorCfg {
public:
    int initWithJson(const rapidjson::Value& json);

    int id = 0;
    int64_t gold = 0;
    BuildNewFloorCfg* next = nullptr;
};

class DecorateCfg {
public:
    DecorateCfg() = default;
    virtual ~DecorateCfg() = default;
    virtual int initWithJson(const rapidjson::Value& json);

    int id = 0;
    int type = 2;
    int effect = 3;
    int num = 0;
    // Keys come from JSON member names converted to integers.
    std::map<int, int> dress;
    bool percent = false;
    int sex = 1;
};

class FasciaDecorateCfg : public DecorateCfg {
public:
    int initWithJson(const rapidjson::Value& json) override;
    // Needed before refilling: dress is filled with emplace, so entries of the earlier item would
    // otherwise stay.
    void reset() { *this = FasciaDecorateCfg(); }

    std::string name;
    int64_t cost = 0;
    std::string des;
    int bone = 0;
};

class ShopCooperationCfg {
public:
    int initWithJson(const rapidjson::Value& json);

    int id = 0;
    // In the order of the JSON array, repeats included. The pointers are usable only as long as
    // the floor records they came from.
    std::vector<FloorCfg*> floor_coop;
    float buff = 0;
};

class WarehouseCfg {
public:
    int initWithJson(const rapidjson::Value& json);

    int id = 1;
    // A float although the JSON value is read as an integer, so large incomes are approximate.
    float income = 0;
    int64_t storage = 0;
    std::map<int, int64_t> stuff;
    WarehouseCfg* next = nullptr;
};

class StuffCfg {
public:
    int initWithJson(const rapidjson::Value& json);

    int id = 0;
    int64_t diamond = 0;
    std::string name;
};

class ElevatorCfg {
public:
    int initWithJson(const rapidjson::Value& json);

    int lv = 0;
    int64_t cost = 0;
    int acceleration = 0;
    int speed = 0;
    std::vector<int> bone;
    std::string name;
    int acceleration_back = 0;
    int speed_back = 0;
    ElevatorCfg* next = nullptr;
};

class ElevatorTaskCfg {
public:
    int initWithJson(const rapidjson::Value& json);

    int type = 1;
    std::vector<int> p;
};

class ElevatorAdsEffectCfg {
public:
    ElevatorAdsEffectCfg() = default;
    virtual ~ElevatorAdsEffectCfg() = default;
    // Not virtual, unlike the destructor: called through a pointer to this class, it is this
    // version that runs even for a derived object.
    int initWithJson(const rapidjson::Value& json);

    int type = 0;
    int adsID = 0;
    std::vector<int> condition;
    int effect = 0;
    int needFloor = 0;
};
