/*
 * Loads the game's configuration tables from JSON into global pointers, replaces the shop records
 * while the game runs, and tries new files before they are used. initInfos reads the texts first,
 * since prices are worded with them, and init then runs the load steps in order. A step parses one
 * file through a Holder and fills its global table. Downloaded files are checked as a set and
 * renamed when they fail, after which the packaged ones are read. Trials put the globals aside,
 * load over them, delete the result with clear and restore the old ones.
 */
#include "config/Configures.h"

#include "config/CfgJson.h"
#include "config/ConfigLog.h"
#include "config/PlayWithFile.h"
#include "engine/Files.h"
#include "engine/Log.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

using namespace cfgjson;

namespace Configures {

// Null means not loaded. The pointers own their tables, and clear() deletes them. A new table
// needs a load step, a name in tableFiles(), a place in everyTable() and a line in clear(): left
// out of everyTable(), it would not come back after a trial, whose clear() empties its global.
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
// Shop records by id. A record can also be entered in the main table of floors, residents or
// decorations, so one object may be reached through two maps, and clear() has to delete it once.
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
// Table 1 takes the ids 2000 to 2999, table 0 all the others.
std::map<int, MineralCfg*>* mineralCfgs[2] = {nullptr, nullptr};
MiningCfg* mining = nullptr;
ResidentTalkCfg* residentTalk = nullptr;
std::map<int, MiningRewardCfg*>* miningRewards = nullptr;
// Owns the records in file order; prop is an index by id into the same records.
std::vector<PropCfg*>* exhibitions = nullptr;
std::map<int, PropCfg*>* prop = nullptr;
MiningCapacityCfg* miningCapCfg = nullptr;
SlotsCfg* slots = nullptr;
std::map<int, MiningToolCfg*>* miningTools = nullptr;
std::map<int, AdsPointCfg*>* adsPoint = nullptr;
std::map<ElevatorTaskAdsEffectType, ElevatorAdsEffectCfg*>* elevatorAdsEffect = nullptr;
std::map<int, DailyRewardCfg*>* dailyReward = nullptr;
// Each mineral record holds the address of its total, so these stay in place for the whole run,
// and trials swap the numbers and not the objects.
int mineralTotalWeight[2] = {0, 0};

namespace {

DocumentSource gSource;
std::string& channel() {
    static std::string name = "dev";
    return name;
}
// File and member being read, kept for error texts: a finished load clears them, a failed one
// leaves them for failureText() or the caller.
std::string gLastFile;
std::string gLastMember;
constexpr const char* kShopFile = "configures/config_shop.json";

// The downloaded tables: the files of a set found in "configures/" under a search path in the
// writable folder, which the engine searches before the packaged ones. The updater's version
// records and the server list lie beside them but are no tables: a refused set keeps them, so that
// the same package is not fetched again at every launch.
std::vector<std::string> downloadedTables() {
    std::vector<std::string> out;
    if (gSource) return out;  // documents from memory have no files
    auto& files = engine::Files::instance();
    const std::string writable = files.writablePath();
    // An empty writable path would be a prefix of every search path, and packaged files would
    // count as downloaded.
    if (writable.empty()) return out;
    for (const std::string& path : files.searchPaths()) {
        if (path.compare(0, writable.size(), writable) != 0) continue;
        for (const std::string& name : setFiles())
            if (files.exists(path + name)) out.push_back(path + name);
    }
    return out;
}

// The files of the set that were downloaded, as the set names them.
std::vector<std::string> downloadedSetFiles() {
    // Cuts paths back to set names by their endings: a path ending in
    // "configures/config_item.json" gives that name. A file found under two search paths is listed
    // twice.
    std::vector<std::string> out;
    for (const std::string& path : downloadedTables())
        for (const std::string& name : setFiles())
            if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0)
                out.push_back(name);
    return out;
}

std::vector<std::string> filesChangedBy(const std::vector<std::string>& files);

// A downloaded set is used whole or not at all: a table of it that cannot be used sets every one
// of them aside (renamed beside itself, kept for a look), so that from then on, this launch and
// the next, the packaged tables are read.
void setAsideDownloadedTables(const std::string& why, const char* consequence) {
    // Listed before the first rename, as a renamed file is no longer found. The log gives both
    // counts, so a rename that failed shows as, for example, 2 of 3.
    const std::vector<std::string> tables = downloadedTables();
    std::size_t renamed = 0;
    for (const std::string& file : tables) renamed += engine::Files::instance().rename(file, file + ".refused");
    engine::logTag(engine::LogLevel::Error, "config",
                   "downloaded tables set aside (%zu of %zu files renamed to *.refused): %s; %s", renamed,
                   tables.size(), why.c_str(), consequence);
}

constexpr const char* kPackagedRead = "the packaged tables are read";
constexpr const char* kInUseStay = "the tables in use stay, the next launch reads the packaged ones";

// Where the load failed and why, for the one log line.
std::string failureText(const std::exception& e) {
    // Has to run before the two names are cleared. With file "configures/config_item.json" and
    // member "12", the text is "configures/config_item.json 12: " and then the exception's own
    // words.
    std::string where = gLastFile;
    if (!gLastMember.empty()) where += " " + gLastMember;
    return where.empty() ? std::string(e.what()) : where + ": " + e.what();
}

// No problems give an empty text, which the callers take as a usable set. Three give the first one
// followed by "(and 2 more)".
std::string problemsText(const std::vector<std::string>& problems) {
    if (problems.empty()) return {};
    std::string text = "the set does not check: " + problems.front();
    if (problems.size() > 1) text += " (and " + std::to_string(problems.size() - 1) + " more)";
    return text;
}

// Holds the document of the file being read; each load replaces the last.
struct Holder {
    DocumentPtr doc;

