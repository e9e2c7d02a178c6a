/*
 * Keeps one progress record per achievement chain or random task in a map ordered by key, and
 * points it at a level from the configuration or from _randomTasks. Loading reads the random
 * levels first, then the saved records that stand on them, and last starts the chains that have no
 * record yet. Claiming a reward moves a chain to its next level, while a claimed random task is
 * erased and a timer is armed for another. When that timer fires, a scaled copy of a template
 * becomes the new task and is stored in a file of its own.
 */
#include "progress/AchievementInfo.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <tuple>

#include "config/Configures.h"
#include "config/GameIds.h"
#include "engine/Files.h"
#include "engine/Log.h"
#include "framework/TextFormat.h"
#include "framework/TimerManager.h"
#include "framework/Utils.h"
#include "kit/JsonLoader.h"
#include "player/Models.h"
#include "tower/BuildingInfo.h"
#include "tower/FloorInfoBase.h"
#include "tower/ShopInfo.h"
#include "tower/WarehouseInfo.h"

namespace {

// A key beyond an int names no chain (rather than the one it would wrap onto).
int keyOf(const rapidjson::Value& name) {
    const long key = std::strtol(name.GetString(), nullptr, 10);
    if (key < std::numeric_limits<int>::min() || key > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::min();
    return static_cast<int>(key);
}

// old + ceil(r% of the floors), in single precision as the scaling has always been computed.
int64_t scaled(int64_t old, const std::vector<float>& param, int floors) {
    // The factors are fractions: {0.25, 0.5} draws r from 25 to 50. With r = 30 and 12 floors, 3.6
    // is rounded up to 4, so an old value of 10 becomes 14. A list with fewer than two factors
    // throws std::out_of_range, which generateRandomTask catches.
    const long r = Utils::getRandomNumber(static_cast<long>(param.at(0) * 100), static_cast<long>(param.at(1) * 100));
    return static_cast<int64_t>(static_cast<float>(old) +
                                std::ceil(static_cast<float>(r) / 100.0F * static_cast<float>(floors)));
}

}  // namespace

AchievementInfo::~AchievementInfo() {
    // The callback holds this object's address, so an armed timer must not outlive it. Zero means
    // that none is armed.
    if (_randomTimer != 0) TimerManager::getInstance()->stop(_randomTimer);
    for (auto& [key, levels] : _randomTasks)
        for (AchievementCfg* level : levels) delete level;
}

std::string AchievementInfo::randomTaskPath() { return engine::Files::instance().writablePath() + kRandomTaskFile; }

int AchievementInfo::floorCount() { return Models::building ? Models::building->getFloorCount() : 0; }

std::string AchievementInfo::clipDescription(std::string text) {
    if (text.size() <= kDescriptionBytes) return text;
    // If a three-byte character fills bytes 126 to 128, byte 127 is a continuation byte: cut steps
    // back to 126 and the whole character goes.
    std::size_t cut = kDescriptionBytes;
    // Never leave half a UTF-8 character behind.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    return text;
}

bool AchievementInfo::writeJson(JsonSink& out) {
    out.startObject();
    for (auto& [key, record] : _records) {
        out.key(std::to_string(key));
        record.writeJson(out);
    }
    out.endObject();
    return true;
}

AchievementProgressInfo* AchievementInfo::getRecord(int key) {
    auto it = _records.find(key);
    return it == _records.end() ? nullptr : &it->second;
}

AchievementInfo::Records::iterator AchievementInfo::addRecord(Records::iterator at, int key) {
    return _records.emplace_hint(at, std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple());
}

void AchievementInfo::loadRandomTasks() {
    JsonLoader::DocumentPtr doc = JsonLoader::parse(randomTaskPath());
    if (!doc || !doc->IsObject()) return;
    for (auto& m : doc->GetObject()) {
        if (!m.value.IsArray()) continue;
        const int key = keyOf(m.name);
        std::vector<AchievementCfg*>& levels = _randomTasks[key];
        for (const auto& e : m.value.GetArray()) {
            auto* level = new AchievementCfg();
            level->initWithJson(e);
            level->group = kRandomTaskGroup;
            if (!levels.empty()) levels.back()->next = level;
            levels.push_back(level);
        }
    }
}

void AchievementInfo::addFreshChains() {
    if (!Configures::achievements) return;
    const int floors = floorCount();
    // Both go in key order: one walk finds where each chain's record is or goes.
    auto at = _records.begin();
    for (auto& [key, chain] : *Configures::achievements) {
        while (at != _records.end() && at->first < key) ++at;
        // A chain that already has a record keeps its progress, and an empty one has no first
        // level to stand on.
        if ((at != _records.end() && at->first == key) || chain.empty()) continue;
        AchievementProgressInfo& record = addRecord(at, key)->second;
        record.initWithConfigure(chain.front());
        if (floors >= chain.front()->unlock) {
            // The state must change first: updateAchievementProgress ignores a record that is not
            // underway.
            record.setUnderway();
            updateAchievementProgress(&record);
        }
    }
}

void AchievementInfo::reserveRecords() {
    _recordMemory.reserve((Configures::achievements ? Configures::achievements->size() : 0) + _randomTasks.size());
}

bool AchievementInfo::initWithJson(const rapidjson::Value& value) {
    loadRandomTasks();
    reserveRecords();
    if (value.IsObject()) {
        for (auto& m : value.GetObject()) {
            const int key = keyOf(m.name);
            // A save holds its records in key order: each goes after the last.
            const auto at = !_records.empty() && std::prev(_records.end())->first >= key ? _records.lower_bound(key)
                                                                                         : _records.end();
            // With keys 3, 7 and 12 held, key 5 gets the place before 7, while a second 7 finds
            // the first and is skipped: the first of two equal keys wins.
            if (at != _records.end() && at->first == key) continue;
            const std::vector<AchievementCfg*>* chain = nullptr;
            if (Configures::achievements) {
                auto it = Configures::achievements->find(key);
                if (it != Configures::achievements->end()) chain = &it->second;
            }
            if (!chain) {
                auto it = _randomTasks.find(key);
                if (it != _randomTasks.end()) chain = &it->second;
            }
            // A configured chain whose saved value is not an object loses that value here and is
            // started afresh by addFreshChains below.
            if (!chain || chain->empty() || !m.value.IsObject()) {
                engine::logTag(engine::LogLevel::Warn, "achievement", "record \"%s\" has no chain: dropped",
                               m.name.GetString());
                continue;
            }
            const auto placed = addRecord(at, key);
            // The entry is in the map before it is filled, with no level yet. Were it left behind
            // after a throw, loops such as getAchievementsByGroup would read through its null cfg.
            try {
                placed->second.initWithJson(m.value, *chain);
            } catch (...) {
                _records.erase(placed);
                throw;
            }
            updateAchievementProgress(&placed->second);
        }
    }
    addFreshChains();
    return true;
}

void AchievementInfo::initWithConfigure() {
    reserveRecords();
    addFreshChains();
}

void AchievementInfo::updateAchievementProgress(AchievementProgressInfo* record) {
    if (!record || record->state != AchievementState_Underway) return;
    BuildingInfo* building = Models::building;
    const auto& conditions = record->cfg->condition;
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        const int index = static_cast<int>(i);
        switch (conditions[i]->type) {
        case AchievementEventType_WarehouseLevel: {
            WarehouseInfo* warehouse = building ? building->getWarehouse() : nullptr;
            if (warehouse && warehouse->getLevel()) record->updateProgress(index, warehouse->getLevel()->id, true);
            break;
        }
        case AchievementEventType_ShopStaffed:
            if (!building) break;
            // An Equal condition reacts to the one shop id it names. For condition 12, a fully
            // staffed shop 12 sets the counter to 12, and an understaffed one sets it to 0.
            for (ShopInfo* shop : building->getShopList())
                record->updateProgress(index, shop->getFloorCfg()->id, shop->getIsWorkerFull());
            break;
        case AchievementEventType_FloorDecorated:
            if (!building) break;
            for (FloorInfoBase* floor : building->getFloorList()) {
                const FloorType kind = floor->getFloorType();
                if (kind == FloorType_Shop || kind == FloorType_House) {
                    record->updateProgress(index, floor->getFloorCfg()->id, true);
                } else if (kind == FloorType_Decorating) {
                    // A floor still being decorated counts by the floor it will become; without a
                    // target it is skipped.
                    auto* decorating = dynamic_cast<DecoratingFloorInfo*>(floor);
                    if (decorating && decorating->getTargetFloorCfg())
                        record->updateProgress(index, decorating->getTargetFloorCfg()->id, true);
                }
            }
            break;
        // For a Carried or Summed counter the added 0 changes nothing but repeats the finish test,
        // so a counter carried over from the last level can finish this one at once.
        default: record->updateProgress(index, 0, true); break;
        }
    }
}

