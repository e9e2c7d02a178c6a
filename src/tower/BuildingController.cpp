/*
 * Turns taps on the tower into changes of the building model, passing taps on finished floors on
 * to the controller for that kind of floor. Buying, moving and fast decoration go through a
 * payment whose call-back makes the change, while turning a floor back asks for a confirmation but
 * takes no payment. Time can pass between a tap and its call-back, so call-backs keep a floor's
 * uid or a box's id instead of a pointer and look it up again. Two uids live on between calls: the
 * floor offered for fast decoration and the floor being moved, with 0 for none.
 */
#include "tower/BuildingController.h"

#include <algorithm>
#include <string>

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "config/GameIds.h"
#include "engine/Log.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/NotificationManager.h"
#include "framework/TextFormat.h"
#include "framework/Tutorial.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/StatsCollector.h"
#include "kit/periphery/LocalNotification.h"
#include "tower/BuildingInfo.h"
#include "tower/ControllerHelpers.h"
#include "tower/DecoratingController.h"
#include "tower/HouseController.h"
#include "tower/NoviceGift.h"
#include "tower/PlayerAccount.h"
#include "tower/ResidentInfo.h"
#include "tower/ShopController.h"
#include "tower/TowerEvents.h"
#include "tower/TowerMainUi.h"
#include "tower/TowerModel.h"
#include "tower/TowerPit.h"
#include "tower/TowerSession.h"
#include "tower/VIPRoomController.h"
#include "tower/WarehouseController.h"
#include "tower/views/BuildingView.h"
#include "tower/views/FloorViewBase.h"

namespace {

constexpr int kTextBuyFloor = 10000;
constexpr int kTextNoMoreFloors = 10001;
constexpr int kTextRedecorate = 10006;
constexpr int kTextMoveFloor = 10055;
constexpr int kTextAllowReminders = 12005;
constexpr int kTextFiveFloors = 12007;

const std::string& text(int id) { return cfgAt(Configures::infos, static_cast<InfoKey>(id)); }

BoxController* boxes() { return Controllers::box; }

// The own tower's view, when the own-tower scene is current and loaded.
UserBuildingView* towerView() { return FloorViewBase::ownTowerView(); }

}  // namespace

// Observers registered under this controller must not outlive it.
BuildingController::~BuildingController() { NotificationManager::getInstance()->removeObserverAll(this); }

// The call-back runs with 0 whether or not a tower exists; without one, just the level report is
// left out.
void BuildingController::init(const std::function<void(int)>& done) {
    if (BuildingInfo* building = TowerModel::building) {
        StatsCollector::getInstance()->setLevel(building->getFloorCount());
    }
    done(0);
}

// The uid is looked up on each call, so a floor that has finished decorating, and so been replaced
// by another object, gives null here.
DecoratingFloorInfo* BuildingController::getFastDecorateFloor() const {
    return towerctl::floorByUid<DecoratingFloorInfo>(_fastDecorateUid);
}

FloorInfoBase* BuildingController::getMovingFloor() const { return towerctl::floorByUid(_movingUid); }

void BuildingController::pay(const Applied& applied, int id, long count) { towerctl::payFor(applied, {{id, count}}); }

void BuildingController::clickRoof() {
    BuildingInfo* building = TowerModel::building;
    if (!building || !boxes()) return;
    // A null price record means that the tower can't grow further, and the player gets a notice in
    // place of the offer.
    BuildNewFloorCfg* price = building->getNextFloorPrice();
    if (!price) {
        boxes()->showNoticeView(text(kTextNoMoreFloors), nullptr);
        return;
    }
    // The price is fixed here, so the amount shown in the question is the amount charged after the
    // answer.
    const long gold = static_cast<long>(price->gold);
    boxes()->showConfirmView(
        formatText(text(kTextBuyFloor), {static_cast<long long>(gold)}),
        [this, gold](void*) {
        pay(
            [this]() {
            onFloorBought();
            return true;
            },
            ResourceId_Gold, gold);
        return true;
        },
        nullptr);
}

