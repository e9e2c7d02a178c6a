#include "player/ProfileInfo.h"

#include <stdexcept>
#include <string>

#include "config/Configures.h"
#include "framework/Utils.h"
#include "player/PlayerStatus.h"
#include "tower/TowerLinks.h"

ProfileInfo::ProfileInfo() : _bones(kBoneCount, 0) {}

ProfileInfo::ProfileInfo(const ProfileInfo& other)
    : ResidentInfo(), _name(other._name), _bones(other._bones), _worn(other._worn) {
    _cfg = other._cfg;
}

ProfileInfo::~ProfileInfo() {
    for (auto& [id, c] : _collected) delete c;
}

void ProfileInfo::initWithConfigure(const std::string& name, SystemCfg::UserInitResidentCfg* choice) {
    ResidentInfo::initWithConfigure(choice->resident);
    _worn = choice->decorations;
    for (auto& [type, decoration] : _worn) {
        if (!decoration || _collected.count(decoration->id)) continue;
        _collected[decoration->id] = new CollectedDecorationInfo{false, decoration};
    }
    _name = name;
    updateBoneIds();
}

void ProfileInfo::updateBoneIds() {
    for (auto& [type, decoration] : _worn) {
        if (!decoration) continue;
        for (auto& [bone, skin] : decoration->dress) {
            _bones.at(static_cast<std::size_t>(bone)) = skin;
        }
    }
}

void ProfileInfo::updateDecoration(const std::map<int, DecorateCfg*>& worn) {
    for (auto& [type, decoration] : worn) cfgAt(_collected, decoration->id);
    _worn = worn;
    for (auto& [type, decoration] : _worn) _collected[decoration->id]->isNew = false;
    updateBoneIds();
    ModelBaseInfo::_bDirty = true;
    postStatus(ResidentStatus_Dressed, this);
}

void ProfileInfo::addDecorate(DecorateCfg* decoration, bool isNew) {
    auto it = _collected.find(decoration->id);
    if (it == _collected.end()) it = _collected.emplace(decoration->id, new CollectedDecorationInfo{isNew, decoration}).first;
    ModelBaseInfo::_bDirty = true;
    postStatus(ProfileStatus_DecorationAdded, this, it->second);
}

int ProfileInfo::getDecorationAddition(int kind) const {
    int sum = 0;
    for (auto& [type, decoration] : _worn) {
        if (decoration && decoration->effect == kind) sum += decoration->num;
    }
    return sum;
}

std::map<int, int> ProfileInfo::getDecorationAddition(const std::map<int, DecorateCfg*>& worn) {
    std::map<int, int> sums;
    for (int kind = 0; kind <= 5; ++kind) sums[kind] = 0;
    for (auto& [type, decoration] : worn) {
        DecorateCfg* cfg = cfgAt(Configures::decorates, decoration->id);
        cfgAt(sums, cfg->effect) += cfg->num;
    }
    return sums;
}

ModelBaseInfo::JsonValuePtr ProfileInfo::getPithyJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) const {
    auto value = std::make_unique<rapidjson::Value>(rapidjson::kObjectType);
    writeResident(*value, allocator);
    value->AddMember("name", rapidjson::Value(_name, allocator), allocator);
    rapidjson::Value worn(rapidjson::kObjectType);
    for (auto& [type, decoration] : _worn) {
        worn.AddMember(rapidjson::Value(std::to_string(type), allocator), rapidjson::Value(decoration ? decoration->id : 0), allocator);
    }
    value->AddMember("decorations", worn, allocator);
    return value;
}

ModelBaseInfo::JsonValuePtr ProfileInfo::getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) {
    auto value = getPithyJsonValue(allocator);
    rapidjson::Value collected(rapidjson::kObjectType);
    for (auto& [id, c] : _collected) {
        collected.AddMember(rapidjson::Value(std::to_string(id), allocator), rapidjson::Value(c->isNew), allocator);
    }
    value->AddMember("collected", collected, allocator);
    return value;
}

bool ProfileInfo::initWithJson(const rapidjson::Value& value) {
    if (!ResidentInfo::initWithJson(value)) return false;
    for (auto& m : value.GetObject()) {
        std::string_view name(m.name.GetString(), m.name.GetStringLength());
        if (name == "name" && m.value.IsString()) {
            _name.assign(m.value.GetString(), m.value.GetStringLength());
        } else if (name == "decorations" && m.value.IsObject()) {
            for (auto& d : m.value.GetObject()) {
                const int type = Utils::translate<int>(std::string(d.name.GetString()));
                DecorateCfg* cfg = cfgAt(Configures::decorates, d.value.IsInt() ? d.value.GetInt() : 0);
                _worn.emplace(type, cfg);
            }
        } else if (name == "collected" && m.value.IsObject()) {
            for (auto& c : m.value.GetObject()) {
                const int id = Utils::translate<int>(std::string(c.name.GetString()));
                DecorateCfg* cfg = cfgAt(Configures::decorates, id);
                if (!_collected.count(id)) _collected[id] = new CollectedDecorationInfo{c.value.IsTrue(), cfg};
            }
        }
    }
    updateBoneIds();
    return true;
}
