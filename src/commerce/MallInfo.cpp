/*
 * Holds what the mall offers and what the player has bought there. The offers are not saved:
 * initWithConfigure rebuilds them from the configuration tables, leaving out what the building,
 * the staff and the profile already have. Saved are the gift flag, the pay times and the granted
 * order ids, and loading ends with such a rebuild. A bought resident or decoration leaves its map,
 * is announced to observers and is then deleted.
 */
#include "commerce/MallInfo.h"

#include <algorithm>
#include <limits>

#include "config/Configures.h"
#include "framework/NotificationManager.h"
#include "framework/Utils.h"
#include "kit/OutsideValue.h"
#include "player/Models.h"
#include "player/ProfileInfo.h"
#include "player/UserInfo.h"
#include "residents/HumanResourceInfo.h"
#include "tower/BuildingInfo.h"

namespace {

void post(MallStatus code, MallInfo* sender, const MallEvent& event = {}) {
    NotificationManager::getInstance()->getImpl(code)->post(code, sender, event);
}

}  // namespace

// Set after the base constructor, so the floor has unlock 0 whatever the base took from cfg.
FasciaFloorPurchaseInfo::FasciaFloorPurchaseInfo(FasciaFloorCfg* cfg) : BuildableFloorInfo(cfg, true) { unlock = 0; }

FasciaResidentPurchaseInfo::FasciaResidentPurchaseInfo(FasciaResidentCfg* cfg) : resident(new ResidentInfo()) {
    resident->initWithConfigure(cfg);
}

// Deletes the resident still attached; one detached by setting the pointer to null outlives the
// record.
FasciaResidentPurchaseInfo::~FasciaResidentPurchaseInfo() { delete resident; }

// The downcast holds because the constructor configures the resident from a FasciaResidentCfg.
FasciaResidentCfg* FasciaResidentPurchaseInfo::getCfg() const {
    return resident ? static_cast<FasciaResidentCfg*>(resident->getResidentCfg()) : nullptr;
}

MallInfo::~MallInfo() { clearOldData(); }

bool MallInfo::writeJson(JsonSink& out) {
    out.startObject();
    out.flag("isPurchasedNoviceGift", _isPurchasedNoviceGift);
    out.key("payTs");
    out.startObject();
    for (const auto& [id, t] : _payTs) out.member(std::to_string(id), static_cast<int64_t>(t));
    out.endObject();
    // Written only when there is an id; a save without the member loads as an empty list.
    if (!_grantedOrders.empty()) {
        out.key("grantedOrders");
        out.startArray();
        for (const std::string& id : _grantedOrders) out.string(id);
        out.endArray();
    }
    out.endObject();
    return true;
}

// Returns true for every input. A value that is no object leaves the saved fields as they are, but
// the offers are still built.
bool MallInfo::initWithJson(const rapidjson::Value& value) {
    if (value.IsObject()) {
        for (auto& m : value.GetObject()) {
            const std::string name(m.name.GetString(), m.name.GetStringLength());
            if (name == "isPurchasedNoviceGift") {
                // Only a JSON true counts; a number such as 1 reads as not bought.
                _isPurchasedNoviceGift = m.value.IsTrue();
            } else if (name == "payTs" && m.value.IsObject()) {
                for (auto& t : m.value.GetObject()) {
                    const int id = Utils::translate<int>(std::string(t.name.GetString(), t.name.GetStringLength()));
                    // A pay time before the epoch would overflow the free offers' interval subtraction.
                    if (auto time =
                            outside::inRange<int64_t>(t.value, 0, std::numeric_limits<int64_t>::max(), "mall", "payTs"))
                        _payTs.emplace(id, *time);
                }
            } else if (name == "grantedOrders" && m.value.IsArray()) {
                // Going through addGrantedOrder applies its rules to loaded ids too: empty and
                // repeated ones are dropped and the list stays within its limit.
                for (auto& id : m.value.GetArray())
                    if (id.IsString()) addGrantedOrder(std::string(id.GetString(), id.GetStringLength()));
            }
        }
    }
    initWithConfigure();
    return true;
}

// Floors are held by value, but the two maps own raw pointers, so their records are deleted before
// the maps are emptied.
void MallInfo::clearOldData() {
    _floors.clear();
    for (auto& [id, record] : _decorations) delete record;
    _decorations.clear();
    for (auto& [id, record] : _residents) delete record;
    _residents.clear();
}

