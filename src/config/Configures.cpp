#include "config/Configures.h"

#include "config/CfgJson.h"
#include "config/ConfigLog.h"
#include "engine/Files.h"
#include "engine/Log.h"

#include <memory>
#include <utility>

using namespace cfgjson;

namespace Configures {

std::map<int, FloorCfg*>* floors = nullptr;
std::map<int, DecorateCfg*>* decorates = nullptr;
std::map<int, ResidentCfg*>* residents = nullptr;
SystemCfg* system = nullptr;
std::map<int, BuildingCfg*>* building = nullptr;
std::map<EmployType, EmployCfg*>* employs = nullptr;
std::map<InfoKey, std::string>* infos = nullptr;
std::map<int, ShopCooperationCfg*>* shopCooperations = nullptr;
std::map<int, WarehouseCfg*>* warehouses = nullptr;
std::map<ElevatorTaskType, ElevatorTaskCfg*>* elevatorTasks = nullptr;
std::map<int, ElevatorCfg*>* elevator = nullptr;
std::map<int, StuffCfg*>* stuffs = nullptr;
std::map<int, std::vector<AchievementCfg*>>* achievements = nullptr;
std::vector<AchievementCfg*>* achievementTemplates = nullptr;
std::map<int, FasciaFloorCfg*>* fasciaFloors = nullptr;
std::map<int, FasciaResidentCfg*>* fasciaResidents = nullptr;
std::map<int, FasciaDecorateCfg*>* fasciaDecorates = nullptr;
std::map<int, BuildNewFloorCfg*>* buildNewFloor = nullptr;
IAPCfg* iap = nullptr;
std::map<int, std::string>* serverCodes = nullptr;
std::map<int, std::vector<GuideStepCfg*>>* guide = nullptr;
UserNamesCfg* userNames = nullptr;
std::map<int, ItemCfg*>* items = nullptr;
std::string* sensitiveWords = nullptr;
std::map<int, MineralCfg*>* mineralCfgs[2] = {nullptr, nullptr};
MiningCfg* mining = nullptr;
ResidentTalkCfg* residentTalk = nullptr;
std::map<int, MiningRewardCfg*>* miningRewards = nullptr;
std::vector<PropCfg*>* exhibitions = nullptr;
std::map<int, PropCfg*>* prop = nullptr;
MiningCapacityCfg* miningCapCfg = nullptr;
SlotsCfg* slots = nullptr;
std::map<int, MiningToolCfg*>* miningTools = nullptr;
std::map<int, AdsPointCfg*>* adsPoint = nullptr;
std::map<ElevatorTaskAdsEffectType, ElevatorAdsEffectCfg*>* elevatorAdsEffect = nullptr;
std::map<int, DailyRewardCfg*>* dailyReward = nullptr;
int mineralTotalWeight[2] = {0, 0};

namespace {

DocumentSource gSource;
std::string gChannel = "dev";
std::string gLastFile;
std::string gLastMember;
constexpr const char* kShopFile = "configures/config_shop.json";

// A downloaded table is found in the writable folder before the packaged one. One that cannot be
// used is renamed there, so that from then on (this launch and the next) the packaged copy is read.
bool setAsideDownloaded(const std::string& name) {
    if (gSource) return false;  // documents from memory have no file to move
    auto& files = engine::Files::instance();
    const std::string full = files.fullPath(name);
    const std::string writable = files.writablePath();
    if (full.empty() || writable.empty() || full.compare(0, writable.size(), writable) != 0 || !files.exists(full))
        return false;
    const std::string aside = full + ".refused";
    if (!files.rename(full, aside)) {
        engine::logTag(engine::LogLevel::Error, "config", "downloaded %s cannot be set aside", full.c_str());
        return false;
    }
    engine::logTag(engine::LogLevel::Error, "config", "downloaded %s does not read; set aside as %s", name.c_str(),
                   aside.c_str());
    return true;
}

// Holds the document of the file being read; each load replaces the last.
struct Holder {
    DocumentPtr doc;
    // At start-up a broken download must not end every launch: the packaged copy is read in its
    // place. A reload refuses it instead, and the tables in use stay.
    bool packagedInstead = true;

