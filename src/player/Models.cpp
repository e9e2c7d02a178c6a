#include "player/Models.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <string_view>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "config/SystemCfg.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "framework/TimerManager.h"
#include "kit/JsonLoader.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/MobileQQCenter.h"
#include "player/SaveStorage.h"
#include "framework/Controllers.h"
#include "player/SaveController.h"
#include "player/BagInfo.h"
#include "player/ItemsInfo.h"
#include "player/ProfileInfo.h"
#include "player/UserInfo.h"
#include "residents/HumanResourceInfo.h"
#include "tower/BuildingInfo.h"

namespace {

// Views, not C texts: a save's every member is compared with them, and a view's length is known.
constexpr std::string_view kModelled[] = {"items", "user", "hr", "building", "bag", "version"};
// The higher subsystems' members: read in this order after the player's own, deleted in the
// clearing order (the first five before the player's own models, the rest after them).
constexpr std::string_view kMemberReadOrder[] = {"mall",   "guideStep", "social", "achievement",
                                                 "mining", "tools",     "ads",    "stats"};
// The exact reverse of the first five names of the read order, so a model built later, which may
// have read an earlier one, goes first. A new member name has to be in the read order, memberOrder
// and one of the clearing lists, because registering alone only keeps it out of _kept.
constexpr const char* kMemberClearFirst[] = {"mining", "achievement", "social", "guideStep", "mall"};
constexpr const char* kMemberClearLast[] = {"tools", "ads", "stats"};

constexpr std::size_t kMembers = std::size(kMemberReadOrder);

// Made at the first call, so registering works even during static initialization. Map nodes do not
// move, so a MemberModel pointer stays good until its member is unregistered.
std::map<std::string, Models::MemberModel, std::less<>>& memberModels() {
    static std::map<std::string, Models::MemberModel, std::less<>> models;
    return models;
}

// The registered model of each higher member by its place in the read order, null where none is:
// a load, a clear and every auto-save find them without looking a name up.
std::array<Models::MemberModel*, kMembers>& registered() {
    static std::array<Models::MemberModel*, kMembers> slots{};
    return slots;
}

// The place of a higher member in the read order; kMembers for any other name.
std::size_t memberIndex(std::string_view name) {
    std::size_t i = 0;
    while (i < kMembers && name != kMemberReadOrder[i]) ++i;
    return i;
}

template <std::size_t N>
std::array<std::size_t, N> indicesOf(const char* const (&names)[N]) {
    std::array<std::size_t, N> indices{};
    for (std::size_t i = 0; i < N; ++i) indices[i] = memberIndex(names[i]);
    return indices;
}

// The members registered under a name outside the read order: while there are none, which is
// always but in tests, a save's unknown member is told apart without a look-up by name.
std::size_t& otherMembers() {
    static std::size_t count = 0;
    return count;
}

bool isModelled(std::string_view name) {
    for (std::string_view m : kModelled)
        if (name == m) return true;
    const std::size_t i = memberIndex(name);
    if (i < kMembers) return registered()[i] != nullptr;
    return otherMembers() != 0 && memberModels().count(name) != 0;
}

// What each member of the save is written from, in memberOrder.
struct Written {
    enum Kind { Items, User, Hr, Building, Bag, Version, Member, Other } kind;
    const char* name;
    std::size_t member;  // the place in the read order, for a higher member
};

const std::vector<Written>& writtenOrder() {
    static const std::vector<Written> order = [] {
        std::vector<Written> out;
        for (const char* name : Models::memberOrder()) {
            const std::string_view n(name);
            Written w{Written::Other, name, memberIndex(n)};
            if (n == "items") w.kind = Written::Items;
            else if (n == "user") w.kind = Written::User;
            else if (n == "hr") w.kind = Written::Hr;
            else if (n == "building") w.kind = Written::Building;
            else if (n == "bag") w.kind = Written::Bag;
            else if (n == "version") w.kind = Written::Version;
            else if (w.member < kMembers) w.kind = Written::Member;
            out.push_back(w);
        }
        return out;
    }();
    return order;
}

int currentVersion() { return Configures::system ? Configures::system->saveVersion : 100; }

// The sink of the last save, whose text and writer keep their memory: a save is about as long as
// the one before, and takes none. A save written while one is (a call-back asking for the text)
// gets a sink of its own.
class SaveSink {
public:
    SaveSink() {
        if (busy()) {
            own_ = std::make_unique<JsonTextSink>();
            return;
        }
        busy() = true;
        kept().restart();
    }
    ~SaveSink() {
        if (!own_) busy() = false;
    }
    SaveSink(const SaveSink&) = delete;
    SaveSink& operator=(const SaveSink&) = delete;
    JsonTextSink& operator*() { return own_ ? *own_ : kept(); }

private:
    // Never destroyed: a save stored by a destructor at exit still finds it.
    static JsonTextSink& kept() {
        static JsonTextSink& sink = *new JsonTextSink;
        return sink;
    }
    static bool& busy() {
        static bool inUse = false;
        return inUse;
    }
    std::unique_ptr<JsonTextSink> own_;
};

}  // namespace

