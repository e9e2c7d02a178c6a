#pragma once

#include "framework/ModelBaseInfo.h"

class MiningToolCfg;

// One mining tool at its level. Tool 1001 gives the manual period's seconds, 1002 crazy mode's
// seconds, 1003 the gold a gold stone adds to the manual rewards.
class MiningToolInfo : public ModelBaseInfo {
public:
    MiningToolInfo() = default;
    // Throws std::out_of_range for an id the tool table lacks.
    MiningToolInfo(int id, int level);

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override;
    // Reads "id" and "level" where present; an id the tool table lacks throws std::out_of_range;
    // a level outside the tool's levels is mended to the nearest one (logged); a member of the
    // wrong type gives false.
    bool initWithJson(const rapidjson::Value& value) override;
    bool initWithConfigure(MiningToolCfg* cfg);

    bool isAbleToUpgrade() const;
    int maxLevel() const;
    // False at the top level, nothing changed; else one level up and MiningToolStatus 0.
    bool upgrade();
    // The level as a share of the top level, 0 to 100; a tool of one level is complete (100).
    float getPercent() const;
    // The tool's value at its level.
    int getBuffTime() const;

    MiningToolCfg* getCfg() const { return _cfg; }
    int getLevel() const { return _level; }
    int getId() const { return _id; }
    void setLevel(int level) { _level = level; }

private:
    MiningToolCfg* _cfg = nullptr;
    int _level = 0;
    int _id = 0;
};
