/*
 * Handles the taps on the VIP room: opening its box, paying for the room or for more slots, and
 * sending a stored guest to the elevator. Paid changes happen in a callback that finds the room
 * again by uid and checks its state before touching it. A guest taken from its slot no longer
 * belongs to the room, so a refusal by the elevator has to put it back.
 */
#include "tower/VIPRoomController.h"

#include "config/GameIds.h"
#include "tower/ControllerHelpers.h"
#include "tower/TowerEvents.h"

namespace {

constexpr int kTextReplaceTask = 10011;
constexpr int kTextElevatorDelivering = 10038;

VIPRoomInfo* room() { return TowerModel::building ? TowerModel::building->getVIPRoom() : nullptr; }
ElevatorInfo* elevator() { return TowerModel::building ? TowerModel::building->getElevator() : nullptr; }

// Null stands for a missing room, a slot out of range and an empty slot alike, so callers need a
// single test.
ResidentInfo* guestAt(VIPRoomInfo* vip, int slot) {
    if (!vip || slot < 0 || static_cast<std::size_t>(slot) >= vip->getSlots().size()) return nullptr;
    return vip->getSlots()[static_cast<std::size_t>(slot)];
}

// Hands the guest of the slot to the elevator; a guest the elevator refuses goes back to its slot.
bool sendGuest(VIPRoomInfo* vip, ElevatorInfo* car, int slot) {
    ResidentInfo* guest = vip->useVIP(slot);
    if (car->startTask(guest)) return true;
    // useVIP has already emptied the slot, so the guest goes back where it was. Watchers see Used
    // and then Stored.
    vip->storeVIP(slot, guest);
    return false;
}

}  // namespace

void VIPRoomController::clickVIPRoom(VIPRoomInfo*) {
    if (Controllers::box) Controllers::box->showBox(GameView::BOX_VIP_ROOM);
}

void VIPRoomController::clickPurchase() {
    VIPRoomInfo* vip = room();
    // Buying again would empty the slots and lose the stored guests.
    if (!vip || vip->getIsAvailable()) return;
    // The callback keeps the uid rather than the pointer, since the room is looked up afresh when
    // the payment goes through.
    const int uid = vip->getUid();
    towerctl::payFor(
        [uid] {
        VIPRoomInfo* vip = towerctl::floorByUid<VIPRoomInfo>(uid);
        if (!vip || vip->getIsAvailable()) return false;
        vip->setAvailable();
        TowerEventsPort::get().activateVIPRoom(vip);
        return true;
        },
        {{ResourceId_Diamond, static_cast<long>(vip->getFloorCfg()->cost_num)}});
}

void VIPRoomController::clickExpand() {
    VIPRoomInfo* vip = room();
    if (!vip || !vip->getIsAvailable() || vip->getIsMaxCapacity()) return;
    const std::size_t slots = vip->getSlots().size();
    const int uid = vip->getUid();
    towerctl::payFor(
        [uid, slots] {
        VIPRoomInfo* vip = towerctl::floorByUid<VIPRoomInfo>(uid);
        // The price was worked out for the captured slot count. If 2 slots were priced and the
        // room now has 3, nothing is added.
        if (!vip || vip->getSlots().size() != slots || vip->getIsMaxCapacity()) return false;
        vip->expand();
        // Listeners get the same event for added slots as for the first purchase.
        TowerEventsPort::get().activateVIPRoom(vip);
        return true;
        },
        {{ResourceId_Diamond, static_cast<long>(vip->getExpandCostDiamondCount())}});
}

void VIPRoomController::clickVIP(BoxViewBase* box, int slot) {
    VIPRoomInfo* vip = room();
    ElevatorInfo* car = elevator();
    if (!car || !guestAt(vip, slot)) return;
    // A guest the elevator would refuse stays in its slot.
    if (car->getTaskState() != ElevatorInfo::State_AtFloor && car->getTaskState() != ElevatorInfo::State_Steering &&
        !car->acceptsGuest(guestAt(vip, slot)))
        return;
    // AtFloor and Steering skip the acceptance test above, so at a floor the player gets the
    // notice even for a guest the elevator would refuse.
    switch (car->getTaskState()) {
    case ElevatorInfo::State_Idle:
        if (sendGuest(vip, car, slot)) towerctl::closeBox(towerctl::boxId(box));
        break;
    case ElevatorInfo::State_Waiting:
        // Only the box id and the slot number are kept, because the box may be gone by the time
        // the player answers.
        towerctl::confirm(kTextReplaceTask, [boxId = towerctl::boxId(box), slot] {
            towerctl::closeBox(boxId);
            VIPRoomInfo* vip = room();
            ElevatorInfo* car = elevator();
            // The elevator or the slot may have changed while the player was asked.
            if (!car || !guestAt(vip, slot) || car->getTaskState() != ElevatorInfo::State_Waiting) return;
            ResidentInfo* guest = vip->useVIP(slot);
            // The waiting task is dropped before the new one starts. If the new one is refused,
            // the guest returns to its slot but the old task is not restored.
            car->cancelTask();
            if (!car->startTask(guest)) vip->storeVIP(slot, guest);
        });
        break;
    case ElevatorInfo::State_AtFloor: towerctl::notice(kTextElevatorDelivering); break;
    default: break;
    }
}