    // The reference lasts until the next load or the end of the holder. The root has to be an
    // object; an array, or a document that could not be read, ends in ConfigFileError.
    const Value& load(const std::string& name) {
        gLastFile = name;
        gLastMember.clear();
        // The old document goes before the new one is parsed, so the holder does not keep two in
        // memory at once.
        doc.reset();
        doc = readDocument(name);
        if (doc && doc->IsObject()) return *doc;
        doc.reset();
        throw ConfigFileError(name);
    }
};

void noteMember(const Value& name) { gLastMember.assign(name.GetString(), name.GetStringLength()); }

// For maps that own their records. Setting the pointer to null lets clear() run twice and lets
// init() see that nothing is loaded.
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
    if (inFileOrder) inFileOrder->reserve(root.MemberCount());
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
        noteMember(it->name);
        auto* record = new Cfg;
        // The record is in no map yet, so a failed read has to delete it here, together with the
        // map built so far. The global is set from the return value and so does not see a failed
        // load.
        try {
            record->initWithJson(it->value);
        } catch (...) {
            delete record;
            deleteMap(map);
            throw;
        }
        Key k{};
        try {
            k = keyOf(it->name, *record);
        } catch (...) {
            delete record;
            deleteMap(map);
            throw;
        }
        // Files list their records in key order, so the end is where each goes.
        const std::size_t held = map->size();
        map->emplace_hint(map->end(), k, record);
        // emplace_hint does not tell whether it inserted, so the size does: unchanged means that
        // the key was taken. The later record is then deleted and kept out of the file order,
        // where it would be a dangling pointer.
        if (map->size() != held) {
            if (inFileOrder) inFileOrder->push_back(record);
        } else {
            delete record;
        }
    }
    return map;
}

// The id a record of a table keyed by member name gives itself, where it has one.
template <class Cfg>
std::optional<long long> ownId(const Cfg& record) {
    // The first field that exists decides: id before lv before type. The choice is made at compile
    // time, and a type with none of them gives no id and is not checked.
    if constexpr (requires { record.id; }) return record.id;
    else if constexpr (requires { record.lv; }) return record.lv;
    else if constexpr (requires { record.type; }) return static_cast<long long>(record.type);
    else return std::nullopt;
}

// Readers (the mall, the residents, the tower) key a record by its own id as often as by its
// member name: the two must be one.
template <class Cfg>
void requireOwnId(const Cfg& record, int memberKey) {
    // Member "12" with id 12 passes and with id 13 throws. A record whose file entry has no id
    // keeps its default, so it throws too unless the name reads as that default.
    const std::optional<long long> id = ownId(record);
    if (id && *id != memberKey)
        throw ConfigDataError(gLastFile, gLastMember,
                              "record id " + std::to_string(*id) + " differs from its member name");
}

// Keyed by the member name.
template <class Cfg, class Key>
std::map<Key, Cfg*>* loadKeyed(Holder& h, const std::string& file, std::vector<Cfg*>* inFileOrder = nullptr) {
    return loadRecords<Cfg, Key>(
        h, file,
        [](const Value& name, const Cfg& record) {
        const int k = key(name);
        requireOwnId(record, k);
        return static_cast<Key>(k);
        },
        inFileOrder);
}