void BuildingController::onFloorBought() {
    BuildingInfo* building = TowerModel::building;
    if (!building) return;
    PlayerAccount& account = PlayerAccountPort::get();
    // Read before the new floor exists: the addition is taken away only if the player still had it
    // when buying, and only when the count lands exactly on the configured floor.
    const bool novice = account.hasNoviceAddition();
    RoughInfo* rough = building->createRough();
    const int count = building->getFloorCount();
    if (count == Configures::system->noviceItemExpireFloorCount && novice) account.removeNoviceAddition();
    TowerEventsPort::get().buildFloor(rough);
    if (!NoviceGiftPort::get().purchased()) TowerMainUiPort::get().setGiftButtonVisible(true);
    // The test uses at least, not equal, so a tower that passed the unlock height without a
    // basement gets one with its next floor. The id check keeps the mine from being generated
    // twice.
    if (count >= Configures::system->pitUnlock && building->getBasementId() == 0) {
        TowerPitPort::get().generateMining();
        building->activateBasement();
    }
    TutorialPort::get().checkGuide(nullptr);
    StatsCollector* stats = StatsCollector::getInstance();
    stats->setLevel(count);
    // Reaching a floor count opens the mission of that number and closes the one before: at 7
    // floors, mission 7 begins and mission 6 ends.
    stats->onMissionBegin(std::to_string(count));
    stats->onMissionEnd(std::to_string(count - 1));
    if (count == 6) TowerMainUiPort::get().updateDailyRewardBtn();
}

void BuildingController::clickFloor(FloorInfoBase* floor, void*) {
    if (!floor) return;
    // The first tap on a new floor only activates it and saves the tower; the floor's own action
    // needs another tap.
    if (!floor->getIsActivated()) {
        floor->setActivated();
        showNotificationTips();
        TowerSessionPort::get().uploadSave();
        return;
    }
    switch (floor->getFloorType()) {
    case FloorType_Shop:
        if (Controllers::shop) Controllers::shop->clickShop(static_cast<ShopInfo*>(floor));
        break;
    case FloorType_House:
        if (Controllers::house) Controllers::house->clickHouse(static_cast<HouseInfo*>(floor));
        break;
    case FloorType_Rough:
        if (Controllers::decorating) Controllers::decorating->clickRough(static_cast<RoughInfo*>(floor));
        break;
    case FloorType_Decorating:
        // The uid is remembered for clickFastBuildFloor, which works from it and ignores the floor
        // passed to it.
        _fastDecorateUid = floor->getUid();
        if (UserBuildingView* view = towerView()) view->addFastDecorateBtn(floor);
        break;
    case FloorType_Warehouse:
        if (Controllers::warehouse) Controllers::warehouse->clickWarehouse();
        break;
    case FloorType_VIPRoom:
        if (Controllers::vipRoom) Controllers::vipRoom->clickVIPRoom(static_cast<VIPRoomInfo*>(floor));
        break;
    }
}

void BuildingController::clickBasement() { TowerPitPort::get().enterMining(); }

void BuildingController::clickFastBuildFloor(FloorInfoBase*, bool) {
    // The button goes away first, whatever happens next, so a floor that has finished meanwhile
    // leaves no button behind.
    if (UserBuildingView* view = towerView()) view->removeFastDecorateBtn();
    DecoratingFloorInfo* floor = getFastDecorateFloor();
    if (!floor) {
        _fastDecorateUid = 0;
        return;
    }
    const long price = static_cast<long>(floor->getFastDecorateCostDiamondCount());
    // A negative price marks missing price data, so no payment is started.
    if (price < 0) {
        engine::logTag(engine::LogLevel::Error, "building",
                       "no fast-decoration price: the stage's rate is a data error");
        return;
    }
    const int uid = floor->getUid();
    pay(
        [this, uid]() {
        // The floor may have finished while the player was deciding.
        DecoratingFloorInfo* floor = getFastDecorateFloor();
        // Returning false gives the diamonds back. The uid is compared too, because a tap on
        // another decorating floor may have changed the remembered one since this payment began.
        if (!floor || floor->getUid() != uid) return false;
        _fastDecorateUid = 0;
        floor->fastDecorate();
        return true;
        },
        ResourceId_Diamond, price);
}

void BuildingController::clickMoveFloor(BoxViewBase* box, FloorInfoBase* floor) {
    if (!floor || !boxes()) return;
    const long price = static_cast<long>(Configures::system->moveFloorCostDiamondCount);
    const int boxId = towerctl::boxId(box);
    const int uid = floor->getUid();
    boxes()->showConfirmView(
        formatText(text(kTextMoveFloor), {static_cast<long long>(price)}),
        [this, boxId, uid, price](void*) {
        pay(
            [this, boxId, uid]() {
            towerctl::closeBox(boxId);
            // The floor is looked up after the payment; if it is gone, the false result returns
            // the diamonds and no move begins.
            FloorInfoBase* floor = towerctl::floorByUid(uid);
            if (!floor) return false;
            // From here until clickFinishMoveFloor, onMoveFloor acts on this floor; one payment
            // covers any number of steps.
            _movingUid = uid;
            TowerMainUiPort::get().showFloorControl();
            if (UserBuildingView* view = towerView()) {
                view->startMoveBuilding(floor->getNumber());
                view->startSwapFloor(floor);
            }
            return true;
            },
            ResourceId_Diamond, price);
        return true;
        },
        nullptr);
}

