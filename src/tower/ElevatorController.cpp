/*
 * Turns taps and view call-backs about the elevator into steps of the building's ElevatorInfo,
 * whose task state decides what each may do. A tap takes a waiting car to steering, the chosen
 * floor puts it at its target, the passenger's arrival there pays or acts on the floor, and the
 * return to the hall starts the next countdown. Boxes, payments and ads answer later, so their
 * call-backs fetch the elevator or floor again and repeat the tests instead of trusting what held
 * when they were opened. An ordinary delivery can lead on to an ad, for an effect on the floor or
 * else for diamonds.
 */
#include "tower/ElevatorController.h"

#include <memory>

#include "config/CommerceCfg.h"
#include "config/GameIds.h"
#include "framework/AdsService.h"
#include "framework/TextFormat.h"
#include "tower/ControllerHelpers.h"
#include "tower/TowerEvents.h"
#include "tower/boxes/ElevatorBoxes.h"
#include "tower/views/BuildingView.h"
#include "tower/views/FloorViewBase.h"

namespace {

// The numeric value of the VIP task kind is added to this id, so the texts must lie in the order
// of ElevatorTaskType.
constexpr int kTextVIPBase = 10030;
constexpr int kTextRoomNotBought = 10008;
constexpr int kTextRoomFull = 10009;
constexpr int kTextConfirmCancel = 10010;
constexpr int kTextDeliverVIP = 10025;
constexpr int kTextDiamondAd = 10069;
constexpr int kTextDiamondsGranted = 10070;
constexpr int kTextEffectDecorating = 10083;
constexpr int kTextEffectSelling = 10084;
constexpr int kTextEffectReady = 10085;
constexpr int kTextEffectWarehouse = 10086;

// Serves both as the ad point to show and as the key of the adsPoint record whose arg is the
// number of diamonds paid.
constexpr int kAdsDiamonds = AdsPointId_ElevatorDiamonds;

// The VIP tips box while it is open, for its two call-backs.
int vipTipsBox = 0;

// Null while no building is loaded. Call-backs ask again here rather than capture the pointer,
// which may be stale by the time they run.
ElevatorInfo* elevator() { return TowerModel::building ? TowerModel::building->getElevator() : nullptr; }

bool adsEnabled(int point) { return AdsServicePort::get().enabled(AdPoint{point}, true); }

// Shows the ad; on its completion for this point, and only once, runs completed.
void showAds(int point, const std::function<void()>& completed) {
    // The flag sits behind a shared pointer so that copies of the call-back share one value and
    // the non-mutable lambda can still set it.
    auto granted = std::make_shared<bool>(false);
    AdsServicePort::get().showReportingPoint(AdPoint{point},
                                             [point, completed, granted](AdPoint reported, AdsEvent event) {
        // The flag is set before completed runs, so a second completion event pays nothing, even
        // one raised from inside completed.
        if (reported != AdPoint{point} || event != AdsEvent_Complete || *granted) return;
        *granted = true;
        completed();
    });
}

// The income of cfg.effect seconds at the hourly rate of the warehouse's level: an income of 7200
// and an effect of 600 give 2 * 600 = 1200, with any fraction cut off. The box text and the
// payment both use this, so they agree as long as the level stays the same.
int64_t warehouseEffectGoods(const WarehouseInfo* warehouse, const ElevatorAdsEffectCfg& cfg) {
    const WarehouseCfg* level = warehouse ? warehouse->getLevel() : nullptr;
    return level ? static_cast<int64_t>(level->income / 3600.0F * static_cast<float>(cfg.effect)) : 0;
}

void closeVIPTips() {
    towerctl::closeBox(vipTipsBox);
    vipTipsBox = 0;
}

}  // namespace

// The id is file-wide and outlives the controller, so it is forgotten here; no box is closed.
ElevatorController::~ElevatorController() { vipTipsBox = 0; }