void AchievementInfo::unlockAchievement(AchievementProgressInfo* record) {
    if (!record || record->state != AchievementState_Locked || record->cfg->unlock > floorCount()) return;
    record->setUnderway();
    updateAchievementProgress(record);
}

void AchievementInfo::unlockAchievements() {
    for (auto& [key, record] : _records) unlockAchievement(&record);
}

// Frees the levels, so no record may still point at them: receiveReward erases the record first,
// and generateRandomTask checks that the key has none.
void AchievementInfo::dropRandomLevels(int key) {
    auto it = _randomTasks.find(key);
    if (it == _randomTasks.end()) return;
    for (AchievementCfg* level : it->second) delete level;
    _randomTasks.erase(it);
}

void AchievementInfo::receiveReward(AchievementProgressInfo* record) {
    if (!record) return;
    // Kept because the record is erased or moved on below while the level is still needed. The
    // state is not checked here: the caller must pass a finished record.
    AchievementCfg* claimed = record->cfg;
    record->receiveReward();
    if (_randomTasks.count(claimed->cfgid)) {
        for (auto it = _records.begin(); it != _records.end(); ++it) {
            if (&it->second != record) continue;
            // From here record points to an erased entry and must not be used, by the caller
            // either.
            _records.erase(it);
            break;
        }
        const int key = claimed->cfgid;
        dropRandomLevels(key);
        // Otherwise the next load would read the claimed task's levels again.
        engine::Files::instance().removeFile(randomTaskPath());
        startGenerateRandomTask();
        return;
    }
    // Locked means that the claimed level has a next one; at the chain's end the record stays
    // Received.
    if (record->state != AchievementState_Locked) return;
    if (floorCount() >= claimed->unlock) {
        record->setToNextProgress();
        updateAchievementProgress(record);
    } else {
        // Left on the claimed level, the record would start that level again once the floors
        // are there and pay it twice: it waits on the next one instead.
        record->setToNextProgressLocked();
    }
}