void BuildingController::onMoveFloor(bool up) {
    BuildingInfo* building = TowerModel::building;
    FloorInfoBase* floor = getMovingFloor();
    if (!building || !floor) {
        _movingUid = 0;
        return;
    }
    const int source = floor->getNumber();
    const int target = up ? source + 1 : source - 1;
    // The moving floor never takes the place of the warehouse, or of the VIP room in a tower
    // without one.
    int lowest = 0;
    if (WarehouseInfo* warehouse = building->getWarehouse()) lowest = warehouse->getNumber();
    else if (VIPRoomInfo* vip = building->getVIPRoom()) lowest = vip->getNumber();
    // One step swaps two neighbours. With the warehouse on floor 2, a floor at 3 can't go down,
    // since target 2 is not above 2; in a tower of 8, floor 8 can't go up to 9. With neither room,
    // the lowest is 0 and floor 1 can be reached.
    if (target > lowest && target <= building->getFloorCount()) building->moveFloor(source, target);
}

void BuildingController::clickFinishMoveFloor() {
    _movingUid = 0;
    TowerMainUiPort::get().closeFloorControl();
    if (UserBuildingView* view = towerView()) view->swapFloorComplete();
}

void BuildingController::clickRedecorateFloor(BoxViewBase* box, FloorInfoBase* floor) {
    if (!floor || !boxes()) return;
    const int boxId = towerctl::boxId(box);
    const int uid = floor->getUid();
    boxes()->showConfirmView(
        text(kTextRedecorate),
        [this, boxId, uid](void*) {
        GameView* view = getGameView();
        // The boxes are closed before the floor changes, as they may be showing the shop that is
        // about to be destroyed.
        if (BoxViewBase* shopBox = view->getBoxByType(GameView::BOX_SHOP)) view->removeBox(shopBox);
        towerctl::closeBox(boxId);
        BuildingInfo* building = TowerModel::building;
        FloorInfoBase* floor = towerctl::floorByUid(uid);
        if (!building || !floor) return true;
        if (auto* shop = dynamic_cast<ShopInfo*>(floor)) {
            std::vector<ResidentInfo*> workers;
            for (ShopWorkerPostion post : {ShopWorkerPostion_Buyer, ShopWorkerPostion_Seller}) {
                if (ResidentInfo* r = shop->getWorker(post)) workers.push_back(r);
            }
            if (!workers.empty()) TowerEventsPort::get().fireResidents(workers);
            ElevatorInfo* elevator = building->getElevator();
            // An elevator on its way to this shop loses its task while the shop and its number are
            // still there to compare.
            if (elevator && elevator->getTargetFloor() == shop->getNumber()) elevator->cancelTask();
        }
        // A move in progress ends with the floor, because its replacement is a different object.
        if (_movingUid == uid) _movingUid = 0;
        // The returned owner is dropped at once, so the old floor is destroyed in this statement;
        // neither floor nor shop may be used after it.
        building->redecorateFloor(floor, nullptr);
        TutorialPort::get().checkGuide(nullptr);
        return true;
        },
        nullptr);
}

void BuildingController::clickTodo() {
    BuildingInfo* building = TowerModel::building;
    if (!building) return;
    FloorInfoBase* floor = building->getTodoFloor();
    if (!floor) return;
    // Without the own-tower scene on screen there is nothing to scroll, and the tap has no effect.
    if (UserBuildingView* view = towerView()) view->floorMoveTodo(floor->getNumber());
}

void BuildingController::showNotificationTips() {
    BuildingInfo* building = TowerModel::building;
    if (!building || !boxes()) return;
    const int count = building->getFloorCount();
    // The counts are matched exactly, and the check runs when a floor is activated: a tower that
    // already has 7 floors by then sees neither tip.
    if (count == 5) {
        boxes()->showNoticeView(text(kTextFiveFloors), [](void*) {
            if (Controllers::box) Controllers::box->showBox(GameView::BOX_CHANGE_AVATAR);
            return true;
        });
    } else if (count == 6 && QD::MarketChannelConfMgr::getInstance()->getMarketChannelName() == "ios") {
        boxes()->showConfirmView(
            text(kTextAllowReminders),
            [](void*) {
            if (LocalNotification* n = LocalNotification::getInstance()) n->registerNotification();
            return true;
            },
            nullptr);
    }
}