void ElevatorController::clickElevator() {
    ElevatorInfo* car = elevator();
    addEvent("10002", 0, 0, 0, 0);
    // Only a passenger waiting at the hall can be steered; any other state would stick the car.
    if (!car || car->getTaskState() != ElevatorInfo::State_Waiting) return;
    // Ordinary visitors have a fixed target, so steering starts at once. A VIP guest first gets a
    // box with two choices: use the guest now or store it in the VIP room.
    const ElevatorTaskType kind = car->getTaskType();
    if (!ElevatorInfo::isVIPTask(kind)) {
        car->startSelectFloor();
        return;
    }
    if (UserBuildingView* view = FloorViewBase::ownTowerView()) view->floorMoveTodo(1);
    if (!Controllers::box) return;
    std::string text = towerctl::text(kTextVIPBase + static_cast<int>(kind));
    // The task may have ended while the box was open, so the state is tested again. The box closes
    // either way.
    BoxCallback use = [](void*) {
        ElevatorInfo* car = elevator();
        if (car && car->getTaskState() == ElevatorInfo::State_Waiting) car->startSelectFloor();
        closeVIPTips();
    };
    BoxCallback store = [](void*) {
        ElevatorInfo* car = elevator();
        VIPRoomInfo* room = TowerModel::building ? TowerModel::building->getVIPRoom() : nullptr;
        // Storing needs the passenger itself, not just a waiting car. Every refusal in this
        // call-back leaves the box open, so the player can still use the guest after a notice.
        if (!car || !room || car->getTaskState() != ElevatorInfo::State_Waiting || !car->getPassenger()) return;
        if (!room->getIsAvailable()) {
            towerctl::notice(kTextRoomNotBought);
            return;
        }
        const int slot = room->getStorableIndex();
        if (slot < 0) {
            towerctl::notice(kTextRoomFull);
            return;
        }
        // The slot is settled before this line because transferTaskSender gives the passenger away
        // and cancels the task; after it the elevator has no guest to fall back on.
        room->storeVIP(slot, car->transferTaskSender());
        closeVIPTips();
    };
    vipTipsBox = towerctl::boxId(Controllers::box->showBox(GameView::BOX_VIP_TIPS, &text, &use, &store));
}

// The event is sent before the question, so it is sent even if the player declines. A confirmed
// cancel also resets the run of finished visitors, through cancelTask.
void ElevatorController::cancelElevatorTask() {
    addEvent("10003", 0, 0, 0, 0);
    towerctl::confirm(kTextConfirmCancel, [] {
        ElevatorInfo* car = elevator();
        // A task delivered meanwhile has nothing left to cancel.
        if (car &&
            (car->getTaskState() == ElevatorInfo::State_Waiting || car->getTaskState() == ElevatorInfo::State_Steering))
            car->cancelTask();
    });
}

// The number is cast without a check: the caller must pass a value of enum_ElevatorState.
void ElevatorController::onMoveElevator(int state) {
    if (UserBuildingView* view = FloorViewBase::ownTowerView())
        view->moveElevator(static_cast<UserBuildingView::enum_ElevatorState>(state));
}

void ElevatorController::onMoveElevatorToFloor(int number) {
    ElevatorInfo* car = elevator();
    // Open boxes are closed first, even if the car turns out not to be steering.
    if (Controllers::box) Controllers::box->closeAllBox();
    if (!car || car->getTaskState() != ElevatorInfo::State_Steering) return;
    const ElevatorTaskType kind = car->getTaskType();
    if (!ElevatorInfo::isVIPTask(kind)) {
        // A visitor gets out only at its own target. Stopping at another floor changes nothing,
        // and the car stays in steering for another try.
        if (number == car->getTargetFloor()) car->onMoveToTargetFloor(number);
        return;
    }
    // VIP guests can be delivered from floor 3 up; at floors 1 and 2 the car just keeps steering.
    if (number <= 2) return;
    // The floor number is captured by value and becomes the task's target only on confirmation, if
    // the car is still steering then.
    towerctl::confirm(kTextDeliverVIP, [number] {
        ElevatorInfo* car = elevator();
        if (car && car->getTaskState() == ElevatorInfo::State_Steering) car->onMoveToTargetFloor(number);
    });
}

// May come in any state: ElevatorInfo acts on it only after a delivery or while idle.
void ElevatorController::onMoveElevatorToHall() {
    if (ElevatorInfo* car = elevator()) car->onElevatorMoveToHall();
}