const std::vector<const char*>& Models::memberOrder() {
    static const std::vector<const char*> order = {"items",     "user",   "hr",      "building",    "mall",
                                                   "guideStep", "social", "version", "achievement", "bag",
                                                   "tools",     "ads",    "stats",   "mining"};
    return order;
}

bool Models::init(const rapidjson::Value& document) {
    if (!document.IsObject()) return false;
    auto member = [&](std::string_view name) -> const rapidjson::Value* {
        const rapidjson::Value key(rapidjson::StringRef(name.data(), static_cast<rapidjson::SizeType>(name.size())));
        auto it = document.FindMember(key);
        return it == document.MemberEnd() ? nullptr : &it->value;
    };
    // The floors look residents up in the register and the player reads the tower, so the new
    // models are read in that order, and swapped in only when all of them could be read.
    // Made only for a save that holds members no model reads, which most never do.
    std::unique_ptr<rapidjson::Document> kept;
    for (auto it = document.MemberBegin(); it != document.MemberEnd(); ++it) {
        if (!it->name.IsString() || isModelled(it->name.GetString()) || (kept && kept->HasMember(it->name))) continue;
        if (!kept) kept = std::make_unique<rapidjson::Document>(rapidjson::kObjectType);
        kept->AddMember(rapidjson::Value(it->name, kept->GetAllocator()),
                        rapidjson::Value(it->value, kept->GetAllocator()), kept->GetAllocator());
    }
    BuildingInfo* oldBuilding = building;
    HumanResourceInfo* oldHr = hr;
    UserInfo* oldUser = user;
    BagInfo* oldBag = bag;
    ItemsInfo* oldItems = items;
    auto newHr = std::make_unique<HumanResourceInfo>();
    auto newBag = std::make_unique<BagInfo>();
    auto newItems = std::make_unique<ItemsInfo>();
    auto newBuilding = std::make_unique<BuildingInfo>();
    auto newUser = std::make_unique<UserInfo>();
    // The higher subsystems' new models, in read order; each may read the ones before it. A load
    // that fails frees them first to last.
    struct Built {
        std::array<std::pair<MemberModel*, std::unique_ptr<ModelBaseInfo>>, kMembers> models;
        std::size_t count = 0;
        ~Built() {
            for (std::size_t i = 0; i < count; ++i) models[i].second.reset();
        }
        auto begin() { return models.begin(); }
        auto end() { return models.begin() + static_cast<std::ptrdiff_t>(count); }
    } built;
    auto restore = [&] {
        hr = oldHr;
        building = oldBuilding;
        user = oldUser;
        bag = oldBag;
        items = oldItems;
        for (auto& [slot, model] : built) slot->install(slot->model);
    };
    try {
        if (auto* v = member("items")) newItems->initWithJson(*v);
        items = newItems.get();
        // The members read always are read as null when missing, which gives their defaults:
        // the hire pool, the player's goods observer.
        const rapidjson::Value absent;
        const rapidjson::Value* v = member("hr");
        newHr->initWithJson(v ? *v : absent);
        hr = newHr.get();
        building = newBuilding.get();
        if (auto* v = member("building")) newBuilding->initWithJson(*v);
        v = member("user");
        newUser->initWithJson(v ? *v : absent);
        user = newUser.get();
        if (auto* v = member("bag")) newBag->initWithJson(*v);
        bag = newBag.get();
        for (std::size_t i = 0; i < kMembers; ++i) {
            MemberModel* slot = registered()[i];
            if (!slot) continue;
            const rapidjson::Value* v = member(kMemberReadOrder[i]);
            if (!v && !slot->whenAbsent) continue;
            auto& [builtSlot, model] = built.models[built.count];
            builtSlot = slot;
            model.reset(slot->build(v));
            if (!model) {
                // A builder that cannot read its member says so by null, with no throw to unwind; the
                // line is the one its throw would give.
                engine::logTag(engine::LogLevel::Error, "models", "save not read: save member \"%s\" not readable",
                               kMemberReadOrder[i].data());
                restore();
                return false;
            }
            ++built.count;
            slot->install(model.get());
        }
    } catch (const std::exception& e) {
        engine::logTag(engine::LogLevel::Error, "models", "save not read: %s", e.what());
        restore();
        return false;
    }
    restore();
    clear();
    hr = newHr.release();
    bag = newBag.release();
    items = newItems.release();
    building = newBuilding.release();
    user = newUser.release();
    for (auto& [slot, model] : built) {
        slot->model = model.release();
        slot->install(slot->model);
    }
    _kept = std::move(kept);
    return true;
}