bool AchievementInfo::getIsFinishedAnyAchievement(int group) const {
    for (auto& [key, record] : _records)
        if (record.cfg->group == group && record.state == AchievementState_Finished) return true;
    return false;
}

std::vector<AchievementProgressInfo*> AchievementInfo::getAchievementsByGroup(int group) {
    std::vector<AchievementProgressInfo*> out;
    for (auto& [key, record] : _records)
        if (record.cfg->group == group) out.push_back(&record);
    return out;
}

std::vector<int> AchievementInfo::getCurrentAchievementGroups() const {
    std::vector<int> out;
    for (auto& [key, record] : _records) {
        const int group = record.cfg->group;
        bool seen = false;
        for (int g : out) seen = seen || g == group;
        if (!seen) out.push_back(group);
    }
    return out;
}

int AchievementInfo::getFinishedAchievementCount() const {
    int n = 0;
    // A record reaches Received at the last level of its chain, so claims along the way do not
    // count.
    for (auto& [key, record] : _records) n += record.state == AchievementState_Received;
    return n;
}

bool AchievementInfo::hasRandomTask() const {
    for (auto& [key, levels] : _randomTasks)
        if (_records.count(key)) return true;
    return false;
}

void AchievementInfo::startGenerateRandomTask() {
    if (!Configures::system) return;
    const auto [shortest, longest] = Configures::system->randomTaskGenerateSec;
    const long wait = Utils::getRandomNumber(shortest, longest);
    if (hasRandomTask()) return;
    // generateRandomTask relies on this check: it reads the templates without one, and an empty
    // list would make its draw range 0 to -1.
    if (!Configures::achievementTemplates || Configures::achievementTemplates->empty()) {
        engine::logTag(engine::LogLevel::Error, "achievement", "no random-task templates");
        return;
    }
    // One timer at a time: a second one would offer two tasks.
    if (_randomTimer != 0) TimerManager::getInstance()->stop(_randomTimer);
    _randomTimer =
        TimerManager::getInstance()->alloc([this](void*) { generateRandomTask(); }, static_cast<float>(wait), 0.0F, 1);
}