void ElevatorController::onResidentInFloor() {
    BuildingInfo* building = TowerModel::building;
    ElevatorInfo* car = elevator();
    // A delivery happens once: finishing the task drops the passenger.
    if (!building || !car || car->getTaskState() != ElevatorInfo::State_AtFloor || !car->getPassenger()) return;
    // Floor numbers start at 1. A visitor's target was drawn by createTaskFloor, a VIP guest's was
    // set by onMoveToTargetFloor.
    const int target = car->getTargetFloor();
    if (target < 1 || target > building->getFloorCount()) throw std::out_of_range(kCfgKeyNotFound);
    FloorInfoBase* floor = building->getFloor(target);
    const ElevatorTaskType kind = car->getTaskType();
    // VIP kinds act on the floor, the others pay the stored reward. A VIP guest on a floor of the
    // wrong type or in the wrong state has no effect, yet the task is still finished and the guest
    // used up.
    switch (kind) {
    // This may complete the decoration, and its post destroys the floor: neither decorating nor
    // floor may be used after the call.
    case ElevatorTaskType_VIPDecorating:
        if (auto* decorating = dynamic_cast<DecoratingFloorInfo*>(floor))
            decorating->updateWithLeftTime(static_cast<long>(Configures::system->VIP1DecreaseFloorDecorateSeconds));
        break;
    case ElevatorTaskType_VIPFastSell:
        if (auto* shop = dynamic_cast<ShopInfo*>(floor); shop && shop->getState() == ShopState::Selling)
            shop->fastSell();
        break;
    case ElevatorTaskType_VIPStartSell:
        if (auto* shop = dynamic_cast<ShopInfo*>(floor); shop && shop->getState() == ShopState::Ready)
            shop->startSell();
        break;
    default: {
        showElevatorAds(floor);
        // The reward has to be read and paid before finishTask, which sets the count back to 0.
        const int id = car->getRewardId();
        const long count = car->getRewardCount();
        towerctl::pay([] {}, {{id, count}}, 1);
        break;
    }
    }
    // The state stays State_AtFloor after this; the car turns idle only when onMoveElevatorToHall
    // reports it back.
    car->finishTask();
    TowerEventsPort::get().finishElevatorTask(kind);
    addEvent("10004", 0, 0, 0, 0);
    TowerEventsPort::get().countElevatorDelivery();
}

// Offers one ad at most: the floor's effect if the task was aimed at such a floor and it still
// qualifies, otherwise diamonds.
void ElevatorController::showElevatorAds(FloorInfoBase* floor) {
    ElevatorInfo* car = elevator();
    if (car && car->getIsAdsTarget() && startAdsEffect(floor)) return;
    if (!adsEnabled(kAdsDiamonds)) return;
    addEvent("10007", 0, 0, 0, 0);
    towerctl::confirm(kTextDiamondAd, [this] {
        addEvent("10009", 0, 0, 0, 0);
        showAds(kAdsDiamonds, [this] {
            addEvent("10008", 0, 0, 0, 0);
            const long diamonds = cfgAt(Configures::adsPoint, kAdsDiamonds)->arg;
            towerctl::pay([] {}, {{ResourceId_Diamond, diamonds}}, 1);
            const std::string& name = cfgAt(Configures::stuffs, ResourceId_Diamond)->name;
            if (Controllers::box)
                Controllers::box->showNoticeView(formatText(towerctl::text(kTextDiamondsGranted), {diamonds, name}),
                                                 nullptr);
        });
    });
}

// True means that the floor had an effect to offer, not that a box was shown. The caller then
// leaves out the diamonds offer.
bool ElevatorController::startAdsEffect(FloorInfoBase* floor) {
    ElevatorInfo* car = elevator();
    if (!car || !floor) return false;
    // The floor is judged afresh, since a sale or decoration may have moved on since it was chosen
    // as the target.
    const ElevatorTaskAdsEffectType effect = car->checkFloorAdsEffect(floor);
    if (effect == ElevatorTaskAdsEffectType_None) return false;
    const ElevatorAdsEffectCfg& cfg = *cfgAt(Configures::elevatorAdsEffect, effect);
    std::string text;
    switch (effect) {
    case ElevatorTaskAdsEffectType_FillWarehouse:
        text = formatText(towerctl::text(kTextEffectWarehouse),
                          {static_cast<long long>(warehouseEffectGoods(dynamic_cast<WarehouseInfo*>(floor), cfg))});
        break;
    case ElevatorTaskAdsEffectType_StartSell: text = towerctl::text(kTextEffectReady); break;
    case ElevatorTaskAdsEffectType_FinishSell: text = towerctl::text(kTextEffectSelling); break;
    case ElevatorTaskAdsEffectType_ShortenDecoration:
        // The effect is held in seconds and shown in hours: 7200 reads as 2.
        text = formatText(towerctl::text(kTextEffectDecorating), {cfg.effect / 3600});
        break;
    default: break;
    }
    const int point = cfg.adsID;
    // Still true with the ad disabled or, below, without a box: the diamonds offer does not step
    // in for a missing effect offer.
    if (!adsEnabled(point)) return true;
    addEvent("10005", 0, 0, 0, 0);
    BoxViewBase* box = getGameView()->createBoxView(GameView::BOX_CONFIRM_ELEVATOR_EFFECT, GameView::BOX_ZORDER_NORMAL);
    if (!box) return true;
    // The number is kept instead of the floor, because the floor object may be replaced while the
    // box or ad is up. handleAdsEffect looks it up again.
    const int number = floor->getNumber();
    const int boxId = box->getBoxId();
    // The effect belongs to this tower: an ad that ends while another one is loaded (a visit)
    // gives nothing to that one.
    const int tower = towerctl::towerUid();
    auto ok = [this, boxId, point, number, effect, tower] {
        addEvent("10006", 0, 0, 0, 0);
        showAds(point, [this, number, effect, tower] {
            addEvent("10010", 0, 0, 0, 0);
            if (towerctl::towerUid() == tower) handleAdsEffect(number, effect);
        });
        towerctl::closeBox(boxId);
    };
    auto cancel = [boxId] { towerctl::closeBox(boxId); };
    ConfirmElevatorEffectBoxView::showOn(box, floor, effect, text, ok, cancel);
    return true;
}