    const Value& load(const std::string& name) {
        if (read(name)) return *doc;
        if (packagedInstead && setAsideDownloaded(name) && read(name)) return *doc;
        throw ConfigFileError(name);
    }

private:
    bool read(const std::string& name) {
        gLastFile = name;
        gLastMember.clear();
        doc.reset();
        doc = gSource ? gSource(name) : parseConfigure(name);
        if (doc && doc->IsObject()) return true;
        doc.reset();
        return false;
    }
};

void noteMember(const Value& name) { gLastMember.assign(name.GetString(), name.GetStringLength()); }

template <class Map>
void deleteMap(Map*& map) {
    if (!map) return;
    for (auto& [k, record] : *map) delete record;
    delete map;
    map = nullptr;
}

template <class T>
void deleteOne(T*& p) {
    delete p;
    p = nullptr;
}

// Every member read into a record; keyOf(name, record) gives its key, and the first record of a
// key stays. A half-read table is never stored.
template <class Cfg, class Key, class KeyOf>
std::map<Key, Cfg*>* loadRecords(Holder& h, const std::string& file, KeyOf keyOf, std::vector<Cfg*>* inFileOrder) {
    const Value& root = h.load(file);
    auto* map = new std::map<Key, Cfg*>;
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
        noteMember(it->name);
        auto* record = new Cfg;
        try {
            record->initWithJson(it->value);
        } catch (...) {
            delete record;
            deleteMap(map);
            throw;
        }
        if (map->emplace(keyOf(it->name, *record), record).second) {
            if (inFileOrder) inFileOrder->push_back(record);
        } else {
            delete record;
        }
    }
    return map;
}

// Keyed by the member name.
template <class Cfg, class Key>
std::map<Key, Cfg*>* loadKeyed(Holder& h, const std::string& file, std::vector<Cfg*>* inFileOrder = nullptr) {
    return loadRecords<Cfg, Key>(
        h, file, [](const Value& name, const Cfg&) { return static_cast<Key>(key(name)); }, inFileOrder);
}

// Keyed by a field of the record.
template <class Cfg, class Key, class Field>
std::map<Key, Cfg*>* loadByField(Holder& h, const std::string& file, Field field) {
    return loadRecords<Cfg, Key>(
        h, file, [field](const Value&, const Cfg& record) { return static_cast<Key>(record.*field); }, nullptr);
}

template <class Cfg>
Cfg* loadOne(Holder& h, const std::string& file) {
    const Value& root = h.load(file);
    auto* record = new Cfg;
    try {
        record->initWithJson(root);
    } catch (...) {
        delete record;
        throw;
    }
    return record;
}

// Links follow the file's member order, which the key order need not match.
template <class Cfg>
void linkInFileOrder(const std::vector<Cfg*>& order, bool backwards) {
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i]->next = i + 1 < order.size() ? order[i + 1] : nullptr;
        if constexpr (requires(Cfg c) { c.prev; })
            if (backwards) order[i]->prev = i > 0 ? order[i - 1] : nullptr;
    }
}

template <class Cfg, class Key>
std::map<Key, Cfg*>* loadLinked(Holder& h, const std::string& file, bool backwards) {
    std::vector<Cfg*> order;
    auto* map = loadKeyed<Cfg, Key>(h, file, &order);
    linkInFileOrder(order, backwards);
    return map;
}

std::map<int, std::string>* loadTexts(Holder& h, const std::string& file) {
    const Value& root = h.load(file);
    auto* map = new std::map<int, std::string>;
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) map->emplace(key(it->name), toText(it->value));
    return map;
}

void loadAchievementFile(Holder& h, const std::string& file, int group) {
    const Value& root = h.load(file);
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
        noteMember(it->name);
        const int k = key(it->name);
        auto& list = (*achievements)[k];
        if (!it->value.IsArray()) continue;
        AchievementCfg* before = nullptr;
        for (const auto& e : it->value.GetArray()) {
            auto* level = new AchievementCfg;
            try {
                level->initWithJson(e);
            } catch (...) {
                delete level;
                throw;
            }
            level->group = group == -1 ? k : group;
            list.push_back(level);
            if (before) before->next = level;
            before = level;
        }
    }
}

