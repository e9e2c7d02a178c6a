/*
 * Records for residents, hiring, talk lines and user names, each filled by its initWithJson.
 * ResidentCfg is the polymorphic base, and FasciaResidentCfg adds a price to it, so either can be
 * read and deleted through a base pointer. ResidentTalkCfg is the one type here that owns heap
 * objects and cannot be copied.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "config/GameIds.h"

class ResidentCfg {
public:
    ResidentCfg() = default;
    virtual ~ResidentCfg() = default;
    virtual int initWithJson(const rapidjson::Value& json);

    int id = 0;
    std::string name;
    int sex = 1;
    int dream_industry = 1;
    int dream_job = 0;
    int buyer = 0;
    int seller = 0;
    int level = 1;
    bool random = false;
    int bone = 0;
    std::vector<int> decoration;
};

class FasciaResidentCfg : public ResidentCfg {
public:
    int initWithJson(const rapidjson::Value& json) override;
    // Puts every field back to its default in the same object, so pointers to it stay valid.
    // initWithJson by itself would keep the old value of any member that new JSON lacks.
    void reset() { *this = FasciaResidentCfg(); }

    int64_t cost = 0;
};

class EmployCfg {
public:
    int initWithJson(const rapidjson::Value& json);

    int id = 0;
    int cost_type = ResourceId_Gold;
    int64_t cost_num = 0;
    std::vector<int> probability;  // per mille by level, position 0 for level 1
};

// The fixed underlying type lets any int be cast to it, though no value is named.
enum ResidentTalkType : int {};

class ResidentTalkItem {
public:
    int initWithJson(const rapidjson::Value& json);

    // Read from the item's own "type" member; it is separate from the key of the list that holds
    // the item.
    int type = 0;
    std::string des;
};

// Owns the lists in talks and their items, so copying is ruled out to keep them from being deleted
// twice. A situation the JSON does not name has no entry in talks.
class ResidentTalkCfg {
public:
    ResidentTalkCfg() = default;
    ~ResidentTalkCfg();
    ResidentTalkCfg(const ResidentTalkCfg&) = delete;
    ResidentTalkCfg& operator=(const ResidentTalkCfg&) = delete;

    int initWithJson(const rapidjson::Value& json);
    static std::vector<ResidentTalkItem*>* initVecItemByJson(const rapidjson::Value& array);

    std::map<ResidentTalkType, std::vector<ResidentTalkItem*>*> talks;
    int randomTime[2] = {0, 0};
    int randomWindow[2] = {0, 0};
    int find_show = 0;
    int find_hide = 0;
};

class UserNamesCfg {
public:
    int initWithJson(const rapidjson::Value& json);

    std::vector<std::string> firstname;
    std::vector<std::string> secondname;
};
