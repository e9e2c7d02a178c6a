#pragma once

#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "config/SystemCfg.h"
#include "tower/ResidentInfo.h"

struct CollectedDecorationInfo {
    bool isNew = false;
    DecorateCfg* cfg = nullptr;
};

// The player's avatar: a resident with a name, the decorations it wears (one per type), the
// decorations the player owns and the skin ids the avatar is dressed in.
class ProfileInfo : public ResidentInfo {
public:
    static constexpr int kBoneCount = 7;

    ProfileInfo();
    ProfileInfo(const ProfileInfo& other);
    ProfileInfo& operator=(const ProfileInfo&) = delete;
    ~ProfileInfo() override;

    bool writeJson(JsonSink& out) override;
    // An avatar or decoration the tables lack is a data error (std::out_of_range).
    bool initWithJson(const rapidjson::Value& value) override;
    // The player's own saved profile made readable: an avatar the tables lack becomes the first
    // starting avatar, decorations they lack are dropped, each logged.
    static void mendSaved(const rapidjson::Value& value, rapidjson::Document& mended);
    std::vector<int> getBones() override { return _bones; }
    bool getIsDecoratable() override { return true; }
    using ResidentInfo::initWithConfigure;

    void initWithConfigure(const std::string& name, SystemCfg::UserInitResidentCfg* choice);
    JsonValuePtr getPithyJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) const;
    // What a snapshot shows of the avatar (the resident, its name and what it wears), into an object
    // the caller opened.
    void writePithy(JsonSink& out) const;

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    void updateDecoration(const std::map<int, DecorateCfg*>& worn);
    void addDecorate(DecorateCfg* decoration, bool isNew);
    bool getIsCollectedDecoration(int id) const { return _collected.count(id) > 0; }
    int getDecorationAddition(int kind) const;
    static std::map<int, int> getDecorationAddition(const std::map<int, DecorateCfg*>& worn);
    void updateBoneIds();

    const std::map<int, DecorateCfg*>& getDecorations() const { return _worn; }
    const std::map<int, CollectedDecorationInfo*>& getCollected() const { return _collected; }

private:
    std::string _name;
    std::vector<int> _bones;
    std::map<int, DecorateCfg*> _worn;
    std::map<int, CollectedDecorationInfo*> _collected;
};
