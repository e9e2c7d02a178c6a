#include "tower/ShopController.h"

#include "engine/Log.h"
#include "framework/NotificationManager.h"
#include "framework/TextFormat.h"
#include "framework/TimerManager.h"
#include "framework/ViewLinks.h"
#include "residents/ResidentInfo.h"
#include "tower/ControllerHelpers.h"
#include "tower/ControllerLinks.h"
#include "tower/WarehouseController.h"

namespace {

constexpr int kTextMoveSelling = 10004;
constexpr int kTextRedecorateSelling = 10005;
constexpr int kTextPostOfSellingShop = 10026;
constexpr int kTextNoWorkers = 10028;
constexpr int kTextHireHint = 10050;
constexpr int kTextConfirmUpgrade = 10057;
constexpr int kTextExhibitionTop = 10058;
constexpr int kTextNeedFloors = 21206;
constexpr int kExhibitionTopLevel = 3;

constexpr int kStateSelling = 0;
constexpr int kStateWaitingForOrder = 2;
constexpr int kStateFinished = 3;

ShopInfo* liveShop(ShopInfo* shop) { return towerctl::inTower(shop) ? shop : nullptr; }

// Notice 21206 with the floor count the action needs.
bool refusedBelow(int floors) {
    if (towerctl::floorCount() >= floors) return false;
    if (Controllers::box) {
        Controllers::box->showNoticeView(formatText(towerctl::text(kTextNeedFloors), {static_cast<long long>(floors)}),
                                         nullptr);
    }
    return true;
}

}  // namespace

ShopController::~ShopController() {
    NotificationManager::getInstance()->removeObserverAll(this);
    BuildingController::links().clickShop = nullptr;
}

void ShopController::init(const std::function<void(int)>& done) {
    BuildingController::links().clickShop = [this](ShopInfo* shop) { clickShop(shop); };
    watchRemovals();
    done(0);
}

void ShopController::watchRemovals() {
    auto* impl = NotificationManager::getInstance()->getImpl(BuildingStatus_DecorateStarted);
    impl->removeObserver(this);
    impl->addObserver(
        BuildingStatus_Redecorated,
        [this](const BuildingStatus&, void*, void* data) {
            auto* pair = static_cast<FloorPair*>(data);
            if (pair && pair->first == _shop) _shop = nullptr;
        },
        this, nullptr, PRIORITY_NORMAL);
}

ShopInfo* ShopController::getPostShop() const { return _tower == TowerLinks::building ? liveShop(_shop) : nullptr; }

void ShopController::clickShop(ShopInfo* shop) {
    if (!liveShop(shop)) return;
    if (shop->getState() == kStateFinished) {
        clickReceiveGolds(nullptr, shop);
        return;
    }
    if (Controllers::box) Controllers::box->showBox(GameView::BOX_SHOP, shop);
}

void ShopController::clickStartSell(BoxViewBase* box, ShopInfo* shop) {
    if (!liveShop(shop) || shop->getState() != kStateWaitingForOrder) {
        if (liveShop(shop) && shop->getWorkerCount() == 0) towerctl::notice(kTextNoWorkers);
        return;
    }
    const long goods = static_cast<long>(shop->getSellCostGoodsCount());
    towerctl::payFor(
        [box, shop] {
            // The shop may have changed while a shortfall was offered.
            if (!liveShop(shop) || shop->getState() != kStateWaitingForOrder) return false;
            towerctl::closeBox(box);
            OrderInfo* order = shop->startSell();
            if (auto& report = ControllerLinks::get().startSell) report(order);
            TimerManager::getInstance()->alloc([](void*) { ViewLinks::runCheckGuide(nullptr); }, 0,
                                               static_cast<float>(order ? order->totalTime : 0), 1);
            return true;
        },
        {{4001, goods}});
}

void ShopController::clickFastSell(BoxViewBase*, ShopInfo* shop) {
    if (!liveShop(shop) || shop->getState() != kStateSelling || !shop->getOrder()) return;
    OrderInfo* order = shop->getOrder();
    const long price = static_cast<long>(order->getFastSellCostDiamondCount());
    if (price < 0) {
        engine::logTag(engine::LogLevel::Error, "shop", "no fast-sale price: the stage's rate is a data error");
        return;
    }
    towerctl::payFor(
        [shop, order] {
            if (!liveShop(shop) || shop->getOrder() != order || shop->getState() != kStateSelling) return false;
            shop->fastSell();
            return true;
        },
        {{3001, price}});
}

void ShopController::clickReceiveGolds(BoxViewBase*, ShopInfo* shop) {
    if (!liveShop(shop) || shop->getState() != kStateFinished || !shop->getOrder()) return;
    const long gold = static_cast<long>(shop->getOrder()->receiveGoldCount);
    towerctl::pay(nullptr, {{2001, gold}}, 1);
    // The grant above runs at once; the order must still be the finished one it paid for.
    if (!liveShop(shop) || shop->getState() != kStateFinished) return;
    delete shop->receiveGold();
}

