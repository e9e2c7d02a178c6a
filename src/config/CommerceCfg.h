/*
 * Plain records for what the game sells or gives away, such as priced points, daily rewards and
 * props. A record starts with its defaults and is filled by initWithJson, which changes the
 * members found in the file and keeps the others. The ones that hold pointers own what these point
 * to, and copying them is switched off, as two copies would delete the same records.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "config/AchievementCfg.h"

// A configured price in the language's own form: the text table's price text (one "%.2f" among
// literal characters) when it has one, otherwise the full-width yen form "￥%0.2f".
inline constexpr int kTextPriceForm = 21210;
// Reads Configures::infos at the time of the call; with no text table yet, the yen form is used.
std::string configuredPriceText(float cost);

class IAPPointCfg {
public:
    IAPPointCfg() = default;
    ~IAPPointCfg();
    IAPPointCfg(const IAPPointCfg&) = delete;
    IAPPointCfg& operator=(const IAPPointCfg&) = delete;

    int initWithJson(const rapidjson::Value& json);

    int id = 0;
    float cost = 0;
    std::string name;
    std::string des;
    std::vector<RewardCfg*> reward;
    std::string code;
    std::string priceText;
    // initWithJson does not read a currency, so the default stays after loading.
    std::string currency = "CNY";
    // Filled through toInt64, which goes through a 32-bit read, so file values keep to the int
    // range in spite of the wider type.
    int64_t interval = 0;
};

class IAPCfg {
public:
    IAPCfg() = default;
    ~IAPCfg();
    IAPCfg(const IAPCfg&) = delete;
    IAPCfg& operator=(const IAPCfg&) = delete;

    // A null value (no catalogue for the channel) keeps every default.
    int initWithJson(const rapidjson::Value& json);

    // Keyed by member name; the records are deleted with the catalogue.
    std::map<int, IAPPointCfg*> diamond;
    std::map<int, IAPPointCfg*> free;
    IAPPointCfg* novice = nullptr;
    IAPPointCfg* discount = nullptr;
    std::map<int, int> addition;
};

class AdsPointCfg {
public:
    AdsPointCfg() = default;
    virtual ~AdsPointCfg() = default;
    virtual int initWithJson(const rapidjson::Value& json);

    int id = 0;
    int type = 0;
    int maxTimesPerGame = 0;
    int maxTimes = 0;
    int interval = 0;
    int rate = 0;
    int arg = 0;
    std::string desc;
    bool uploadData = false;
};

class DailyRewardCfg {
public:
    DailyRewardCfg() = default;
    virtual ~DailyRewardCfg();
    DailyRewardCfg(const DailyRewardCfg&) = delete;
    DailyRewardCfg& operator=(const DailyRewardCfg&) = delete;

    int initWithJson(const rapidjson::Value& json);

    // Key of the daily reward table; records without a day share key 0, where the first one stays.
    int day = 0;
    std::string desc;
    std::vector<RewardCfg*> rewards;
};

class SlotsItemType {
public:
    int initWithJson(const rapidjson::Value& json);

    int cfgid = 0;
    int type = 0;
    std::map<int, int> count;
};

class SlotsCfg {
public:
    SlotsCfg() = default;
    ~SlotsCfg();
    SlotsCfg(const SlotsCfg&) = delete;
    SlotsCfg& operator=(const SlotsCfg&) = delete;

    int initWithJson(const rapidjson::Value& json);
    void initGroupJson(const rapidjson::Value& column);
    void initItemJson(const rapidjson::Value& array, std::vector<SlotsItemType*>& list);

    int list = 0;
    float timespan = 0;
    int must_n = 0;
    int rand_n = 0;
    std::vector<int> cost_d;  // position 0 is 0; position n is the n-th play of the day
    std::vector<int> maxpseed;
    std::vector<int> speedup;
    std::vector<int> speeddown;
    std::vector<float> duration;
    std::vector<SlotsItemType*> must;
    std::vector<SlotsItemType*> rand;
};

class ItemCfg {
public:
    int initWithJson(const rapidjson::Value& json);

    int id = 0;
    // What an item without an effect member gets.
    int effect = 3;
    int num = 0;
    int time = 0;
};

class PropCfg {
public:
    int initWithJson(const rapidjson::Value& json);

    std::string name;
    // Has to equal the record's member name in the exhibition file, or the load fails.
    int id = 0;
    int num = 0;
    std::string des;
    int diamond = 0;
    int effect = 0;
    int time = 0;
    std::vector<int> income;
    std::vector<int> upgarde;
};