// Applies the effect only if the floor now under this number has the matching type and state;
// otherwise the ad brings nothing. A number out of range is ignored here, while onResidentInFloor
// throws.
void ElevatorController::handleAdsEffect(int number, ElevatorTaskAdsEffectType effect) {
    BuildingInfo* building = TowerModel::building;
    if (!building || number < 1 || number > building->getFloorCount()) return;
    FloorInfoBase* floor = building->getFloor(number);
    if (!floor) return;
    // The floor is tested again: it may have changed while the ad played.
    if (auto* decorating = dynamic_cast<DecoratingFloorInfo*>(floor)) {
        if (effect == ElevatorTaskAdsEffectType_ShortenDecoration) {
            const auto& cfg = *cfgAt(Configures::elevatorAdsEffect, ElevatorTaskAdsEffectType_ShortenDecoration);
            // As with a delivered VIP guest, this may destroy the floor, so nothing may touch it
            // afterwards.
            decorating->updateWithLeftTime(cfg.effect);
        }
    } else if (auto* shop = dynamic_cast<ShopInfo*>(floor)) {
        if (effect == ElevatorTaskAdsEffectType_FinishSell && shop->getState() == ShopState::Selling) shop->fastSell();
        else if (effect == ElevatorTaskAdsEffectType_StartSell && shop->getState() == ShopState::Ready)
            shop->startSell();
    } else if (auto* warehouse = dynamic_cast<WarehouseInfo*>(floor)) {
        if (effect == ElevatorTaskAdsEffectType_FillWarehouse) {
            const auto& cfg = *cfgAt(Configures::elevatorAdsEffect, ElevatorTaskAdsEffectType_FillWarehouse);
            towerctl::pay([] {}, {{ResourceId_Goods, static_cast<long>(warehouseEffectGoods(warehouse, cfg))}}, 1);
        }
    }
}

void ElevatorController::clickElevatorLevel() {
    if (Controllers::box) Controllers::box->showBox(GameView::BOX_ELEVATOR_UPGRADE);
}

void ElevatorController::clickUpgradeElevator(BoxViewBase* box) {
    ElevatorInfo* car = elevator();
    ElevatorCfg* level = car ? car->getLevel() : nullptr;
    // The top level has nothing to pay for.
    if (!level || !level->next) return;
    // The box id, the tower and the level are noted now, because the payment may be settled after
    // the player has moved on.
    const int boxId = towerctl::boxId(box);
    const int tower = towerctl::towerUid();
    towerctl::payFor(
        [boxId, tower, level] {
        towerctl::closeBox(boxId);
        ElevatorInfo* car = elevator();
        // The level must be the one whose cost was quoted, so the price of one level cannot buy
        // the next. True is returned only once the upgrade is done.
        if (!car || towerctl::towerUid() != tower || car->getLevel() != level) return false;
        car->upgrade();
        if (UserBuildingView* view = FloorViewBase::ownTowerView()) view->floorMoveTodo(1);
        return true;
        },
        {{ResourceId_Diamond, static_cast<long>(level->cost)}});
}