// Keyed by a field of the record.
template <class Cfg, class Key, class Field>
std::map<Key, Cfg*>* loadByField(Holder& h, const std::string& file, Field field) {
    // The member name plays no part in the key and is not compared with the field. Of the records
    // that share a field value, the first one stays.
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
        // With members "3", "1", "2" the chain runs 3, 1, 2, while the map goes through 1, 2, 3.
        // The last record gets null.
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
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it)
        map->emplace_hint(map->end(), key(it->name), toText(it->value));
    return map;
}

void loadAchievementFile(Holder& h, const std::string& file, int group) {
    const Value& root = h.load(file);
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
        noteMember(it->name);
        const int k = key(it->name);
        auto& list = (*achievements)[k];
        if (!it->value.IsArray()) continue;
        if (list.empty()) list.reserve(it->value.Size());
        // Reset for each member, so links stay within one array: levels that a second file adds
        // under the same key form their own chain.
        AchievementCfg* before = nullptr;
        for (const auto& e : it->value.GetArray()) {
            auto* level = new AchievementCfg;
            try {
                level->initWithJson(e);
            } catch (...) {
                // Not in the list yet, so nothing else would delete it; the levels already in the
                // list go with clear().
                delete level;
                throw;
            }
            // -1 takes the member name as the group, so member "12" gives 12; any other argument
            // becomes the group of every level in the file.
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
        if (list.empty()) list.reserve(it->value.Size());
        GuideStepCfg* before = nullptr;
        int index = 0;
        for (const auto& e : it->value.GetArray()) {
            auto* step = new GuideStepCfg;
            step->initWithJson(e);
            step->prev = before;
            if (before) before->next = step;
            // Set after the read, so the place in the array, counted from 1, replaces any index
            // taken from the file.
            step->index = ++index;
            list.push_back(step);
            before = step;
        }
    }
}

void loadMinerals(Holder& h, const std::string& file) {
    const Value& root = h.load(file);
    // Summed wide: the checks that follow refuse a total past the integer's range, which until then
    // is held at the limit.
    long long totals[2] = {0, 0};
    mineralTotalWeight[0] = mineralTotalWeight[1] = 0;
    mineralCfgs[0] = new std::map<int, MineralCfg*>;
    mineralCfgs[1] = new std::map<int, MineralCfg*>;
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
        auto* m = new MineralCfg;
        m->initWithJson(it->value);
        const int which = (m->id >= 2000 && m->id <= 2999) ? 1 : 0;
        // The address is stored now, while the sum is written after the loop: every record of a
        // table then sees the same final total.
        m->totalWeight = &mineralTotalWeight[which];
        // Only a record that is kept adds its weight; a duplicate id would otherwise raise the
        // total without being in the table.
        if (mineralCfgs[which]->emplace(m->id, m).second) {
            totals[which] += m->p;
        } else {
            delete m;
        }
    }
    for (int which : {0, 1}) mineralTotalWeight[which] = static_cast<int>(std::min<long long>(totals[which], INT_MAX));
}

// One group of the shop file read into new records first, so that a group that fails to read
// changes nothing in the tables in use.
template <class Shop>
using StagedShop = std::vector<std::pair<int, std::unique_ptr<Shop>>>;

// Each record is read and its id checked before it enters the list. A repeated name is staged
// twice, and the merge then lets the later one win, unlike the tables loaded by loadRecords, where
// the first stays.
template <class Shop>
void stageGroup(const Value& group, StagedShop<Shop>& out) {
    if (!group.IsObject()) return;
    for (auto it = group.MemberBegin(); it != group.MemberEnd(); ++it) {
        noteMember(it->name);
        auto record = std::make_unique<Shop>();
        record->initWithJson(it->value);
        requireOwnId(*record, key(it->name));
        out.emplace_back(key(it->name), std::move(record));
    }
}

// Adds and replaces, but removes nothing: a record that the new file no longer lists stays in use.
// The staged records are spent afterwards.
template <class Shop, class MainMap, class ShopMap>
void updateKeyValueCacheData(StagedShop<Shop>& staged, MainMap& main, ShopMap& shop) {
    for (auto& [k, record] : staged) {
        if (auto found = shop.find(k); found != shop.end()) {
            *found->second = std::move(*record);  // in place: every map that holds it keeps the same object
        } else {
            // A new id goes into both maps as one object. If the main table already has a record
            // of its own under the key, emplace leaves that one in place, and the new record is
            // found through the shop map alone.
            Shop* added = record.release();
            main.emplace(k, added);
            shop.emplace(k, added);
        }
    }
}