void Models::registerMemberModel(const char* name, MemberModel model) {
    auto [at, added] = memberModels().try_emplace(name);
    MemberModel& slot = at->second;
    if (added && memberIndex(name) == kMembers) ++otherMembers();
    // A second registration replaces how the member is built; the current model stays.
    model.model = slot.model;
    slot = std::move(model);
    if (const std::size_t i = memberIndex(name); i < kMembers) registered()[i] = &slot;
}

void Models::unregisterMember(const char* name) {
    auto it = memberModels().find(std::string_view(name));
    if (it == memberModels().end()) return;
    if (it->second.model) it->second.install(nullptr);
    delete it->second.model;
    if (const std::size_t i = memberIndex(name); i < kMembers) registered()[i] = nullptr;
    else --otherMembers();
    memberModels().erase(it);
}

Models::MemberModel* Models::memberModel(std::string_view name) {
    if (const std::size_t i = memberIndex(name); i < kMembers) return registered()[i];
    auto it = memberModels().find(name);
    return it == memberModels().end() ? nullptr : &it->second;
}

bool Models::generateMining() {
    MemberModel* slot = memberModel("mining");
    if (!slot || slot->model) return false;
    slot->model = slot->build(nullptr);
    slot->install(slot->model);
    ModelBaseInfo::_bDirty = true;
    return slot->model != nullptr;
}

void Models::clear() {
    // A logout or a load replaces the models: the own ones keep what changed since the last tick.
    if (Controllers::save) Controllers::save->storeOwnIfDirty();
    auto dropMember = [](std::size_t i) {
        MemberModel* slot = registered()[i];
        if (!slot || !slot->model) return;
        ModelBaseInfo* model = slot->model;
        slot->model = nullptr;
        slot->install(nullptr);
        delete model;
    };
    static const auto clearFirst = indicesOf(kMemberClearFirst);
    static const auto clearLast = indicesOf(kMemberClearLast);
    for (std::size_t i : clearFirst) dropMember(i);
    // Floors point into the register, so the tower goes first.
    delete building;
    building = nullptr;
    delete user;
    user = nullptr;
    delete bag;
    bag = nullptr;
    delete hr;
    hr = nullptr;
    delete items;
    items = nullptr;
    for (std::size_t i : clearLast) dropMember(i);
    _kept.reset();
    if (_nAutoSaveTimer != 0) {
        TimerManager::getInstance()->stop(_nAutoSaveTimer);
        _nAutoSaveTimer = 0;
    }
}

