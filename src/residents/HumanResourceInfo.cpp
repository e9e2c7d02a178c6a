#include "residents/HumanResourceInfo.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <string>

#include "config/Configures.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "framework/Utils.h"
#include "kit/OutsideValue.h"
#include "tower/BuildingInfo.h"
#include "tower/TowerModel.h"

void HirePool::file(int level) {
    const Range* r = at(level);
    if (r != _levels.end() && r->level == level) return;
    const auto place = r - _levels.begin();
    _levels.push_back({level, startOf(r)});
    std::rotate(_levels.begin() + place, _levels.end() - 1, _levels.end());
}

void HirePool::moveEnds(int level, std::ptrdiff_t by) {
    for (Range* r = _levels.begin() + (at(level) - _levels.begin()); r != _levels.end(); ++r)
        r->end = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(r->end) + by);
}

void HirePool::layOut(Drawn& drawn, int lowest, int highest) {
    // Counted by level, by their offset from the lowest with no search for each configuration, then
    // each level's range starts where the counts before it end: every range keeps the id order
    // without sorting, and the list is made once at its size.
    constexpr int kCounted = 32;
    if (static_cast<long long>(highest) - lowest >= kCounted) {
        // Levels too far apart to count so: a stable sort by level keeps the id order in each.
        std::stable_sort(drawn.begin(), drawn.end(),
                         [](const Candidate& a, const Candidate& b) { return a.cfg->level < b.cfg->level; });
        _entries.reserve(drawn.size());
        for (const Candidate& c : drawn) {
            if (_levels.empty() || _levels.back().level != c.cfg->level) _levels.push_back({c.cfg->level, 0});
            _entries.emplace_back(c.id, c.cfg);
            _levels.back().end = _entries.size();
        }
        return;
    }
    std::size_t next[kCounted] = {};
    for (const Candidate& c : drawn) ++next[c.cfg->level - lowest];
    std::size_t end = 0;
    for (int i = 0; i <= highest - lowest; ++i) {
        if (next[i] == 0) continue;
        // From here on the slot holds where the level's next configuration goes.
        next[i] = std::exchange(end, end + next[i]);
        _levels.push_back({lowest + i, end});
    }
    _entries.resize(drawn.size());
    for (const Candidate& c : drawn) _entries[next[c.cfg->level - lowest]++] = {c.id, c.cfg};
}

ResidentCfg*& HireLevel::operator[](int id) const {
    _pool->file(_level);
    auto it = place(id);
    if (it == end() || it->first != id) {
        it = _pool->_entries.insert(it, {id, nullptr});
        _pool->moveEnds(_level, 1);
    }
    return it->second;
}

HireLevel::iterator HireLevel::erase(iterator it) const {
    it = _pool->_entries.erase(it);
    _pool->moveEnds(_level, -1);
    return it;
}

// The pool is not written, because initWithJson rebuilds it from the tables and the two saved
// lists. Candidates are written only when there are some.
bool HumanResourceInfo::writeJson(JsonSink& out) {
    out.startObject();
    out.key("residents");
    out.startObject();
    for (auto& [id, r] : residents) {
        out.key(std::to_string(id));
        r->writeJson(out);
    }
    out.endObject();
    if (!employingResidents.empty()) {
        out.key("employingResidents");
        out.startArray();
        for (auto& r : employingResidents) r->writeJson(out);
        out.endArray();
    }
    out.endObject();
    return true;
}

