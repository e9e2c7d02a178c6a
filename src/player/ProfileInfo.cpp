/*
 * Keeps the player's avatar: a resident with a name, the decorations worn by type and the ones
 * collected by id. Bone skins are derived from what is worn and are not saved, so the methods that
 * set _worn call updateBoneIds afterwards. Later changes mark the save dirty before observers are
 * told. initWithJson looks saved ids up directly, while mendSaved makes a copy of a saved value in
 * which ids the tables lack are replaced or left out.
 */
#include "player/ProfileInfo.h"

#include <stdexcept>
#include <string>

#include "config/Configures.h"
#include "engine/Log.h"
#include "framework/Utils.h"
#include "kit/JsonUtils.h"
#include "kit/OutsideValue.h"
#include "player/PlayerStatus.h"
#include "tower/TowerModel.h"

namespace {

constexpr const char* kTag = "profile";

bool isResident(int id) { return Configures::residents && Configures::residents->count(id); }

// The first avatar a new player may choose: what an avatar the tables lack becomes.
ResidentCfg* firstStartingAvatar() {
    if (!Configures::system) return nullptr;
    for (auto& [gender, list] : Configures::system->userInitResidentIds)
        for (SystemCfg::UserInitResidentCfg* entry : list)
            if (entry && entry->resident && isResident(entry->resident->id)) return entry->resident;
    return nullptr;
}

}  // namespace

ProfileInfo::ProfileInfo() : _bones(kBoneCount, 0) {}

// A copy keeps the looks, not the original's bed, post or collection.
// NOLINTNEXTLINE(bugprone-copy-constructor-init)
ProfileInfo::ProfileInfo(const ProfileInfo& other)
    : ResidentInfo(), _name(other._name), _bones(other._bones), _worn(other._worn) {
    _cfg = other._cfg;
}

ProfileInfo::~ProfileInfo() {
    // The collection's entries are owned here, the decorations they point to are not. A copied
    // profile starts with an empty collection, so no entry is deleted twice.
    for (auto& [id, c] : _collected) delete c;
}

void ProfileInfo::initWithConfigure(const std::string& name, SystemCfg::UserInitResidentCfg* choice) {
    ResidentInfo::initWithConfigure(choice->resident);
    _worn = choice->decorations;
    for (auto& [type, decoration] : _worn) {
        // Starting decorations enter the collection as already seen, and an empty slot adds
        // nothing.
        if (!decoration || _collected.count(decoration->id)) continue;
        _collected[decoration->id] = new CollectedDecorationInfo{false, decoration};
    }
    _name = name;
    updateBoneIds();
}

// Lays the skins of the worn decorations over _bones in the order of their types, so on a bone two
// of them dress the higher type wins. Bones that none of them dresses keep their value. A bone
// number outside the vector makes at throw; a negative one becomes a huge index and throws too.
void ProfileInfo::updateBoneIds() {
    for (auto& [type, decoration] : _worn) {
        if (!decoration) continue;
        for (auto& [bone, skin] : decoration->dress) {
            _bones.at(static_cast<std::size_t>(bone)) = skin;
        }
    }
}

// The outfit must have no null entries and consist of collected decorations. All of them are
// looked up before _worn changes, so a failed lookup leaves the old outfit whole. Wearing a
// decoration also ends its being new.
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
    // A decoration already collected keeps its entry and its isNew, whatever was passed in;
    // observers are told either way.
    if (it == _collected.end())
        it = _collected.emplace(decoration->id, new CollectedDecorationInfo{isNew, decoration}).first;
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

// Sums the bonuses of an outfit that need not be the one worn. Kinds 0 to 5 are filled in first,
// so the result has each of them even at 0: two decorations of effect 2 with num 3 and 5 give 8
// for kind 2 and 0 for the rest.
std::map<int, int> ProfileInfo::getDecorationAddition(const std::map<int, DecorateCfg*>& worn) {
    std::map<int, int> sums;
    for (int kind = 0; kind <= 5; ++kind) sums[kind] = 0;
    for (auto& [type, decoration] : worn) {
        DecorateCfg* cfg = cfgAt(Configures::decorates, decoration->id);
        cfgAt(sums, cfg->effect) += cfg->num;
    }
    return sums;
}

// Writes members only, so the caller has to open and close the object; that lets writeJson add
// "collected" to the same one.
void ProfileInfo::writePithy(JsonSink& out) const {
    writeResident(out);
    out.key("name");
    out.string(_name);
    out.key("decorations");
    out.startObject();
    for (auto& [type, decoration] : _worn) out.member(std::to_string(type), decoration ? decoration->id : 0);
    out.endObject();
}