void Models::writeSave(JsonSink& out) {
    // The names written, so that a kept member goes in once.
    std::vector<std::string_view> written;
    written.reserve(memberOrder().size());
    auto put = [&](const char* name, ModelBaseInfo* model) {
        if (!model) return;
        out.keyIfWritten(name);
        const bool wrote = model->writeJson(out);
        if (out.dropKey() && wrote) written.emplace_back(name);
    };
    out.startObject();
    for (const Written& w : writtenOrder()) {
        const char* name = w.name;
        const std::string_view n(name);
        MemberModel* slot = nullptr;
        switch (w.kind) {
        case Written::Items: put(name, items); continue;
        case Written::User: put(name, user); continue;
        case Written::Hr: put(name, hr); continue;
        case Written::Building: put(name, building); continue;
        case Written::Bag: put(name, bag); continue;
        case Written::Version:
            out.member("version", currentVersion());
            written.emplace_back(n);
            continue;
        case Written::Member: slot = registered()[w.member]; break;
        case Written::Other: slot = memberModel(n); break;
        }
        if (slot) {
            put(name, slot->model);
        } else if (_kept) {
            auto it = _kept->FindMember(name);
            if (it == _kept->MemberEnd()) continue;
            out.key(n);
            out.value(it->value);
            written.emplace_back(n);
        }
    }
    // Members of a newer layout the registry does not know go last, unchanged.
    if (_kept) {
        for (auto it = _kept->MemberBegin(); it != _kept->MemberEnd(); ++it) {
            const std::string_view name(it->name.GetString(), it->name.GetStringLength());
            if (std::find(written.begin(), written.end(), name) != written.end()) continue;
            out.key(name);
            out.value(it->value);
        }
    }
    out.endObject();
}

std::unique_ptr<rapidjson::Document> Models::getSaveDoc() {
    auto doc = std::make_unique<rapidjson::Document>(rapidjson::kObjectType);
    JsonSink::populate(*doc, [](JsonSink& out) {
        writeSave(out);
        return true;
    });
    return doc;
}

std::string Models::getSaveStr() {
    SaveSink sink;
    JsonTextSink& out = *sink;
    writeSave(out);
    return std::string(out.text());
}