bool HumanResourceInfo::initWithJson(const rapidjson::Value& value) {
    // Anything but an object (a save without "hr") reads as no residents: the pool is still built.
    const rapidjson::Value empty(rapidjson::kObjectType);
    const rapidjson::Value& members = value.IsObject() ? value : empty;
    // A resident of a configuration the tables lack is skipped: a bed or post naming it is then free.
    auto read = [](const rapidjson::Value& saved, const char* member) -> std::unique_ptr<ResidentInfo> {
        const std::optional<int> id = ResidentInfo::savedCfgId(saved);
        if (!id || !Configures::residents || !Configures::residents->count(*id)) {
            engine::logTag(engine::LogLevel::Warn, "hr", "saved %s: resident %d not in the resident table; skipped",
                           member, id.value_or(0));
            return nullptr;
        }
        auto r = std::make_unique<ResidentInfo>();
        r->initWithJson(saved);
        return r;
    };
    auto found = members.FindMember("residents");
    if (found != members.MemberEnd() && found->value.IsObject()) {
        for (auto& m : found->value.GetObject()) {
            auto r = read(m.value, "residents");
            if (!r) continue;
            // Registered under its own configuration id, which beds, posts and expelling look it
            // up by, whatever the save's key; a second record of one configuration is dropped.
            const int id = r->getCfgId();
            residents.emplace(id, std::move(r));
        }
    }
    found = members.FindMember("employingResidents");
    if (found != members.MemberEnd() && found->value.IsArray()) {
        for (auto& e : found->value.GetArray()) {
            if (auto r = read(e, "employingResidents")) employingResidents.push_back(std::move(r));
        }
    }
    hirePool.clear();
    if (Configures::residents) {
        // The pool asks in id order, the register's order: one walk of it finds who is hired.
        auto hired = residents.begin();
        hirePool.assign(*Configures::residents, [this, &hired](int id, const ResidentCfg* cfg) {
            if (!cfg->random) return false;
            while (hired != residents.end() && hired->first < id) ++hired;
            return (hired == residents.end() || hired->first != id) &&
                   std::none_of(employingResidents.begin(), employingResidents.end(),
                                [id](const auto& r) { return r->getCfgId() == id; });
        });
    }
    return true;
}

ResidentInfo* HumanResourceInfo::getResident(int cfgId) const { return cfgAt(residents, cfgId).get(); }

// Gives null for an id that is not hired, so it also serves as the test for whether a
// configuration is hired.
ResidentInfo* HumanResourceInfo::findResident(int cfgId) const {
    auto it = residents.find(cfgId);
    return it != residents.end() ? it->second.get() : nullptr;
}

// Counts occupied beds too; getFreeBedCount gives the open ones. Without a building it is 0.
unsigned long HumanResourceInfo::getResidentCapacity() const {
    unsigned long beds = 0;
    if (BuildingInfo* building = TowerModel::building) {
        for (FloorInfoBase* f : building->getFloorList()) {
            if (auto* house = dynamic_cast<HouseInfo*>(f)) beds += house->getBeds().size();
        }
    }
    return beds;
}

// The pool is keyed by level and then by id, so returning the same configuration twice leaves one
// entry.
void HumanResourceInfo::returnToPool(ResidentCfg* cfg) { hirePool[cfg->level][cfg->id] = cfg; }

void HumanResourceInfo::generateEmployResidents(EmployType type, unsigned long count) {
    EmployCfg* employ = cfgAt(Configures::employs, type);
    for (unsigned long i = 0; i < count; ++i) {
        int level = 0;
        if (type == 3 && i + 1 == count) {
            level = 4;
        } else {
            const long r = Utils::getRandomNumber(1, 1000);
            long sum = 0;
            level = static_cast<int>(employ->probability.size()) + 1;
            for (std::size_t k = 0; k < employ->probability.size(); ++k) {
                sum += employ->probability[k];
                if (sum >= r) {
                    level = static_cast<int>(k) + 1;
                    break;
                }
            }
        }
        if (!hirePool.contains(level)) continue;
        const HireLevel pool = hirePool[level];
        if (pool.empty()) continue;
        const long j = Utils::getRandomNumber(0, static_cast<long>(pool.size()) - 1);
        auto it = std::next(pool.begin(), j);
        auto candidate = std::make_unique<ResidentInfo>();
        candidate->initWithConfigure(it->second);
        employingResidents.push_back(std::move(candidate));
        pool.erase(it);
    }
    std::sort(employingResidents.begin(), employingResidents.end(),
              [](const auto& a, const auto& b) { return a->getResidentCfg()->level > b->getResidentCfg()->level; });
    ModelBaseInfo::_bDirty = true;
    postStatus(HRStatus_Generated, this, {.candidates = &employingResidents});
}

std::vector<ResidentInfo*> HumanResourceInfo::employSelectedResidents(const std::vector<int>& indices) {
    // Each index is checked before anything moves, so a bad one throws with the candidates
    // untouched. A negative index turns into a huge unsigned one and throws too.
    for (int index : indices) (void)employingResidents.at(static_cast<std::size_t>(index));
    std::vector<std::unique_ptr<ResidentInfo>> hired;
    for (int index : indices) {
        auto& candidate = employingResidents[static_cast<std::size_t>(index)];
        // An index given twice finds an empty pointer the second time, so the candidate is hired
        // once.
        if (candidate) hired.push_back(std::move(candidate));
    }
    // The others are let go, back to the pool.
    for (auto& candidate : employingResidents) {
        if (candidate) returnToPool(candidate->getResidentCfg());
    }
    employingResidents.clear();
    // Only those that found a bed: the others are released and must not be handed on.
    return placeResidents(hired);
}

