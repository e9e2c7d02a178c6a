/*
 * Turns the player's taps on a house floor into boxes, notices and changes to the house. Moving
 * and redecorating go on to the building controller and hiring goes to the staffing port; a
 * controller that is not set makes the tap do nothing. Enlarging is the action that ends later: it
 * passes through a confirmation and then a payment, so it carries the house's uid and looks the
 * house up again at each step.
 */
#include "tower/HouseController.h"

#include "config/GameIds.h"
#include "tower/ControllerHelpers.h"
#include "tower/ResidentInfo.h"
#include "tower/ResidentStaffing.h"
#include "tower/TowerEvents.h"

namespace {

constexpr int kTextHouseNotEmpty = 10012;
constexpr int kTextConfirmExpand = 10013;

HouseInfo* houseByUid(int uid) { return towerctl::floorByUid<HouseInfo>(uid); }

}  // namespace

void HouseController::clickHouse(HouseInfo* house) {
    if (!house || !Controllers::box) return;
    int uid = house->getUid();
    Controllers::box->showBox(GameView::BOX_HOUSE, &uid);
}

void HouseController::clickBedGrid(BoxViewBase*, HouseInfo* house, int bed) {
    // A tap on an empty bed opens nothing, since there is no resident whose id the box could show.
    if (!house || !Controllers::box || bed < 0) return;
    const auto& beds = house->getBeds();
    if (static_cast<std::size_t>(bed) >= beds.size() || !beds[static_cast<std::size_t>(bed)]) return;
    int id = beds[static_cast<std::size_t>(bed)]->getCfgId();
    Controllers::box->showBox(GameView::BOX_RESIDENT_INFO, &id);
}

void HouseController::clickRedecorateHouse(BoxViewBase* box, HouseInfo* house) {
    if (!house) return;
    // Only an empty house goes on to redecoration; with even one resident in bed 0 the player gets
    // the notice instead.
    if (house->getEmployerCount() != 0) {
        towerctl::notice(kTextHouseNotEmpty);
        return;
    }
    if (Controllers::building) Controllers::building->clickRedecorateFloor(box, house);
}

void HouseController::clickMoveHouse(BoxViewBase* box, HouseInfo* house) {
    if (house && Controllers::building) Controllers::building->clickMoveFloor(box, house);
}

void HouseController::clickEmploy(BoxViewBase* box) { ResidentStaffingPort::get().clickEmploy(box); }

void HouseController::clickExpandHouse(HouseInfo* house) {
    // A house at its largest has no price: nothing is asked or taken.
    if (!house || !house->getIsAbleToExpandCapacity()) return;
    const int uid = house->getUid();
    towerctl::confirm(kTextConfirmExpand, [uid] {
        HouseInfo* house = houseByUid(uid);
        // The house may have gone or grown while the question was open. The check also comes
        // before the price is read, because a fully enlarged house has no entry left in its price
        // list.
        if (!house || !house->getIsAbleToExpandCapacity()) return;
        const std::size_t beds = house->getBeds().size();
        towerctl::payFor(
            [uid, beds] {
            // Paid for this enlargement only.
            HouseInfo* house = houseByUid(uid);
            // The bed count seen before the payment identifies the enlargement. If the house had 4
            // beds then and has 5 now, the price paid belongs to a step already taken, so false is
            // returned and the account gives everything back.
            if (!house || house->getBeds().size() != beds || !house->getIsAbleToExpandCapacity()) return false;
            house->expandCapacity();
            TowerEventsPort::get().expandHouse(house);
            return true;
            },
            {{ResourceId_Diamond, static_cast<long>(house->getExpandCostDiamondCount())}});
    });
}
