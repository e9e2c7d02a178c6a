#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "config/GameIds.h"

class AchievementConditionCfg {
public:
    int initWithJson(const rapidjson::Value& json);
    rapidjson::Value* getJsonValue(rapidjson::MemoryPoolAllocator<>& alloc) const;

    // The player sees counts: a condition of the kind that waits for one reported id (a floor
    // design, say) is one step, taken or not, and never shows the id as its target.
    static constexpr int kKindEqualsTarget = 3;
    int shownTarget() const { return conditiontype == kKindEqualsTarget ? 1 : condition; }
    int shownProgress(int counter) const {
        if (conditiontype == kKindEqualsTarget) return counter == condition ? 1 : 0;
        return counter;
    }

    int condition = 0;
    int conditiontype = 0;
    int initValue = 0;
    int type = 0;
    std::string des;
    int npc = 0;
    std::vector<float> param;
};

// One reward. The type decides what the numbers mean: 0 or 4 a resource (cfgid
// is its id), 2 a resident (cfgid is its configuration id), 3 decorations (the
// keys of `decorations`). The decoration map is held apart from the id so that
// copying and writing back never have to guess what cfgid holds.
class RewardCfg {
public:
    int initWithJson(const rapidjson::Value& json);
    rapidjson::Value* getJsonValue(rapidjson::MemoryPoolAllocator<>& alloc) const;

    bool isDecorations() const { return type == RewardType_Decorations; }
    // The decoration ids of a decorations reward; empty for other types.
    const std::map<int, int>& decorationMap() const;

    int type = 0;
    int64_t count = 0;
    int64_t cfgid = 0;
    std::optional<std::map<int, int>> decorations;
    std::vector<float> param;
};

class AchievementCfg {
public:
    AchievementCfg() = default;
    ~AchievementCfg();
    AchievementCfg(const AchievementCfg& other);
    AchievementCfg& operator=(const AchievementCfg& other);

    int initWithJson(const rapidjson::Value& json);
    rapidjson::Value* getJsonValue(rapidjson::MemoryPoolAllocator<>& alloc) const;

    int cfgid = 0;
    int taskId = 0;
    std::string name;
    std::vector<RewardCfg*> reward;
    std::string icon;
    int title = 0;
    int unlock = 0;
    std::vector<AchievementConditionCfg*> condition;
    AchievementCfg* next = nullptr;
    int group = 0;

private:
    void releaseLists();
};

class WidgetCfg {
public:
    int initWithJson(const rapidjson::Value& json);

    int id = 0;
    int widgettype = 0;
    std::string widgetname;
    int widgetnum = 0;
};

class GuideStepCfg {
public:
    GuideStepCfg() = default;
    ~GuideStepCfg();
    GuideStepCfg(const GuideStepCfg&) = delete;
    GuideStepCfg& operator=(const GuideStepCfg&) = delete;

    int initWithJson(const rapidjson::Value& json);

    int cfgId = 1;
    int index = 1;
    GuideStepCfg* next = nullptr;
    GuideStepCfg* prev = nullptr;
    std::map<int, int> condition;
    bool force = false;
    int type = 0;
    bool black = false;
    bool talk = false;
    int talktype = 0;
    std::string text;
    bool arrow = false;
    bool box = false;
    int delay = 0;
    bool modal = false;
    int typeArg = 0;
    int clickfloor = 0;
    int movefloor = 0;
    std::map<int, WidgetCfg*> widget;
    int times = 0;
    bool stoptimer = false;
};