// For example, "a_b" becomes "a_5fb" and "a.b" becomes "a_2eb". Bytes are taken as unsigned
// because a negative char is undefined for isalnum and would index before the hex digits.
std::string Models::safeFileId(const std::string& id) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : id) {
        // '_' escapes, so it is escaped itself and two ids never share a name.
        if (std::isalnum(c) || c == '-') {
            out += static_cast<char>(c);
        } else {
            out += '_';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

namespace {
// Written into path, which keeps its memory for the next call.
const std::string& savePath(std::string& path, const char* plain, const char* withId) {
    MobileQQCenter* qq = MobileQQCenter::getInstance();
    if (qq && qq->isSupport() && qq->isLogin()) {
        char name[512];
        std::snprintf(name, sizeof name, withId, Models::safeFileId(qq->getUserMarketId()).substr(0, 400).c_str());
        engine::Files::instance().writablePathOf(name, path);
    } else {
        engine::Files::instance().writablePathOf(plain, path);
    }
    return path;
}
}  // namespace

const std::string& Models::getSaveFilePath() {
    static std::string path;
    return savePath(path, "qv.t1", "qv_%s.t1");
}

const std::string& Models::getSaveBakFilePath() {
    static std::string path;
    return savePath(path, "qv.t2", "qv_%s.t2");
}

bool Models::storeSave(std::string_view text, std::string* failure) {
    return SaveStorage::store(text, getSaveFilePath(), getSaveBakFilePath(), failure);
}

std::unique_ptr<rapidjson::Document> Models::getLocalSaveDoc() {
    return SaveStorage::readLocal(getSaveFilePath(), getSaveBakFilePath());
}

std::string Models::getLocalSaveStr(const std::string& path) {
    auto doc = SaveStorage::read(path);
    return doc ? JsonLoader::jsonToStr(*doc) : std::string();
}

bool Models::autoSaveTick(const std::function<void(const std::string&)>& stored) {
    if (!ModelBaseInfo::_bDirty) return false;
    SaveSink sink;
    JsonTextSink& out = *sink;
    writeSave(out);
    std::string failure;
    bool ok = false;
    if (out.complete()) ok = storeSave(out.text(), &failure);
    else failure = "the models do not make whole JSON text";
    if (!ok) {
        // The flag stays set, so the next tick tries again; only the first failure is told.
        if (!_storeFailing) {
            _storeFailing = true;
            SaveController::noticeStoreFailed(failure);
        }
        return false;
    }
    if (_storeFailing) {
        _storeFailing = false;
        SaveController::noticeStoreRecovered();
    }
    ModelBaseInfo::_bDirty = false;
    if (stored) stored(std::string(out.text()));
    return true;
}

void Models::startAutoSave(const std::function<void(const std::string&)>& stored) {
    if (_nAutoSaveTimer != 0) TimerManager::getInstance()->stop(_nAutoSaveTimer);
    // Saving is not part of the game: it goes on while the game's timers are paused.
    _nAutoSaveTimer = TimerManager::getInstance()->allocUnpausable([stored](void*) { autoSaveTick(stored); }, 1.0F,
                                                                   0.0F, TimerManager::REPEAT_FOREVER);
}

rapidjson::Value Models::getSnapshot(rapidjson::MemoryPoolAllocator<>& a) {
    rapidjson::Value snap(rapidjson::kObjectType);
    snap.AddMember("score", building ? building->getFloorCount() : 0, a);
    snap.AddMember("version", Configures::system ? Configures::system->snapshotVersion : 100, a);
    snap.AddMember("residentCount", hr ? static_cast<int>(hr->residents.size()) : 0, a);
    snap.AddMember("dreamJobCount", hr ? hr->getDreamJobCount() : 0, a);
    snap.AddMember("roofId", building ? building->getRoofId() : 0, a);
    // Finished achievements: records finished or with their reward received.
    int finished = 0;
    if (finishedAchievementCount) {
        finished = finishedAchievementCount();
    } else if (_kept) {
        // Without an achievement model the count comes from the kept records: states 2, 1 and 0
        // give 2, and a record whose state is missing or not an int is passed over.
        auto it = _kept->FindMember("achievement");
        if (it != _kept->MemberEnd() && it->value.IsObject()) {
            for (auto& record : it->value.GetObject()) {
                if (!record.value.IsObject()) continue;
                auto state = record.value.FindMember("state");
                if (state != record.value.MemberEnd() && state->value.IsInt() &&
                    (state->value.GetInt() == 1 || state->value.GetInt() == 2))
                    ++finished;
            }
        }
    }
    snap.AddMember("finishedAchievementCount", finished, a);
    ProfileInfo* profile = user ? user->getProfile() : nullptr;
    const bool uc = QD::MarketChannelConfMgr::getInstance()->getMarketChannelName() == "uc";
    if (profile && (!uc || (tutorialFinished && tutorialFinished()))) {
        ModelBaseInfo::JsonValuePtr value = profile->getJsonValue(a);
        if (value && value->IsObject()) {
            // The snapshot shows what is worn, not the whole collection. AddMember then moves the
            // value in, which needs it to come from the same allocator.
            value->RemoveMember("collected");
            snap.AddMember("profile", *value, a);
        }
    }
    return snap;
}