// The shop file's groups, by their member names.
enum ShopGroup : int {
    ShopGroup_Decorations = 1,
    ShopGroup_Residents = 2,
    ShopGroup_Floors = 3,
};

// Reads the whole shop file, then merges it; throws (ConfigFileError, or a record's data error)
// before anything is merged.
void mergeShopFile() {
    Holder h;
    const Value& root = h.load(kShopFile);
    StagedShop<FasciaDecorateCfg> decorations;
    StagedShop<FasciaResidentCfg> shopResidents;
    StagedShop<FasciaFloorCfg> shopFloors;
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
        switch (key(it->name)) {
        case ShopGroup_Decorations: stageGroup(it->value, decorations); break;
        case ShopGroup_Residents: stageGroup(it->value, shopResidents); break;
        case ShopGroup_Floors: stageGroup(it->value, shopFloors); break;
        default: break;
        }
    }
    // All three groups are staged by now, so a bad record in the last group leaves the first two
    // unmerged as well. The main and shop maps have to exist, as they are dereferenced here.
    updateKeyValueCacheData(decorations, *decorates, *fasciaDecorates);
    updateKeyValueCacheData(shopResidents, *residents, *fasciaResidents);
    updateKeyValueCacheData(shopFloors, *floors, *fasciaFloors);
}

}  // namespace

void setDocumentSource(DocumentSource source) { gSource = std::move(source); }
// Has to be called before the charge file is read: the catalogue is picked then, and a later
// change does not touch iap.
void setPurchaseChannel(const std::string& name) { channel() = name; }
const std::string& purchaseChannel() { return channel(); }
// Empty after a load that went well; after one that threw, the file it stopped at.
const std::string& lastLoadingFile() { return gLastFile; }
const std::string& lastLoadingMember() { return gLastMember; }
void noteLoadingMember(const char* name) { gLastMember = name ? name : ""; }

// Names the same files as loadSteps(), where each has its reader. A file added to one has to be
// added to the other, or a downloaded copy of it would be read without being found by
// downloadedTables().
const std::vector<std::string>& tableFiles() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const char* file :
             {"config_floor.json",       "config_newfloor.json",  "config_floor_gold.json",  "config_dress.json",
              "config_resident.json",    "config_shop.json",      "config_recruit.json",     "config_stuff.json",
              "config_exhibition.json",  "config_capacity.json",  "config_warehouse.json",   "config_cooperation.json",
              "config_elevator.json",    "config_e_upgrade.json", "config_elevatorAds.json", "config_task.json",
              "config_achievement.json", "config_randtask.json",  "config_talk.json",        "config_bandit.json",
              "config_system.json",      "config_adsPoint.json",  "config_charge.json",      "config_codes.json",
              "config_name.json",        "config_guide.json",     "config_item.json",        "config_words.json",
              "config_stone.json",       "config_mining.json",    "config_deep.json",        "config_tool.json",
              "config_daily_reward.json"})
            out.push_back(std::string("configures/") + file);
        return out;
    }();
    return names;
}

// The tables and three files that no load step reads: the texts, which loadTexts() reads, and two
// defaults. Being listed, they are found and set aside together with the rest.
const std::vector<std::string>& setFiles() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out = tableFiles();
        out.insert(out.end(), {kInfoFile, "configures/config_default.json", "configures/config_defualt_miner.json"});
        return out;
    }();
    return names;
}

DocumentPtr readDocument(const std::string& name) { return gSource ? gSource(name) : parseConfigure(name); }

static void loadTables();

namespace {

// Every table, and the mineral totals, as one set that can be taken out of use and put back.
auto everyTable() {
    // A tuple of references: copied into a TableSet it saves the pointers, and assigned from one
    // it writes the globals. The tables themselves are not copied.
    return std::tie(floors, decorates, residents, system, building, employs, infos, shopCooperations, warehouses,
                    elevatorTasks, elevator, stuffs, achievements, achievementTemplates, fasciaFloors, fasciaResidents,
                    fasciaDecorates, buildNewFloor, iap, serverCodes, guide, userNames, items, sensitiveWords,
                    mineralCfgs[0], mineralCfgs[1], mining, residentTalk, miningRewards, exhibitions, prop,
                    miningCapCfg, slots, miningTools, adsPoint, elevatorAdsEffect, dailyReward, mineralTotalWeight[0],
                    mineralTotalWeight[1]);
}
template <class... T>
std::tuple<T...> valuesOf(const std::tuple<T&...>& tables) {
    return tables;
}
using TableSet = decltype(valuesOf(everyTable()));

std::map<InfoKey, std::string>* loadTexts() {
    Holder h;
    const Value& root = h.load(kInfoFile);
    auto* texts = new std::map<InfoKey, std::string>;
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it)
        texts->emplace_hint(texts->end(), static_cast<InfoKey>(key(it->name)), toText(it->value));
    gLastFile.clear();
    return texts;
}