ModelBaseInfo::JsonValuePtr ProfileInfo::getPithyJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) const {
    return writtenValue(allocator, [this](JsonSink& out) {
        out.startObject();
        writePithy(out);
        out.endObject();
        return true;
    });
}

bool ProfileInfo::writeJson(JsonSink& out) {
    out.startObject();
    writePithy(out);
    out.key("collected");
    out.startObject();
    for (auto& [id, c] : _collected) out.flag(std::to_string(id), c->isNew);
    out.endObject();
    out.endObject();
    return true;
}

bool ProfileInfo::initWithJson(const rapidjson::Value& value) {
    // Has to succeed before the loop, since GetObject needs an object.
    if (!ResidentInfo::initWithJson(value)) return false;
    for (auto& m : value.GetObject()) {
        std::string_view name(m.name.GetString(), m.name.GetStringLength());
        if (name == "name" && m.value.IsString()) {
            _name.assign(m.value.GetString(), m.value.GetStringLength());
        } else if (name == "decorations" && m.value.IsObject()) {
            for (auto& d : m.value.GetObject()) {
                const int type = Utils::translate<int>(std::string(d.name.GetString()));
                DecorateCfg* cfg = cfgAt(Configures::decorates, d.value.IsInt() ? d.value.GetInt() : 0);
                // emplace leaves a type that is already filled, so the first entry of a type wins.
                _worn.emplace(type, cfg);
            }
        } else if (name == "collected" && m.value.IsObject()) {
            for (auto& c : m.value.GetObject()) {
                const int id = Utils::translate<int>(std::string(c.name.GetString()));
                DecorateCfg* cfg = cfgAt(Configures::decorates, id);
                // The saved value is the isNew mark: "12": true reads as decoration 12 collected
                // and still new.
                if (!_collected.count(id)) _collected[id] = new CollectedDecorationInfo{c.value.IsTrue(), cfg};
            }
        }
    }
    updateBoneIds();
    return true;
}

void ProfileInfo::mendSaved(const rapidjson::Value& value, rapidjson::Document& mended) {
    mended.CopyFrom(value, mended.GetAllocator());
    if (!mended.IsObject()) return;
    auto& a = mended.GetAllocator();
    // An avatar the tables lack (a changed save, tables a resource update changed) becomes the
    // first starting avatar, with its name and decorations.
    const rapidjson::Value* saved = JsonUtils::findMember(mended, "cfgId");
    const int savedId = saved && saved->IsInt() ? saved->GetInt() : 0;
    if (!isResident(savedId)) {
        if (ResidentCfg* avatar = firstStartingAvatar()) {
            engine::logTag(engine::LogLevel::Warn, kTag, "saved avatar %d is not in the tables; set to %d", savedId,
                           avatar->id);
            // AddMember does not replace, so without the removal the object would hold "cfgId"
            // twice.
            mended.RemoveMember("cfgId");
            mended.AddMember("cfgId", avatar->id, a);
        }
    }
    // Decorations the tables lack are skipped; a worn one is worn in its own slot, one a slot.
    auto worn = mended.FindMember("decorations");
    // Looked up only after the avatar was mended, because removing and adding members can
    // invalidate iterators.
    if (worn != mended.MemberEnd() && worn->value.IsObject()) {
        rapidjson::Value kept(rapidjson::kObjectType);
        for (auto& d : worn->value.GetObject()) {
            DecorateCfg* cfg = outside::knownRecord(Configures::decorates, d.value.IsInt() ? d.value.GetInt() : 0, kTag,
                                                    "worn decoration");
            if (!cfg) continue;
            // The slot comes from the table and not from the saved key: {"2": 40} with decoration
            // 40 of type 3 becomes {"3": 40}. If two share a type, the first stays.
            const std::string type = std::to_string(cfg->type);
            if (type != d.name.GetString())
                engine::logTag(engine::LogLevel::Warn, kTag, "saved decoration %d worn as type %s; its type is %d",
                               cfg->id, d.name.GetString(), cfg->type);
            if (kept.HasMember(type.c_str())) continue;
            kept.AddMember(rapidjson::Value(type.c_str(), a), rapidjson::Value(cfg->id), a);
        }
        worn->value = kept;
    }
    auto collected = mended.FindMember("collected");
    if (collected != mended.MemberEnd() && collected->value.IsObject()) {
        rapidjson::Value kept(rapidjson::kObjectType);
        for (auto& c : collected->value.GetObject()) {
            const int id = Utils::translate<int>(std::string(c.name.GetString()));
            if (!outside::knownRecord(Configures::decorates, id, kTag, "collected decoration")) continue;
            // Name and value are copied, which leaves the old object whole while the loop still
            // walks it.
            kept.AddMember(rapidjson::Value(c.name, a), rapidjson::Value(c.value, a), a);
        }
        collected->value = kept;
    }
}
