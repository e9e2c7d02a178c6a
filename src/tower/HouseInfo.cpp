/*
 * Keeps a house floor's beds as a vector of resident pointers in which null is a free bed, with
 * the occupied beds packed towards bed 0. Each resident mirrors its place in houseNumber and
 * houseIndex, so code that moves one here rewrites those fields too. Loading takes two steps:
 * initWithJson fills the beds by resident id and may leave gaps, then settleBeds packs them and
 * sets the mirrored fields. Hiring, expelling and enlarging mark the model dirty before they post
 * a status to listeners.
 */
#include "tower/HouseInfo.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>

#include "config/Configures.h"
#include "engine/Log.h"
#include "framework/TimerManager.h"
#include "kit/OutsideValue.h"
#include "tower/ResidentInfo.h"
#include "tower/TowerModel.h"
#include "tower/ResidentRegister.h"

bool HouseInfo::writeJson(JsonSink& out) {
    writeBase(out);
    writeResidentIds(out, "employers", _beds);
    out.endObject();
    return true;
}

// Without an "employers" array the beds stay as they were. With capacity_init 2, capacity_up 1 and
// three cost entries the limit is 5, so a save listing 8 beds is read only up to its fifth.
bool HouseInfo::initWithJson(const rapidjson::Value& value) {
    if (!FloorInfoBase::initWithJson(value)) return false;
    auto it = value.FindMember("employers");
    if (it != value.MemberEnd() && it->value.IsArray()) {
        _beds.clear();
        // No more beds than every enlargement of the design gives.
        const int64_t most =
            std::max<int64_t>(_cfg->capacity_init + _cfg->capacity_up * static_cast<int64_t>(_cfg->cost.size()), 0);
        const auto saved = static_cast<int64_t>(it->value.Size());
        const auto beds =
            static_cast<rapidjson::SizeType>(outside::clampLogged<int64_t>(saved, 0, most, "tower", "house employers"));
        _beds.reserve(beds);
        for (rapidjson::SizeType bed = 0; bed < beds; ++bed) {
            const rapidjson::Value& e = it->value[bed];
            ResidentInfo* r = nullptr;
            if (!e.IsNull()) {
                const std::optional<int> id = outside::toInteger<int>(e);
                r = id ? findRegisteredResident(*id) : nullptr;
                if (!r) {
                    engine::logTag(engine::LogLevel::Warn, "tower",
                                   "saved house %d employers bed %u: resident %s not hired; the bed is free", _number,
                                   bed, outside::AsSaved(e).text);
                }
            }
            // A free or unresolved bed is still pushed as null, so the bed count, and with it the
            // enlargements already bought, survives the load.
            _beds.push_back(r);
        }
    }
    return true;
}

void HouseInfo::settleBeds(std::set<const ResidentInfo*>& housed) {
    std::vector<ResidentInfo*> kept;
    for (ResidentInfo* r : _beds) {
        if (!r) continue;
        // The set is shared between calls, so whichever bed is settled first keeps the resident,
        // and a repeat within this same house is dropped too.
        if (!housed.insert(r).second) {
            engine::logTag(engine::LogLevel::Warn, "tower",
                           "saved house %d employers: resident %d has a bed already; this one is free", _number,
                           r->getCfgId());
            continue;
        }
        kept.push_back(r);
    }
    // Occupied beds first, as every bed operation expects.
    std::fill(_beds.begin(), _beds.end(), nullptr);
    // Beds [A, null, B] become [A, B, null], and B's houseIndex turns from 2 into 1. kept never
    // outgrows _beds, so the index stays in range.
    for (std::size_t bed = 0; bed < kept.size(); ++bed) {
        _beds[bed] = kept[bed];
        kept[bed]->houseNumber = _number;
        kept[bed]->houseIndex = static_cast<int>(bed);
    }
}

int HouseInfo::initWithConfigure(int number, FloorCfg* cfg) {
    FloorInfoBase::initWithConfigure(number, cfg);
    _beds.assign(static_cast<std::size_t>(cfg->capacity_init), nullptr);
    return 0;
}

void HouseInfo::setNumber(int number) {
    FloorInfoBase::setNumber(number);
    for (ResidentInfo* r : _beds) {
        if (r) r->houseNumber = number;
    }
}