// The packaged texts into the map in use: a reader holding one of its texts keeps a valid one.
void reloadTextsInPlace() {
    std::unique_ptr<std::map<InfoKey, std::string>> fresh(loadTexts());
    // Texts that the packaged file lacks are erased. The others keep their map node, so a
    // reference to one stays valid and sees the new words after the assignment below.
    for (auto it = infos->begin(); it != infos->end();) it = fresh->count(it->first) ? std::next(it) : infos->erase(it);
    for (auto& [k, text] : *fresh) (*infos)[k] = std::move(text);
}

// The downloaded set as a launch would read it, loaded and checked while the tables in use are
// put aside, then dropped: why it cannot be used, or nothing.
std::string trialOfDownloadedSet() {
    // Until the globals are restored they are empty or hold the trial's tables, so nothing else
    // may read them meanwhile.
    const TableSet inUse = everyTable();
    everyTable() = TableSet{};
    std::string refusal;
    try {
        infos = loadTexts();
        loadTables();
        refusal = problemsText(checkTables(filesChangedBy(downloadedSetFiles())));
    } catch (const std::exception& e) {
        refusal = failureText(e);
    }
    // The globals hold the trial's tables here, complete or half loaded, so clear() deletes those.
    // Restoring first would make it delete the tables in use.
    clear();
    everyTable() = inUse;
    // clear() reset it with no pattern present; the pattern in use is back now, so it is reset
    // once more.
    resetSensitiveWords();
    gLastFile.clear();
    gLastMember.clear();
    return refusal;
}

// The tables made since `before`: those of `now` that differ from it, the rest empty.
template <std::size_t... I>
TableSet madeSince(const TableSet& before, const TableSet& now, std::index_sequence<I...>) {
    // With floors A and items B before, and floors C and items B now, the result holds C for
    // floors and null for items. Unchanged numbers become 0.
    TableSet out;
    ((std::get<I>(out) =
          std::get<I>(now) == std::get<I>(before) ? std::tuple_element_t<I, TableSet>{} : std::get<I>(now)),
     ...);
    return out;
}

}  // namespace

bool updateCacheData() {
    if (!fasciaFloors) fasciaFloors = new std::map<int, FasciaFloorCfg*>;
    if (!fasciaResidents) fasciaResidents = new std::map<int, FasciaResidentCfg*>;
    if (!fasciaDecorates) fasciaDecorates = new std::map<int, FasciaDecorateCfg*>;
    if (!floors || !residents || !decorates) return false;  // the main tables come first
    // Only the shop file is merged, but the whole downloaded set is tried first, as the next
    // launch would read all of it.
    if (!downloadedTables().empty()) {
        if (const std::string refusal = trialOfDownloadedSet(); !refusal.empty()) {
            setAsideDownloadedTables(refusal, kInUseStay);
            return false;
        }
    }
    try {
        mergeShopFile();
    } catch (const std::exception& e) {
        const std::string why = failureText(e);
        gLastFile.clear();
        gLastMember.clear();
        if (downloadedTables().empty())
            engine::logTag(engine::LogLevel::Error, "config", "shop tables not updated (%s); the tables in use stay",
                           why.c_str());
        else setAsideDownloadedTables(why, kInUseStay);
        return false;
    }
    gLastFile.clear();
    gLastMember.clear();
    return true;
}

void init() {
    // floors marks the tables as loaded, so a second call does nothing until clear() has run.
    if (floors) return;
    const bool downloaded = !downloadedTables().empty();
    std::string refusal;
    try {
        loadTables();
        // The packaged set is checked by the data test before it ships; here what a download changed.
        if (downloaded) refusal = problemsText(checkTables(filesChangedBy(downloadedSetFiles())));
    } catch (const std::exception& e) {
        // Packaged tables that fail have no fallback, and the exception leaves with the file and
        // member names still set.
        if (!downloaded) throw;
        refusal = failureText(e);
    }
    gLastFile.clear();
    gLastMember.clear();
    if (refusal.empty()) return;
    // Renaming comes before the reload, which would otherwise open the same downloaded files
    // again.
    setAsideDownloadedTables(refusal, kPackagedRead);
    // Held back from clear(), which would delete the map while readers may still point to its
    // texts.
    std::map<InfoKey, std::string>* texts = std::exchange(infos, nullptr);
    clear();
    infos = texts;
    if (infos) reloadTextsInPlace();
    else infos = loadTexts();
    loadTables();  // a packaged table that does not load still ends start-up: there is nothing else
}