// With nobody selected, the candidates all go back to the pool and the list is emptied.
void HumanResourceInfo::cancelEmploy() { employSelectedResidents({}); }

// The caller's list is empty afterwards, whether or not its residents found beds; use findResident
// to learn who was hired.
void HumanResourceInfo::employResidents(std::vector<std::unique_ptr<ResidentInfo>>& list) { placeResidents(list); }

std::vector<ResidentInfo*> HumanResourceInfo::placeResidents(std::vector<std::unique_ptr<ResidentInfo>>& list) {
    // Taken from the list's end, but handed back in the list's own order.
    std::vector<std::pair<std::size_t, ResidentInfo*>> placedAt;
    // One record per configuration: a second one would leave a bed pointing at a record the
    // register does not own. Such a record is released with the list.
    auto alreadyHired = [this](const std::unique_ptr<ResidentInfo>& r) {
        // A null entry also counts as already hired, so it is dropped without a log line and the
        // code below can use the record freely.
        if (r && !residents.count(r->getCfgId())) return false;
        if (r) engine::logTag(engine::LogLevel::Warn, "hr", "resident %d is already hired: not placed", r->getCfgId());
        return true;
    };
    if (BuildingInfo* building = TowerModel::building) {
        for (FloorInfoBase* f : building->getFloorList()) {
            if (list.empty()) break;
            auto* house = dynamic_cast<HouseInfo*>(f);
            if (!house) continue;
            // The count is held at 0 before the cast, because a negative one would become a huge
            // number of free beds.
            const auto free = static_cast<std::size_t>(std::max(house->getEmployableResidentCount(), 0));
            std::vector<ResidentInfo*> moving;
            while (moving.size() < free && !list.empty()) {
                std::unique_ptr<ResidentInfo> r = std::move(list.back());
                list.pop_back();
                if (alreadyHired(r)) continue;
                ResidentInfo* placed = r.get();
                // The register takes ownership before the house is given the pointers, so a bed
                // refers to a record that stays alive after the list is cleared.
                residents.emplace(placed->getCfgId(), std::move(r));
                moving.push_back(placed);
                // After pop_back the list's size is the index the resident had. With three
                // residents and two free beds, indices 2 and 1 are placed in that order, sorted
                // back to 1 and 2 below, and index 0 returns to the pool.
                placedAt.emplace_back(list.size(), placed);
            }
            if (!moving.empty()) house->setEmployer(moving);
        }
    }
    // What found no bed goes back to the candidates' pool, its record released with the list.
    for (const auto& r : list) {
        if (alreadyHired(r)) continue;
        engine::logTag(engine::LogLevel::Warn, "hr", "no free bed for resident %d: released", r->getCfgId());
        if (ResidentCfg* cfg = r->getResidentCfg()) returnToPool(cfg);
    }
    list.clear();
    std::sort(placedAt.begin(), placedAt.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ResidentInfo*> placed;
    for (const auto& entry : placedAt) placed.push_back(entry.second);
    // When nobody was placed, the save is not marked and no status is posted.
    if (!placed.empty()) {
        ModelBaseInfo::_bDirty = true;
        postStatus(HRStatus_Employed, this);
    }
    return placed;
}

unsigned long HumanResourceInfo::getFreeBedCount() const {
    unsigned long free = 0;
    if (BuildingInfo* building = TowerModel::building) {
        for (FloorInfoBase* f : building->getFloorList()) {
            if (auto* house = dynamic_cast<HouseInfo*>(f))
                free += static_cast<unsigned long>(house->getEmployableResidentCount());
        }
    }
    return free;
}

ResidentInfo* HumanResourceInfo::employTargetCfgResident(ResidentCfg* cfg) {
    // A configuration already hired keeps its one record: a second reward of it is skipped.
    if (ResidentInfo* hired = findResident(cfg->id)) return hired;
    if (getFreeBedCount() == 0) {
        engine::logTag(engine::LogLevel::Warn, "hr", "no free bed for the rewarded resident %d: skipped", cfg->id);
        return nullptr;
    }
    auto made = std::make_unique<ResidentInfo>();
    made->initWithConfigure(cfg);
    ResidentInfo* r = made.get();
    std::vector<std::unique_ptr<ResidentInfo>> list;
    list.push_back(std::move(made));
    if (placeResidents(list).empty()) return nullptr;
    // It is hired now, so it must not be drawn again.
    if (hirePool.contains(cfg->level)) hirePool[cfg->level].erase(cfg->id);
    return r;
}

std::unique_ptr<ResidentInfo> HumanResourceInfo::expelResident(ResidentInfo* resident) {
    // The pointer must be the registered record itself; another record with the same configuration
    // id is refused and nothing changes.
    if (!resident || findResident(resident->getCfgId()) != resident) return nullptr;
    // Job and bed are given up first, while the record is still registered and its shop and house
    // indices can be used.
    if (ShopInfo* shop = resident->getShop()) shop->fireWorker(resident->shopIndex);
    if (HouseInfo* house = resident->getHouse()) house->expelEmployer(resident->houseIndex);
    ResidentCfg* cfg = resident->getResidentCfg();
    // Only random configurations can be drawn, so others do not enter the pool; a
    // FasciaResidentCfg is kept out even when marked random.
    if (cfg && cfg->random && !dynamic_cast<FasciaResidentCfg*>(cfg)) returnToPool(cfg);
    // extract hands the record out instead of destroying it, so the pointer posted with the status
    // is still valid. The caller owns it afterwards, and ignoring the result deletes it.
    auto entry = residents.extract(resident->getCfgId());
    std::unique_ptr<ResidentInfo> expelled = entry ? std::move(entry.mapped()) : nullptr;
    ModelBaseInfo::_bDirty = true;
    postStatus(HRStatus_Expelled, this, {.resident = resident});
    return expelled;
}

// Type 1 is priced by the building's current stage and costs 0 without a building or stage; types
// 2 and 3 take their price from the employ table.
long HumanResourceInfo::getEmployCost(EmployType type) const {
    if (type == 1) {
        BuildingInfo* building = TowerModel::building;
        return building && building->getStage() ? building->getStage()->recruit : 0;
    }
    if (type == 2 || type == 3) return static_cast<long>(cfgAt(Configures::employs, type)->cost_num);
    return 0;
}

int HumanResourceInfo::getDreamJobCount() const {
    return static_cast<int>(
        std::count_if(residents.begin(), residents.end(), [](auto& e) { return e.second->getIsDreamJob(); }));
}

bool HumanResourceInfo::getIsHaveIdelResident() const {
    return std::any_of(residents.begin(), residents.end(), [](auto& e) { return !e.second->getIsHasJob(); });
}

int HumanResourceInfo::getHasJobResidentNum() const {
    return static_cast<int>(
        std::count_if(residents.begin(), residents.end(), [](auto& e) { return e.second->getIsHasJob(); }));
}

bool HumanResourceInfo::checkTodayEmployEnable(EmployType type) {
    auto& settings = engine::Settings::instance();
    // Whole days on the clock: 172,800,000 ms is 172,800 s, which is day 2. The day changes at a
    // multiple of 86,400 seconds, not at local midnight.
    const int today = static_cast<int>(engine::Clock::instance().nowMillis() / 1000 / 86400);
    const std::string t = std::to_string(static_cast<int>(type));
    // A type with no stored day reads as -1, which matches no current day, so its first use starts
    // the count at 0.
    if (settings.getInt("employ_days_" + t, -1) != today) {
        settings.setInt("employ_days_" + t, today);
        settings.setInt("employ_count_" + t, 0);
    }
    return true;
}

void HumanResourceInfo::incTodayEmployCount(EmployType type) {
    // The day is brought up to date first, so the first hire of a new day is stored as 1 instead
    // of being added to the previous day's count.
    checkTodayEmployEnable(type);
    auto& settings = engine::Settings::instance();
    const std::string key = "employ_count_" + std::to_string(static_cast<int>(type));
    // The stored count is the settings file's: it holds at its largest instead of wrapping.
    settings.setInt(key, outside::addSaturated(settings.getInt(key, 0), 1));
}
