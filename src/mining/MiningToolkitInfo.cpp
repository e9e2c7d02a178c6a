/*
 * Holds one MiningToolInfo per row of the tool table and matches saved elements to them by id.
 * Construction fills the list at level 0; loading resets the levels and lets each known tool read
 * its own element. The list must stay sorted by id, because every lookup is a binary search.
 */
#include "mining/MiningToolkitInfo.h"

#include <algorithm>

#include "config/Configures.h"
#include "engine/Log.h"
#include "kit/JsonLoader.h"

MiningToolkitInfo::MiningToolkitInfo() { initToolData(); }

void MiningToolkitInfo::initToolData() {
    _tools.clear();
    if (!Configures::miningTools) return;
    _tools.reserve(Configures::miningTools->size());
    // The table is walked in id order, which getTool's search relies on.
    for (auto& [id, cfg] : *Configures::miningTools) _tools.emplace_back(id, 0);
}

bool MiningToolkitInfo::writeJson(JsonSink& out) {
    out.startArray();
    for (MiningToolInfo& tool : _tools) tool.writeJson(out);
    out.endArray();
    return true;
}

bool MiningToolkitInfo::initWithJson(const rapidjson::Value& value) {
    if (!value.IsArray()) return false;
    // A tool the save does not mention must end at level 0, not at the level it had before the
    // load.
    clearTools();
    for (auto& element : value.GetArray()) {
        if (!element.IsObject()) return false;
        auto id = element.FindMember("id");
        if (id != element.MemberEnd() && !id->value.IsNumber()) return false;
        // An id no tool has (a number past every id among them) selects nothing: the element is left out.
        MiningToolInfo* tool = getTool(getJsonDataId(element));
        if (!tool) {
            engine::logTag(engine::LogLevel::Warn, "mining", "saved tool %s not in the tool table; left out",
                           id == element.MemberEnd() ? "without id" : JsonLoader::jsonToStr(id->value).c_str());
            continue;
        }
        // The tool was found by this element's id, so reading it changes no id and the order
        // holds.
        if (!tool->initWithJson(element)) return false;
    }
    return true;
}

MiningToolInfo* MiningToolkitInfo::getTool(int id) const {
    auto it = std::lower_bound(_tools.begin(), _tools.end(), id,
                               [](const MiningToolInfo& tool, int key) { return tool.getId() < key; });
    // The search stops at the first id not below the key: with 1001 and 1003 in the list, 1002
    // lands on 1003, and the comparison turns that into null.
    return it == _tools.end() || it->getId() != id ? nullptr : const_cast<MiningToolInfo*>(&*it);
}

void MiningToolkitInfo::clearTools() {
    for (MiningToolInfo& tool : _tools) tool.setLevel(0);
}

int MiningToolkitInfo::getJsonDataId(const rapidjson::Value& element) {
    if (!element.IsObject()) return 0;
    auto id = element.FindMember("id");
    return id != element.MemberEnd() && id->value.IsInt() ? id->value.GetInt() : 0;
}