namespace {

// The loads of the set's tables, in the order they depend on one another; each reads one file.
struct LoadStep {
    // The file that load reads. stepsReading() picks steps by this name, so it has to equal the
    // one inside the function.
    const char* file;
    void (*load)(Holder& h);
};

// The floor, dress and resident tables come before the shop, which is merged into them, and the
// task file comes before the achievement file, because its step makes the map that both fill.
const std::vector<LoadStep>& loadSteps() {
    static const std::vector<LoadStep> steps =
        {
            {"configures/config_floor.json",
             [](Holder& h) { floors = loadKeyed<FloorCfg, int>(h, "configures/config_floor.json"); }},
            {"configures/config_newfloor.json",
             [](Holder& h) { building = loadLinked<BuildingCfg, int>(h, "configures/config_newfloor.json", true); }},
            {"configures/config_floor_gold.json",
             [](Holder& h) {
        buildNewFloor = loadLinked<BuildNewFloorCfg, int>(h, "configures/config_floor_gold.json", false);
             }},
            {"configures/config_dress.json",
             [](Holder& h) { decorates = loadKeyed<DecorateCfg, int>(h, "configures/config_dress.json"); }},
            {"configures/config_resident.json",
             [](Holder& h) { residents = loadKeyed<ResidentCfg, int>(h, "configures/config_resident.json"); }},
            {"configures/config_shop.json",
             [](Holder& h) {
        // mergeShopFile() dereferences the shop maps, so they are made first. It opens the file in
        // its own holder, and h stays unused.
        fasciaFloors = new std::map<int, FasciaFloorCfg*>;
        fasciaResidents = new std::map<int, FasciaResidentCfg*>;
        fasciaDecorates = new std::map<int, FasciaDecorateCfg*>;
        mergeShopFile();
             }},
                                       {"configures/config_recruit.json",
                                        [](Holder& h) {
        employs = loadKeyed<EmployCfg, EmployType>(h, "configures/config_recruit.json");
                                        }},
        {"configures/config_stuff.json",
         [](Holder& h) { stuffs = loadKeyed<StuffCfg, int>(h, "configures/config_stuff.json"); }},
        {"configures/config_exhibition.json",
         [](Holder& h) {
        prop = new std::map<int, PropCfg*>;
        exhibitions = new std::vector<PropCfg*>;
        {
            const Value& root = h.load("configures/config_exhibition.json");
            exhibitions->reserve(root.MemberCount());
            for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
                noteMember(it->name);
                auto* p = new PropCfg;
                // Listed before it is read, so that clear() deletes it if the read or the id check
                // throws.
                exhibitions->push_back(p);
                p->initWithJson(it->value);
                requireOwnId(*p, key(it->name));
                // A record with a repeated name stays in exhibitions, but the index keeps the
                // first.
                prop->emplace(key(it->name), p);
            }
        }
         }},
        {"configures/config_capacity.json",
         [](Holder& h) { miningCapCfg = loadOne<MiningCapacityCfg>(h, "configures/config_capacity.json"); }},
        {"configures/config_warehouse.json",
         [](Holder& h) { warehouses = loadLinked<WarehouseCfg, int>(h, "configures/config_warehouse.json", false); }},
        {"configures/config_cooperation.json",
         [](Holder& h) {
        shopCooperations = loadKeyed<ShopCooperationCfg, int>(h, "configures/config_cooperation.json");
         }},
        {"configures/config_elevator.json",
         [](Holder& h) {
        elevatorTasks = loadKeyed<ElevatorTaskCfg, ElevatorTaskType>(h, "configures/config_elevator.json");
         }},
        {"configures/config_e_upgrade.json",
         [](Holder& h) { elevator = loadLinked<ElevatorCfg, int>(h, "configures/config_e_upgrade.json", false); }},
        {"configures/config_elevatorAds.json",
         [](Holder& h) {
        elevatorAdsEffect = loadByField<ElevatorAdsEffectCfg, ElevatorTaskAdsEffectType>(
            h, "configures/config_elevatorAds.json", &ElevatorAdsEffectCfg::type);
         }},
        {"configures/config_task.json",
         [](Holder& h) {
        // Made here and not by the achievement step, which adds to the same map. That is why the
        // two files are read together in a check: the second step alone would write into the map
        // in use.
        achievements = new std::map<int, std::vector<AchievementCfg*>>;
        loadAchievementFile(h, "configures/config_task.json", -1);
         }},
        {"configures/config_achievement.json",
         [](Holder& h) { loadAchievementFile(h, "configures/config_achievement.json", 0); }},
        {"configures/config_randtask.json",
         [](Holder& h) {
        achievementTemplates = new std::vector<AchievementCfg*>;
        {
            const Value& root = h.load("configures/config_randtask.json");
            // Only member "300" is read. If it is absent or no array, the list exists and is
            // empty.
            if (const Value* list = find(root, "300"); list && list->IsArray()) {
                achievementTemplates->reserve(list->Size());
                for (const auto& e : list->GetArray()) {
                    auto* t = new AchievementCfg;
                    t->initWithJson(e);
                    achievementTemplates->push_back(t);
                }
            }
        }
         }},
        {"configures/config_talk.json",
         [](Holder& h) { residentTalk = loadOne<ResidentTalkCfg>(h, "configures/config_talk.json"); }},
        {"configures/config_bandit.json",
         [](Holder& h) { slots = loadOne<SlotsCfg>(h, "configures/config_bandit.json"); }},
        {"configures/config_system.json",
         [](Holder& h) { system = loadOne<SystemCfg>(h, "configures/config_system.json"); }},
        {"configures/config_adsPoint.json",
         [](Holder& h) {
        adsPoint = loadByField<AdsPointCfg, int>(h, "configures/config_adsPoint.json", &AdsPointCfg::id);
         }},
        {"configures/config_charge.json",
         [](Holder& h) {
        {
            const Value& root = h.load("configures/config_charge.json");
            iap = new IAPCfg;
            // A channel without a catalogue reads as null, which initWithJson passes over, so iap
            // exists with its defaults.
            static const Value null;
            const Value* catalogue = find(root, channel().c_str());
            iap->initWithJson(catalogue ? *catalogue : null);
        }
         }},
        {"configures/config_codes.json", [](Holder& h) { serverCodes = loadTexts(h, "configures/config_codes.json"); }},
        {"configures/config_name.json",
         [](Holder& h) { userNames = loadOne<UserNamesCfg>(h, "configures/config_name.json"); }},
        {"configures/config_guide.json", [](Holder& h) { loadGuide(h, "configures/config_guide.json"); }},
        {"configures/config_item.json",
         [](Holder& h) { items = loadKeyed<ItemCfg, int>(h, "configures/config_item.json"); }},
        {"configures/config_words.json",
         [](Holder& h) {
        {
            const Value& root = h.load("configures/config_words.json");
            const Value* words = find(root, "words");
            sensitiveWords = new std::string(words ? toText(*words) : std::string());
            resetSensitiveWords();
            if (const std::string error = sensitiveWordsError(*sensitiveWords); !error.empty()) {
                gLastMember = "words";
                throw ConfigDataError(gLastFile, gLastMember, "the pattern does not compile: " + error);
            }
        }
         }},
        {"configures/config_stone.json", [](Holder& h) { loadMinerals(h, "configures/config_stone.json"); }},
        {"configures/config_mining.json",
         [](Holder& h) { mining = loadOne<MiningCfg>(h, "configures/config_mining.json"); }},
        {"configures/config_deep.json",
         [](Holder& h) {
        miningRewards = loadByField<MiningRewardCfg, int>(h, "configures/config_deep.json", &MiningRewardCfg::deep);
         }},
        {"configures/config_tool.json",
         [](Holder& h) {
        {
            const Value& root = h.load("configures/config_tool.json");
            miningTools = new std::map<int, MiningToolCfg*>;
            for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
                auto* tool = new MiningToolCfg;
                tool->initWithJson(it->value);
                // The id comes from the member name and overwrites what the record read, so the
                // two cannot differ here.
                tool->id = key(it->name);
                if (!miningTools->emplace(tool->id, tool).second) delete tool;
            }
        }
         }},
        {"configures/config_daily_reward.json",
         [](Holder& h) {
        dailyReward = loadByField<DailyRewardCfg, int>(h, "configures/config_daily_reward.json", &DailyRewardCfg::day);
         }},
        };
    return steps;
}

}  // namespace

