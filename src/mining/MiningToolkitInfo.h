#pragma once

#include <span>
#include <vector>

#include "framework/ModelBaseInfo.h"
#include "mining/MiningToolInfo.h"

// The player's mining tools, one per configured tool, saved as "tools".
class MiningToolkitInfo : public ModelBaseInfo {
public:
    // Every configured tool at level 0.
    MiningToolkitInfo();

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override;
    // Every tool back to level 0, then each element's tool reads it; an element naming no
    // configured tool is ignored. False when the value is not an array of objects or an element
    // has a member of the wrong type; a level the tool does not have is mended to the nearest.
    bool initWithJson(const rapidjson::Value& value) override;

    MiningToolInfo* getTool(int id) const;
    void clearTools();
    static int getJsonDataId(const rapidjson::Value& element);

    // Every tool, in id order.
    std::span<MiningToolInfo> getTools() { return _tools; }
    std::span<const MiningToolInfo> getTools() const { return _tools; }

private:
    void initToolData();

    // In id order, found by a search, made once at the table's size: a tool stays where it is for
    // the kit's life, and a map of them would take two allocations per tool at every construction.
    std::vector<MiningToolInfo> _tools;
};