void loadGuide(Holder& h, const std::string& file) {
    const Value& root = h.load(file);
    guide = new std::map<int, std::vector<GuideStepCfg*>>;
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
        auto& list = (*guide)[key(it->name)];
        if (!it->value.IsArray()) continue;
        GuideStepCfg* before = nullptr;
        int index = 0;
        for (const auto& e : it->value.GetArray()) {
            auto* step = new GuideStepCfg;
            step->initWithJson(e);
            step->prev = before;
            if (before) before->next = step;
            step->index = ++index;
            list.push_back(step);
            before = step;
        }
    }
}

void loadMinerals(Holder& h, const std::string& file) {
    const Value& root = h.load(file);
    mineralCfgs[0] = new std::map<int, MineralCfg*>;
    mineralCfgs[1] = new std::map<int, MineralCfg*>;
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
        auto* m = new MineralCfg;
        m->initWithJson(it->value);
        const int which = (m->id >= 2000 && m->id <= 2999) ? 1 : 0;
        m->totalWeight = &mineralTotalWeight[which];
        if (mineralCfgs[which]->emplace(m->id, m).second) {
            mineralTotalWeight[which] += m->p;
        } else {
            delete m;
        }
    }
}

// One group of the shop file read into new records first, so that a group that fails to read
// changes nothing in the tables in use.
template <class Shop>
using StagedShop = std::vector<std::pair<int, std::unique_ptr<Shop>>>;

template <class Shop>
void stageGroup(const Value& group, StagedShop<Shop>& out) {
    if (!group.IsObject()) return;
    for (auto it = group.MemberBegin(); it != group.MemberEnd(); ++it) {
        noteMember(it->name);
        auto record = std::make_unique<Shop>();
        record->initWithJson(it->value);
        out.emplace_back(key(it->name), std::move(record));
    }
}

template <class Shop, class MainMap, class ShopMap>
void updateKeyValueCacheData(StagedShop<Shop>& staged, MainMap& main, ShopMap& shop) {
    for (auto& [k, record] : staged) {
        if (auto found = shop.find(k); found != shop.end()) {
            *found->second = std::move(*record);  // in place: every map that holds it keeps the same object
        } else {
            Shop* added = record.release();
            main.emplace(k, added);
            shop.emplace(k, added);
        }
    }
}

// Reads the whole shop file, then merges it; throws (ConfigFileError, or a record's data error)
// before anything is merged.
void mergeShopFile(bool packagedInstead) {
    Holder h;
    h.packagedInstead = packagedInstead;
    const Value& root = h.load(kShopFile);
    StagedShop<FasciaDecorateCfg> decorations;
    StagedShop<FasciaResidentCfg> shopResidents;
    StagedShop<FasciaFloorCfg> shopFloors;
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
        switch (key(it->name)) {
        case 1: stageGroup(it->value, decorations); break;
        case 2: stageGroup(it->value, shopResidents); break;
        case 3: stageGroup(it->value, shopFloors); break;
        default: break;
        }
    }
    updateKeyValueCacheData(decorations, *decorates, *fasciaDecorates);
    updateKeyValueCacheData(shopResidents, *residents, *fasciaResidents);
    updateKeyValueCacheData(shopFloors, *floors, *fasciaFloors);
}

}  // namespace

void setDocumentSource(DocumentSource source) { gSource = std::move(source); }
void setPurchaseChannel(const std::string& name) { gChannel = name; }
const std::string& purchaseChannel() { return gChannel; }
const std::string& lastLoadingFile() { return gLastFile; }
const std::string& lastLoadingMember() { return gLastMember; }
void noteLoadingMember(const char* name) { gLastMember = name ? name : ""; }

bool updateCacheData() {
    if (!fasciaFloors) fasciaFloors = new std::map<int, FasciaFloorCfg*>;
    if (!fasciaResidents) fasciaResidents = new std::map<int, FasciaResidentCfg*>;
    if (!fasciaDecorates) fasciaDecorates = new std::map<int, FasciaDecorateCfg*>;
    if (!floors || !residents || !decorates) return false;  // the main tables come first
    try {
        mergeShopFile(false);
    } catch (const std::exception& e) {
        engine::logTag(engine::LogLevel::Error, "config", "shop tables not updated (%s %s): %s; the tables in use stay",
                       gLastFile.c_str(), gLastMember.c_str(), e.what());
        setAsideDownloaded(kShopFile);
        gLastFile.clear();
        gLastMember.clear();
        return false;
    }
    gLastFile.clear();
    gLastMember.clear();
    return true;
}