static void loadTables() {
    Holder h;
    // If a step throws, the tables made before it stay in their globals until clear() deletes
    // them.
    for (const LoadStep& step : loadSteps()) step.load(h);
    gLastFile.clear();
    gLastMember.clear();
}

namespace {

// The load steps a file is read with: the tower's tables with the shop, which merges into them,
// and the tables whose records point into those (the cooperations, the system table); the two
// achievement files, which fill one table; after the texts, the catalogue, which words its prices
// with them.
std::vector<const LoadStep*> stepsReading(const std::string& file) {
    // Read together because the shop step merges into the main maps: alone, it would put its
    // records into the tables in use.
    static const std::vector<std::string> tower = {
        "configures/config_floor.json", "configures/config_newfloor.json", "configures/config_floor_gold.json",
        "configures/config_dress.json", "configures/config_resident.json", kShopFile};
    static const std::vector<std::string> intoTheTower = {"configures/config_cooperation.json",
                                                          "configures/config_system.json"};
    static const std::vector<std::string> achievementFiles = {"configures/config_task.json",
                                                              "configures/config_achievement.json"};
    auto in = [&file](const std::vector<std::string>& group) {
        return std::find(group.begin(), group.end(), file) != group.end();
    };
    std::vector<std::string> files = {file};
    if (in(tower)) {
        files = tower;
        files.insert(files.end(), intoTheTower.begin(), intoTheTower.end());
    } else if (in(achievementFiles)) {
        files = achievementFiles;
    } else if (file == kInfoFile) {
        // The texts have no step of their own; checkWithFile() loads them before it runs this one.
        files = {"configures/config_charge.json"};
    }
    // Collected in the order of loadSteps(), not of files, so dependencies hold.
    // "configures/config_dress.json" gives eight steps, "configures/config_item.json" one, and
    // "configures/config_default.json" none.
    std::vector<const LoadStep*> out;
    for (const LoadStep& step : loadSteps())
        if (std::find(files.begin(), files.end(), step.file) != files.end()) out.push_back(&step);
    return out;
}

// The files whose tables differ from the packaged ones when these files of the set are not the
// packaged ones: each file and those read along with it, whose records point into its tables.
std::vector<std::string> filesChangedBy(const std::vector<std::string>& files) {
    // A name may appear twice, as a file is also among its own steps: the task file gives task,
    // task, achievement.
    std::vector<std::string> out = files;
    for (const std::string& file : files)
        for (const LoadStep* step : stepsReading(file)) out.emplace_back(step->file);
    return out;
}

}  // namespace