// Call this again when buildings, staff or the profile change: the offers are a snapshot of them.
// A table that is not loaded gives no offers, and a missing building or staff model filters
// nothing. Every pointer to an earlier offer is invalid afterwards.
void MallInfo::initWithConfigure() {
    clearOldData();
    if (Configures::fasciaFloors) {
        _floors.reserve(Configures::fasciaFloors->size());
        for (const auto& [id, cfg] : *Configures::fasciaFloors) {
            if (Models::building && Models::building->getIsBuiltFloor(id)) continue;
            _floors.emplace_back(cfg);
        }
    }
    // Offers are keyed by their record's own id, the one a purchase removes them by and the one the
    // hired resident or collected decoration then carries.
    if (Configures::fasciaResidents) {
        for (const auto& [key, cfg] : *Configures::fasciaResidents) {
            // The count test comes before new: for an id already present, emplace would insert
            // nothing and the new record would leak.
            if (_residents.count(cfg->id) || (Models::hr && Models::hr->getIsEmployedResident(cfg->id))) continue;
            _residents.emplace(cfg->id, new FasciaResidentPurchaseInfo(cfg));
        }
    }
    // Decorations need a profile, since both the collected ones and the avatar's sex come from it.
    ProfileInfo* profile = Models::user ? Models::user->getProfile() : nullptr;
    if (profile && Configures::fasciaDecorates) {
        const ResidentCfg* avatar = profile->getCfg();
        for (const auto& [key, cfg] : *Configures::fasciaDecorates) {
            if (_decorations.count(cfg->id) || profile->getIsCollectedDecoration(cfg->id)) continue;
            // Only decorations of the avatar's sex are offered, and none while the avatar has no
            // configuration.
            if (!avatar || cfg->sex != avatar->sex) continue;
            _decorations.emplace(cfg->id, new FasciaDecorationPurchaseInfo{cfg});
        }
    }
    // Posted last, so that observers find all three lists complete.
    post(MallStatus_OffersRebuilt, this);
}

// Below the required number of floors this answers true, which keeps the gift from being offered
// early. With a requirement of 5, 4 floors give true whatever the flag says, and from 5 on the
// flag decides. No building counts as 0 floors.
bool MallInfo::getIsPurchasedNoviceGift() const {
    const int floors = Models::building ? Models::building->getFloorCount() : 0;
    if (floors < Configures::system->noviceGiftFloorNumber) return true;
    return _isPurchasedNoviceGift;
}

void MallInfo::setPurchasedNoviceGift() {
    _isPurchasedNoviceGift = true;
    ModelBaseInfo::_bDirty = true;
    post(MallStatus_NoviceGiftBought, this);
}

// Takes over the record and deletes it, so the caller must not touch it afterwards.
void MallInfo::purchaseFasciaResident(FasciaResidentPurchaseInfo* record) {
    if (!record) return;
    auto it = _residents.find(record->resident ? record->resident->getCfgId() : 0);
    // Erased before the post: an observer that rebuilds the offers would otherwise delete the
    // record through the map, and the delete below would free it again. The pointer comparison
    // spares a different record stored under the same id.
    if (it != _residents.end() && it->second == record) _residents.erase(it);
    // Observers may use the record only until post returns.
    post(MallStatus_ResidentBought, this, {.resident = record});
    delete record;
}

// Follows the same order as purchaseFasciaResident: out of the map, announced, deleted. The cfg
// stays, as it belongs to the configuration table.
void MallInfo::purchaseFasciaDecoration(FasciaDecorationPurchaseInfo* record) {
    if (!record) return;
    auto it = _decorations.find(record->cfg ? record->cfg->id : 0);
    if (it != _decorations.end() && it->second == record) _decorations.erase(it);
    post(MallStatus_DecorationBought, this, {.decoration = record});
    delete record;
}

// Keeps only the latest time for each point.
void MallInfo::setPayTimestamp(int point, int64_t seconds) {
    _payTs[point] = seconds;
    ModelBaseInfo::_bDirty = true;
    post(MallStatus_PayTimeStored, this);
}

int64_t MallInfo::getPayTimestamp(int point) const {
    auto it = _payTs.find(point);
    return it == _payTs.end() ? 0 : it->second;
}

// An empty id never counts as granted.
bool MallInfo::isOrderGranted(const std::string& tradeId) const {
    return !tradeId.empty() && std::find(_grantedOrders.begin(), _grantedOrders.end(), tradeId) != _grantedOrders.end();
}

void MallInfo::addGrantedOrder(const std::string& tradeId) {
    if (tradeId.empty() || isOrderGranted(tradeId)) return;
    _grantedOrders.push_back(tradeId);
    // Ids are appended, so the oldest stand at the front and are trimmed first. If the limit were
    // 3, a fourth id would make the range one element long and remove just the first.
    if (_grantedOrders.size() > kGrantedOrdersKept)
        _grantedOrders.erase(_grantedOrders.begin(),
                             _grantedOrders.end() - static_cast<std::ptrdiff_t>(kGrantedOrdersKept));
    ModelBaseInfo::_bDirty = true;
}