void AchievementInfo::generateRandomTask() {
    // The timer has fired, so its number is cleared first; a later stop would name a timer that is
    // over.
    _randomTimer = 0;
    const auto& templates = *Configures::achievementTemplates;
    const long index = Utils::getRandomNumber(0, static_cast<long>(templates.size()) - 1);
    const AchievementCfg* chosen = templates.at(static_cast<std::size_t>(index));
    if (floorCount() < chosen->unlock) {
        startGenerateRandomTask();
        return;
    }
    auto* level = new AchievementCfg(*chosen);
    bool usable = false;
    try {
        usable = setRandomCfgCondtion(level);
    } catch (const std::out_of_range&) {
        // A template without its factors: a data error that must not end the game from a timer.
        engine::logTag(engine::LogLevel::Error, "achievement", "random-task template %d lacks its factors",
                       level->cfgid);
    }
    const int key = level->cfgid;
    // With a key already in use, addRecord would return the existing record, and starting it anew
    // would wipe its progress.
    if (!usable || _records.count(key)) {
        delete level;
        startGenerateRandomTask();
        return;
    }
    // Levels under this key that no record uses are left from a task whose record was lost.
    dropRandomLevels(key);
    _randomTasks[key].push_back(level);

    rapidjson::Document file(rapidjson::kObjectType);
    auto& a = file.GetAllocator();
    rapidjson::Value list(rapidjson::kArrayType);
    rapidjson::Value* written = level->getJsonValue(a);
    list.PushBack(*written, a);
    delete written;
    const std::string name = std::to_string(key);
    file.AddMember(rapidjson::Value(name.c_str(), a), list, a);
    bool stored = false;
    JsonLoader::store(file, randomTaskPath(), &stored);
    // The task goes on without its file, but after a reload its record would find no chain and be
    // dropped.
    if (!stored) engine::logTag(engine::LogLevel::Warn, "achievement", "%s cannot be written", kRandomTaskFile);

    AchievementProgressInfo& record = addRecord(_records.lower_bound(key), key)->second;
    record.initWithConfigure(level);
    if (floorCount() >= level->unlock) {
        record.setUnderway();
        updateAchievementProgress(&record);
    }
}

// A false result or a throw may leave the level partly rewritten, so the caller must discard it.
bool AchievementInfo::setRandomCfgCondtion(AchievementCfg* level) {
    const int floors = floorCount();
    level->group = kRandomTaskGroup;
    for (AchievementConditionCfg* c : level->condition) {
        switch (c->type) {
        case AchievementEventType_ShopStaffed: {
            ShopInfo* shop = Models::building ? Models::building->getRandomShop() : nullptr;
            if (!shop) return false;
            // The shop's id becomes the target, because updateAchievementProgress reports shops by
            // that id.
            c->condition = shop->getFloorCfg()->id;
            c->des = clipDescription(formatText(c->des, {shop->getFloorCfg()->name}));
            break;
        }
        case AchievementEventType_FloorDecorated: return false;
        default:
            // Scaling comes before the text, so that a condition raised from 10 to 14 reads 14 in
            // the description.
            c->condition = static_cast<int>(scaled(c->condition, c->param, floors));
            c->des = clipDescription(formatText(c->des, {c->condition}));
            break;
        }
    }
    for (RewardCfg* r : level->reward) {
        // Other rewards keep their count. A resource draws its own percentage, separate from those
        // of the conditions.
        if (r->type != RewardType_Resource) continue;
        r->count = scaled(r->count, r->param, floors);
    }
    return true;
}