std::vector<std::string> checkWithFile(const std::string& file) { return checkWithFile(file, {}); }

std::vector<std::string> checkWithFile(const std::string& file, const std::function<void()>& whileInUse) {
    // From here inUse alone holds the tables that the steps replace, since a step overwrites its
    // global without deleting the old table.
    const TableSet inUse = everyTable();
    // What the file made is deleted and the tables in use are back, whatever became of the load.
    auto putBack = [&inUse] {
        // Only the new tables are left in the globals, so clear() deletes those; tables that the
        // steps did not touch become null for the moment and come back with inUse.
        everyTable() =
            madeSince(inUse, valuesOf(everyTable()), std::make_index_sequence<std::tuple_size_v<TableSet>>{});
        clear();
        everyTable() = inUse;
        resetSensitiveWords();
    };
    std::vector<std::string> problems;
    try {
        if (file == kInfoFile) infos = loadTexts();
        Holder h;
        for (const LoadStep* step : stepsReading(file)) step->load(h);
        gLastFile.clear();
        gLastMember.clear();
        problems = checkTables(filesChangedBy({file}));
        // Runs with the new tables in the globals, and only if they check. An exception from it
        // also goes through putBack().
        if (problems.empty() && whileInUse) whileInUse();
    } catch (...) {
        putBack();
        throw;
    }
    putBack();
    return problems;
}

void initInfos() {
    // Has to run before init(), whose catalogue step words its prices with these texts.
    if (infos) return;
    try {
        infos = loadTexts();
    } catch (const std::exception& e) {
        if (downloadedTables().empty()) throw;
        setAsideDownloadedTables(failureText(e), kPackagedRead);
        // Reads the packaged texts, as the downloaded ones are renamed by now; a second failure
        // goes to the caller.
        infos = loadTexts();
    }
}

// Deletes whatever is loaded, all or part, and leaves the pointers null, so that init() can load
// again. The order counts where two containers share records.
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
            // The pointers are compared because the main table may hold a record of its own under
            // the same key, which deleteMap() below still has to delete.
            if (found != main->end() && found->second == record) main->erase(found);
        }
    };
    // Has to come before the maps are deleted: a record left in both would be deleted twice.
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
    // Just the index; the records are deleted through exhibitions, which also holds those whose
    // repeated name kept them out of prop.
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
