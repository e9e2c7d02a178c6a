/*
 * Takes a rough floor through type choice, design choice, confirmation and payment until it is
 * being decorated. Between the clicks only ids are kept, and floor and design are looked up again
 * at each step, because the tower can change while a box or an offer is open. The checks made
 * before the confirmation are therefore repeated once the payment is taken.
 */
#include "tower/DecoratingController.h"

#include <cstdint>

#include "framework/AdsService.h"
#include "framework/Tutorial.h"
#include "tower/ControllerHelpers.h"
#include "tower/MallDesigns.h"
#include "tower/TowerEvents.h"

namespace {

constexpr int kTextConfirmDecorate = 10003;
constexpr int kTextOneAtATime = 10033;
constexpr AdPoint kAdsAfterDecorate{AdsPointId_AfterDecorate};
constexpr int kAdsMinFloors = 9;
// Designs sold in the mall.
constexpr int kDecorateTypeMall = DecorateFloorType_Specialty;

// The design still offered for that floor configuration: in the tower's lists, or the mall's
// speciality designs offered while they are not in the tower.
BuildableFloorInfo* offeredDesign(int cfgId) {
    BuildingInfo* building = TowerModel::building;
    if (!building) return nullptr;
    for (const auto& [type, list] : building->getBuildableFloors()) {
        for (BuildableFloorInfo* entry : list) {
            if (entry->cfg && entry->cfg->id == cfgId) return entry;
        }
    }
    // Reached only when the tower's own lists have no match, so a design found in both comes from
    // the tower.
    for (BuildableFloorInfo* entry : MallDesignsPort::get().specialtyDesigns()) {
        if (entry->cfg && entry->cfg->id == cfgId) return entry;
    }
    return nullptr;
}

}  // namespace

// Null once the floor has left the tower or is no longer a rough one.
RoughInfo* DecoratingController::getRough() const { return towerctl::floorByUid<RoughInfo>(_roughUid); }

void DecoratingController::clickRough(RoughInfo* rough) {
    _roughUid = towerctl::floorUid(rough);
    if (Controllers::box) Controllers::box->showBox(GameView::BOX_DECORATING_TYPE);
}

void DecoratingController::clickSelectDecorateType(BoxViewBase* box, DecorateFloorType type) {
    towerctl::closeBox(towerctl::boxId(box));
    if (type == kDecorateTypeMall) {
        MallDesignsPort::get().refreshLists();
    }
    if (Controllers::box) {
        // The pointer carries the type's number itself, so the receiver must cast it back and
        // never dereference it.
        Controllers::box->showBox(GameView::BOX_DECORATING, reinterpret_cast<void*>(static_cast<std::intptr_t>(type)));
    }
}

void DecoratingController::clickDecorateRoughFloor(BoxViewBase* box, BuildableFloorInfo* design) {
    BuildingInfo* building = TowerModel::building;
    if (!building || !design) return;
    if (building->getIsDecoratingFloor()) {
        towerctl::notice(kTextOneAtATime);
        return;
    }
    if (!design->unlocked) return;
    if (!getRough()) return;
    if (!design->cfg) return;
    const int boxId = towerctl::boxId(box);
    const int cfgId = design->cfg->id;
    towerctl::confirm(kTextConfirmDecorate, [this, boxId, cfgId] {
        BuildableFloorInfo* offered = offeredDesign(cfgId);
        if (!offered) return;
        // Read at the moment of OK: a cost_num of 500 with cost_type 1 gives {1: 500}, which
        // payFor takes with its default sign of -1.
        const std::map<int, long> price{{offered->cfg->cost_type, static_cast<long>(offered->cfg->cost_num)}};
        towerctl::payFor([this, boxId, cfgId] { return decorate(boxId, cfgId); }, price);
    });
}

bool DecoratingController::decorate(int boxId, int cfgId) {
    // Closes even when the checks below fail; the false they return makes payFor give everything
    // back.
    towerctl::closeBox(boxId);
    BuildingInfo* building = TowerModel::building;
    RoughInfo* rough = getRough();
    BuildableFloorInfo* design = offeredDesign(cfgId);
    // The tower may have changed while the payment was offered.
    if (!building || !rough || !design || !design->unlocked || building->getIsDecoratingFloor()) return false;
    DecoratingFloorInfo* floor = building->decorateRough(rough, design);
    _roughUid = 0;
    TowerEventsPort::get().decorateFloor(floor);
    TutorialPort::get().checkGuide(nullptr);
    AdsService& ads = AdsServicePort::get();
    // Counts floors of every kind: with 8 no ad is considered, with 9 the service is asked.
    if (building->getFloorCount() >= kAdsMinFloors && ads.enabled(kAdsAfterDecorate, true))
        ads.show(kAdsAfterDecorate, [](AdsEvent) {});
    return true;
}