static void loadTables();

void init() {
    if (floors) return;
    try {
        loadTables();
    } catch (const std::exception&) {
        // A downloaded table that parses but does not read must not end every launch either: it
        // is set aside, and the tables are read again from the start without it.
        const std::string failed = gLastFile;
        if (failed.empty() || !setAsideDownloaded(failed)) throw;
        std::map<InfoKey, std::string>* texts = std::exchange(infos, nullptr);
        clear();
        infos = texts;
        loadTables();
    }
}

static void loadTables() {
    Holder h;
    floors = loadKeyed<FloorCfg, int>(h, "configures/config_floor.json");
    building = loadLinked<BuildingCfg, int>(h, "configures/config_newfloor.json", true);
    buildNewFloor = loadLinked<BuildNewFloorCfg, int>(h, "configures/config_floor_gold.json", false);
    decorates = loadKeyed<DecorateCfg, int>(h, "configures/config_dress.json");
    residents = loadKeyed<ResidentCfg, int>(h, "configures/config_resident.json");
    fasciaFloors = new std::map<int, FasciaFloorCfg*>;
    fasciaResidents = new std::map<int, FasciaResidentCfg*>;
    fasciaDecorates = new std::map<int, FasciaDecorateCfg*>;
    try {
        mergeShopFile(true);
    } catch (const std::exception&) {
        // A download that parses but does not read is set aside like one that does not parse.
        if (!setAsideDownloaded(kShopFile)) throw;
        mergeShopFile(true);
    }
    employs = loadKeyed<EmployCfg, EmployType>(h, "configures/config_recruit.json");
    stuffs = loadKeyed<StuffCfg, int>(h, "configures/config_stuff.json");
    prop = new std::map<int, PropCfg*>;
    exhibitions = new std::vector<PropCfg*>;
    {
        const Value& root = h.load("configures/config_exhibition.json");
        for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
            auto* p = new PropCfg;
            p->initWithJson(it->value);
            exhibitions->push_back(p);
            prop->emplace(key(it->name), p);
        }
    }
    miningCapCfg = loadOne<MiningCapacityCfg>(h, "configures/config_capacity.json");
    warehouses = loadLinked<WarehouseCfg, int>(h, "configures/config_warehouse.json", false);
    shopCooperations = loadKeyed<ShopCooperationCfg, int>(h, "configures/config_cooperation.json");
    elevatorTasks = loadKeyed<ElevatorTaskCfg, ElevatorTaskType>(h, "configures/config_elevator.json");
    elevator = loadLinked<ElevatorCfg, int>(h, "configures/config_e_upgrade.json", false);
    elevatorAdsEffect = loadByField<ElevatorAdsEffectCfg, ElevatorTaskAdsEffectType>(
        h, "configures/config_elevatorAds.json", &ElevatorAdsEffectCfg::type);
    achievements = new std::map<int, std::vector<AchievementCfg*>>;
    loadAchievementFile(h, "configures/config_task.json", -1);
    loadAchievementFile(h, "configures/config_achievement.json", 0);
    achievementTemplates = new std::vector<AchievementCfg*>;
    {
        const Value& root = h.load("configures/config_randtask.json");
        if (const Value* list = find(root, "300"); list && list->IsArray())
            for (const auto& e : list->GetArray()) {
                auto* t = new AchievementCfg;
                t->initWithJson(e);
                achievementTemplates->push_back(t);
            }
    }
    residentTalk = loadOne<ResidentTalkCfg>(h, "configures/config_talk.json");
    slots = loadOne<SlotsCfg>(h, "configures/config_bandit.json");
    system = loadOne<SystemCfg>(h, "configures/config_system.json");
    adsPoint = loadByField<AdsPointCfg, int>(h, "configures/config_adsPoint.json", &AdsPointCfg::id);
    {
        const Value& root = h.load("configures/config_charge.json");
        iap = new IAPCfg;
        static const Value null;
        const Value* catalogue = find(root, gChannel.c_str());
        iap->initWithJson(catalogue ? *catalogue : null);
    }
    serverCodes = loadTexts(h, "configures/config_codes.json");
    userNames = loadOne<UserNamesCfg>(h, "configures/config_name.json");
    loadGuide(h, "configures/config_guide.json");
    items = loadKeyed<ItemCfg, int>(h, "configures/config_item.json");
    {
        const Value& root = h.load("configures/config_words.json");
        const Value* words = find(root, "words");
        sensitiveWords = new std::string(words ? toText(*words) : std::string());
        resetSensitiveWords();
    }
    loadMinerals(h, "configures/config_stone.json");
    mining = loadOne<MiningCfg>(h, "configures/config_mining.json");
    miningRewards = loadByField<MiningRewardCfg, int>(h, "configures/config_deep.json", &MiningRewardCfg::deep);
    {
        const Value& root = h.load("configures/config_tool.json");
        miningTools = new std::map<int, MiningToolCfg*>;
        for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
            auto* tool = new MiningToolCfg;
            tool->initWithJson(it->value);
            tool->id = key(it->name);
            if (!miningTools->emplace(tool->id, tool).second) delete tool;
        }
    }
    dailyReward = loadByField<DailyRewardCfg, int>(h, "configures/config_daily_reward.json", &DailyRewardCfg::day);
    gLastFile.clear();
    gLastMember.clear();
}

