/*
 * Plain records for the mining tables, each filled by its own initWithJson. Numbers start at 0 and
 * containers empty, so a member the JSON lacks is seen as 0 or as an empty container.
 * MiningRewardCfg alone owns heap objects, which is why it alone has a destructor and cannot be
 * copied.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "config/AchievementCfg.h"

class MineralCfg {
public:
    int initWithJson(const rapidjson::Value& json);

    int id = 0;
    int hp = 0;
    int p = 0;
    // Not read from JSON: it stays null until set from outside, and the record never deletes it.
    int* totalWeight = nullptr;  // the weight total of the mineral's map, held by Configures
};

class MiningCapacityCfg {
public:
    int initWithJson(const rapidjson::Value& json);

    int capacity_init = 0;
    int capacity_up = 0;
    std::vector<int> cost;
};

class MiningCfg {
public:
    int initWithJson(const rapidjson::Value& json);

    int mineralRowCount = 0;
    int catchMinerMax = 0;
    float minerScoopFrame = 0;
    std::vector<int> minerRestProbability;
    float minerRestTime = 0;
    std::vector<int> minerSleepProbability;
    std::vector<int> minerScoopValue;
    std::vector<int> minerAutoSpeed;
    std::map<int, std::vector<int>> p_box;
    int stoneEnergy = 0;
    int timeEnergy = 0;
    std::vector<int> needEnergy;
};

// Owns the rewards in box and deletes them with itself; a copy would delete the same rewards
// twice, so copying is ruled out.
class MiningRewardCfg {
public:
    MiningRewardCfg() = default;
    ~MiningRewardCfg();
    MiningRewardCfg(const MiningRewardCfg&) = delete;
    MiningRewardCfg& operator=(const MiningRewardCfg&) = delete;

    int initWithJson(const rapidjson::Value& json);

    int deep = 0;
    std::map<int, int> gold;
    std::map<int, int> box_auto;
    std::map<int, int> box_tip;
    std::map<int, RewardCfg*> box;  // weight (of 1000) → reward
};

class MiningToolCfg {
public:
    int initWithJson(const rapidjson::Value& json);

    int id = 0;
    std::string name;
    std::vector<std::string> des;
    std::vector<std::string> promote;
    std::vector<int> num;
    std::vector<int> cost;
    std::vector<std::string> icon;
};