// Fills free beds in list order. Residents beyond the last free bed get no place and their house
// fields stay unchanged; entries must not be null.
void HouseInfo::setEmployer(const std::vector<ResidentInfo*>& list) {
    std::size_t next = 0;
    for (std::size_t bed = 0; bed < _beds.size() && next < list.size(); ++bed) {
        if (_beds[bed]) continue;
        ResidentInfo* r = list[next++];
        _beds[bed] = r;
        r->houseNumber = _number;
        r->houseIndex = static_cast<int>(bed);
    }
    ModelBaseInfo::_bDirty = true;
    postStatus(HouseStatus_Employed, this, {.residents = &list});
}

void HouseInfo::expelEmployer(int bed) {
    ResidentInfo* r = _beds.at(static_cast<std::size_t>(bed));
    _beds[static_cast<std::size_t>(bed)] = nullptr;
    // Swapping moves the gap up to the end of the occupied run: expelling bed 0 of [A, B, C, null]
    // gives [B, C, null, null], with B and C renumbered.
    for (std::size_t i = static_cast<std::size_t>(bed); i + 1 < _beds.size() && _beds[i + 1]; ++i) {
        std::swap(_beds[i], _beds[i + 1]);
        _beds[i]->houseIndex = static_cast<int>(i);
        _beds[i]->houseNumber = _number;
    }
    ModelBaseInfo::_bDirty = true;
    postStatus(HouseStatus_Expelled, this, {.resident = r});
}

int HouseInfo::getEmployableResidentCount() const {
    int n = 0;
    for (ResidentInfo* r : _beds) n += r ? 0 : 1;
    return n;
}

int HouseInfo::getEmployableIndex() const {
    for (std::size_t i = 0; i < _beds.size(); ++i) {
        if (!_beds[i]) return static_cast<int>(i);
    }
    return -1;
}

// Stops at the first free bed, so the result is the full count only while the beds are packed.
int HouseInfo::getEmployerCount() const {
    int n = 0;
    while (static_cast<std::size_t>(n) < _beds.size() && _beds[static_cast<std::size_t>(n)]) ++n;
    return n;
}

bool HouseInfo::getIsAbleToExpandCapacity() const {
    return static_cast<int64_t>(_beds.size()) <
           _cfg->capacity_init + _cfg->capacity_up * static_cast<int64_t>(_cfg->cost.size());
}

// With capacity_init 2, capacity_up 2 and 4 beds, one enlargement is done and cost[1] is the
// price. Once every enlargement is used the index passes the list and at() throws, so
// getIsAbleToExpandCapacity has to hold first.
int64_t HouseInfo::getExpandCostDiamondCount() const {
    // A house with fewer beds than its design starts with (a save's) pays the first price.
    const int64_t added = std::max<int64_t>(static_cast<int64_t>(_beds.size()) - _cfg->capacity_init, 0);
    const int64_t index = _cfg->capacity_up == 0 ? 0 : added / _cfg->capacity_up;
    return _cfg->cost.at(static_cast<std::size_t>(index));
}

void HouseInfo::expandCapacity() {
    // New beds go at the end, which keeps the occupied ones packed and their indexes valid.
    _beds.insert(_beds.end(), static_cast<std::size_t>(_cfg->capacity_up), nullptr);
    ModelBaseInfo::_bDirty = true;
    postStatus(HouseStatus_Expanded, this, {.beds = static_cast<int>(_cfg->capacity_up)});
}

void HouseInfo::updateEmployWorkState(int bed, bool atWork) {
    ResidentInfo* r = _beds.at(static_cast<std::size_t>(bed));
    postStatus(atWork ? HouseStatus_LeftForWork : HouseStatus_CameHome, this, {.resident = r});
}

void HouseInfo::recordAtWork(const ResidentInfo& resident, bool atWork) {
    HouseInfo* house = resident.getHouse();
    // The range check keeps an unset houseIndex of -1, or a stale one, from reaching the throwing
    // at() in updateEmployWorkState.
    if (house && resident.houseIndex >= 0 && static_cast<std::size_t>(resident.houseIndex) < house->getBeds().size()) {
        house->updateEmployWorkState(resident.houseIndex, atWork);
    }
}