void initInfos() {
    if (infos) return;
    Holder h;
    const Value& root = h.load("configures/config_info.json");
    auto* texts = new std::map<InfoKey, std::string>;
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it)
        texts->emplace(static_cast<InfoKey>(key(it->name)), toText(it->value));
    infos = texts;
    gLastFile.clear();
}

void clear() {
    deleteMap(miningRewards);
    deleteMap(miningTools);
    deleteOne(mining);
    deleteMap(items);
    if (guide) {
        for (auto& [k, list] : *guide)
            for (GuideStepCfg* s : list) delete s;
        deleteOne(guide);
    }
    deleteOne(iap);
    deleteOne(system);
    deleteOne(infos);
    if (achievementTemplates) {
        for (AchievementCfg* a : *achievementTemplates) delete a;
        deleteOne(achievementTemplates);
    }
    if (achievements) {
        for (auto& [k, list] : *achievements)
            for (AchievementCfg* a : list) delete a;
        deleteOne(achievements);
    }
    deleteMap(elevator);
    deleteMap(elevatorTasks);
    deleteMap(shopCooperations);
    deleteMap(warehouses);
    deleteMap(stuffs);
    deleteMap(employs);
    // A shop record entered in its main table is owned by the shop table alone.
    auto dropShared = [](auto* main, auto* shop) {
        if (!main || !shop) return;
        for (auto& [k, record] : *shop) {
            auto found = main->find(k);
            if (found != main->end() && found->second == record) main->erase(found);
        }
    };
    dropShared(residents, fasciaResidents);
    dropShared(decorates, fasciaDecorates);
    dropShared(floors, fasciaFloors);
    deleteMap(residents);
    deleteMap(decorates);
    deleteMap(building);
    deleteMap(floors);
    deleteMap(fasciaResidents);
    deleteMap(fasciaDecorates);
    deleteMap(fasciaFloors);
    deleteOne(prop);
    if (exhibitions) {
        for (PropCfg* p : *exhibitions) delete p;
        deleteOne(exhibitions);
    }
    deleteMap(elevatorAdsEffect);
    deleteOne(residentTalk);
    deleteOne(miningCapCfg);
    deleteMap(buildNewFloor);
    deleteOne(serverCodes);
    deleteOne(userNames);
    deleteOne(sensitiveWords);
    resetSensitiveWords();
    deleteMap(mineralCfgs[0]);
    deleteMap(mineralCfgs[1]);
    mineralTotalWeight[0] = mineralTotalWeight[1] = 0;
    deleteOne(slots);
    deleteMap(adsPoint);
    deleteMap(dailyReward);
}

}  // namespace Configures