void ShopController::clickReceiveStuff(FloorInfoBase* floor, int materialId) {
    // A dropped material is the player's once it waits to be picked up: from a shop still there
    // the shop's pending one, and the drop's own when the shop became another floor meanwhile.
    ShopInfo* shop = towerctl::inTower(floor) ? dynamic_cast<ShopInfo*>(floor) : nullptr;
    const int id = shop ? shop->receiveStuff() : materialId;
    if (id == 0) return;
    towerctl::pay(nullptr, {{id, 1}}, 1);
    if (Controllers::warehouse) Controllers::warehouse->onReceiveStuff(id);
    ViewLinks::runCheckGuide(nullptr);
}

void ShopController::clickResident(BoxViewBase*, ShopInfo* shop, ShopWorkerPostion post) {
    if (!liveShop(shop) || !Controllers::box) return;
    if (ResidentInfo* worker = shop->getWorker(post)) {
        int id = worker->getCfgId();
        Controllers::box->showBox(GameView::BOX_RESIDENT_INFO, &id);
        return;
    }
    _shop = shop;
    _tower = TowerLinks::building;
    _post = post;
    int postValue = post;
    Controllers::box->showBox(GameView::BOX_SHOP_EMPLOY, shop, &postValue);
    auto& links = ControllerLinks::get();
    const bool idle = links.hasIdleResident && links.hasIdleResident();
    if (idle || towerctl::floorCount() > Configures::system->showEmployTipMaxFloorCount) return;
    towerctl::confirm(kTextHireHint, [] {
        GameView* view = GameView::getInstance();
        if (BoxViewBase* postBox = view->getBoxByType(GameView::BOX_SHOP_EMPLOY)) towerctl::closeBox(postBox);
        auto& links = ControllerLinks::get();
        const bool pending = links.hasPendingCandidates && links.hasPendingCandidates();
        if (Controllers::box) {
            Controllers::box->showBox(pending ? GameView::BOX_EMPLOY_RESULT : GameView::BOX_EMPLOY_TYPE);
        }
    });
}

void ShopController::clickSelectResidentToPostion(BoxViewBase* box, ResidentInfo* resident) {
    ShopInfo* shop = getPostShop();
    if (!shop) {
        _shop = nullptr;
        return;
    }
    if (resident) {
        if (auto& place = ControllerLinks::get().setResidentWork) place(box, resident, shop, _post);
        return;
    }
    if (shop->getOrder()) {
        towerctl::notice(kTextPostOfSellingShop);
        return;
    }
    if (shop->getWorker(_post)) shop->fireWorker(_post);
    // One tick later, once the model's posts have reached the open boxes.
    TimerManager::getInstance()->performAtMainThread([box] {
        towerctl::closeBox(box);
        ViewLinks::runCheckGuide(nullptr);
    });
}

void ShopController::clickShopManage(ShopInfo* shop) {
    if (!liveShop(shop) || refusedBelow(Configures::system->unlockUpgrade)) return;
    if (Controllers::box) Controllers::box->showBox(GameView::BOX_SHOP_UPGRADE, shop);
}

void ShopController::clickShopUpgrade(ShopInfo* shop) {
    if (!liveShop(shop) || shop->getIsMaxLevel()) return;
    towerctl::confirm(kTextConfirmUpgrade, [shop] {
        if (!liveShop(shop) || shop->getIsMaxLevel()) return;
        const int level = shop->getShopLevel();
        towerctl::payFor(
            [shop, level] {
                // Paid for this level only.
                if (!liveShop(shop) || shop->getIsMaxLevel() || shop->getShopLevel() != level) return false;
                shop->upgradeLevel();
                return true;
            },
            {{3001, static_cast<long>(shop->getUpgradeCostDiamondCount())}});
    });
}

void ShopController::clickExhibitionUpgrade(ShopInfo* shop, int slot) {
    if (!liveShop(shop)) return;
    const int level = shop->getExhibitionLevel(slot);
    if (level >= kExhibitionTopLevel) {
        towerctl::notice(kTextExhibitionTop);
        return;
    }
    const int prop = shop->getFloorCfg()->exhibition.at(static_cast<std::size_t>(slot));
    long count = 1;
    if (level > 0) count = cfgAt(Configures::prop, prop)->upgarde.at(static_cast<std::size_t>(level - 1));
    towerctl::payFor(
        [shop, slot, level] {
            if (!liveShop(shop) || shop->getExhibitionLevel(slot) != level) return false;
            shop->exhibitionUpgrade(slot);
            return true;
        },
        {{prop, count}});
}

void ShopController::clickCooperateShop(BoxViewBase*, ShopInfo* shop) {
    if (!liveShop(shop) || !Controllers::box) return;
    Controllers::box->showBox(GameView::BOX_COOPERATE_SHOP, shop);
}

void ShopController::clickMoveFloor(BoxViewBase* box, ShopInfo* shop) {
    if (!liveShop(shop) || refusedBelow(Configures::system->unlockMove)) return;
    if (shop->getOrder()) {
        towerctl::notice(kTextMoveSelling);
        return;
    }
    if (Controllers::building) Controllers::building->clickMoveFloor(box, shop);
}

void ShopController::clickRedecorate(BoxViewBase* box, ShopInfo* shop) {
    if (!liveShop(shop)) return;
    if (shop->getOrder()) {
        towerctl::notice(kTextRedecorateSelling);
        return;
    }
    if (Controllers::building) Controllers::building->clickRedecorateFloor(box, shop);
}
