/*
 * Turns the player's taps on a shop floor into checks, payments, boxes and calls on ShopInfo. A
 * paid action reads the price first, then hands payFor a callback that finds the shop again by
 * uid, repeats the checks and returns false if the action no longer applies. Uids are captured
 * instead of pointers because the floor may be gone or changed by the time the callback runs.
 * Staffing takes two steps: clickResident remembers shop and post, and
 * clickSelectResidentToPostion uses them.
 */
#include "tower/ShopController.h"

#include "config/GameIds.h"
#include "engine/Log.h"
#include "framework/NotificationManager.h"
#include "framework/TextFormat.h"
#include "framework/TimerManager.h"
#include "framework/Tutorial.h"
#include "tower/ControllerHelpers.h"
#include "tower/ResidentInfo.h"
#include "tower/ResidentRegister.h"
#include "tower/ResidentStaffing.h"
#include "tower/TowerEvents.h"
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
// Must agree with ShopInfo::kMaxExhibitionLevel: with a higher value here the player could be
// charged for a step that exhibitionUpgrade ignores.
constexpr int kExhibitionTopLevel = 3;

ShopInfo* shopByUid(int uid) { return towerctl::floorByUid<ShopInfo>(uid); }

// Notice 21206 with the floor count the action needs.
bool refusedBelow(int floors) {
    // The required count itself is enough: with 5 needed, 4 floors are refused and 5 pass. True
    // means refused, so callers return on it.
    if (towerctl::floorCount() >= floors) return false;
    if (Controllers::box) {
        Controllers::box->showNoticeView(formatText(towerctl::text(kTextNeedFloors), {static_cast<long long>(floors)}),
                                         nullptr);
    }
    return true;
}

}  // namespace

ShopInfo* ShopController::getPostShop() const { return shopByUid(_shopUid); }

void ShopController::clickShop(ShopInfo* shop) {
    if (!shop) return;
    // A finished sale is collected straight from the floor; the shop box opens in the other
    // states.
    if (shop->getState() == ShopState::Finished) {
        clickReceiveGolds(nullptr, shop);
        return;
    }
    int uid = shop->getUid();
    if (Controllers::box) Controllers::box->showBox(GameView::BOX_SHOP, &uid);
}

void ShopController::clickStartSell(BoxViewBase* box, ShopInfo* shop) {
    if (!shop || shop->getState() != ShopState::Ready) {
        // Only a missing worker is explained to the player; a sale under way or waiting for
        // collection ends the click silently.
        if (shop && shop->getWorkerCount() == 0) towerctl::notice(kTextNoWorkers);
        return;
    }
    const long goods = static_cast<long>(shop->getSellCostGoodsCount());
    const int boxId = towerctl::boxId(box);
    const int uid = shop->getUid();
    towerctl::payFor(
        [boxId, uid] {
        // The shop may have changed while a shortfall was offered.
        ShopInfo* shop = shopByUid(uid);
        if (!shop || shop->getState() != ShopState::Ready) return false;
        // The box is closed by id, since the box itself may be gone when the payment goes through.
        towerctl::closeBox(boxId);
        OrderInfo* order = shop->startSell();
        TowerEventsPort::get().startSell(order);
        // Checks the tutorial once after the sale's full length as fixed at the start. The timer's
        // id is not kept, so a fast sale does not bring this check forward.
        TimerManager::getInstance()->alloc([](void*) { TutorialPort::get().checkGuide(nullptr); }, 0,
                                           static_cast<float>(order ? order->totalTime : 0), 1);
        return true;
        },
        {{ResourceId_Goods, goods}});
}

void ShopController::clickFastSell(BoxViewBase*, ShopInfo* shop) {
    if (!shop || shop->getState() != ShopState::Selling || !shop->getOrder()) return;
    OrderInfo* order = shop->getOrder();
    const long price = static_cast<long>(order->getFastSellCostDiamondCount());
    // A negative price stands for a missing rate and must not reach payFor as a cost.
    if (price < 0) {
        engine::logTag(engine::LogLevel::Error, "shop", "no fast-sale price: the stage's rate is a data error");
        return;
    }
    const int uid = shop->getUid();
    const int orderId = order->getUid();
    towerctl::payFor(
        [uid, orderId] {
        ShopInfo* shop = shopByUid(uid);
        // The order uid ties the diamonds to the sale that was priced: that sale may have ended,
        // or another may have begun, before the payment completes.
        if (!shop || !shop->getOrder() || shop->getOrder()->getUid() != orderId ||
            shop->getState() != ShopState::Selling)
            return false;
        shop->fastSell();
        return true;
        },
        {{ResourceId_Diamond, price}});
}

void ShopController::clickReceiveGolds(BoxViewBase*, ShopInfo* shop) {
    if (!shop || shop->getState() != ShopState::Finished || !shop->getOrder()) return;
    // Amount and uid are copied before paying, because the shop is looked up afresh afterwards and
    // the old pointer is not used again.
    const long gold = static_cast<long>(shop->getOrder()->receiveGoldCount);
    const int uid = shop->getUid();
    towerctl::pay(nullptr, {{ResourceId_Gold, gold}}, 1);
    // The grant above runs at once; the order must still be the finished one it paid for.
    shop = shopByUid(uid);
    if (!shop || shop->getState() != ShopState::Finished) return;
    shop->receiveGold();
}

void ShopController::clickReceiveStuff(int shopUid) {
    // A dropped material is the player's once it waits to be picked up: from a shop still there
    // the shop's pending one, and the one it left when it became another floor meanwhile. Each
    // is paid once however many drops stood for it.
    ShopInfo* shop = shopByUid(shopUid);
    BuildingInfo* building = TowerModel::building;
    // An id of 0 means nothing is waiting, which is also the answer to a second pick-up of the
    // same drop.
    const int id = shop ? shop->receiveStuff() : building ? building->takeTurnedBackStuff(shopUid) : 0;
    if (id == 0) return;
    towerctl::pay(nullptr, {{id, 1}}, 1);
    if (Controllers::warehouse) Controllers::warehouse->onReceiveStuff(id);
    TutorialPort::get().checkGuide(nullptr);
}

void ShopController::clickResident(BoxViewBase*, ShopInfo* shop, ShopWorkerPostion post) {
    if (!shop || !Controllers::box) return;
    // A filled post shows its worker; only an empty one goes on to the choice of a resident.
    if (ResidentInfo* worker = shop->getWorker(post)) {
        int id = worker->getCfgId();
        Controllers::box->showBox(GameView::BOX_RESIDENT_INFO, &id);
        return;
    }
    // Remembered for clickSelectResidentToPostion, which is given only a box and a resident.
    _shopUid = shop->getUid();
    _post = post;
    int uid = shop->getUid();
    int postValue = post;
    Controllers::box->showBox(GameView::BOX_SHOP_EMPLOY, &uid, &postValue);
    const bool idle = ResidentRegisterPort::get().hasIdleResident();
    // The hiring hint is for small towers without an idle resident: one floor above
    // showEmployTipMaxFloorCount, or one resident without a post, is enough to leave it out.
    if (idle || towerctl::floorCount() > Configures::system->showEmployTipMaxFloorCount) return;
    towerctl::confirm(kTextHireHint, [] {
        GameView* view = GameView::getInstance();
        if (BoxViewBase* postBox = view->getBoxByType(GameView::BOX_SHOP_EMPLOY))
            towerctl::closeBox(postBox->getBoxId());
        // Read when the player confirms, not when the hint opens. Candidates already recruited are
        // shown first, before another recruitment is offered.
        const bool pending = ResidentRegisterPort::get().hasPendingCandidates();
        if (Controllers::box) {
            Controllers::box->showBox(pending ? GameView::BOX_EMPLOY_RESULT : GameView::BOX_EMPLOY_TYPE);
        }
    });
}

void ShopController::clickSelectResidentToPostion(BoxViewBase* box, ResidentInfo* resident) {
    ShopInfo* shop = getPostShop();
    if (!shop) {
        // Forgets a shop that can no longer be found, so later calls do not look for it again.
        _shopUid = 0;
        return;
    }
    // A null resident is the request to empty the post; it is handled here, while placing somebody
    // goes through the staffing port.
    if (resident) {
        ResidentStaffingPort::get().setResidentWork(box, resident, shop, _post);
        return;
    }
    // A worker cannot be taken off while an order exists, which includes a finished sale whose
    // gold has not been collected.
    if (shop->getOrder()) {
        towerctl::notice(kTextPostOfSellingShop);
        return;
    }
    if (shop->getWorker(_post)) shop->fireWorker(_post);
    // One tick later, once the model's posts have reached the open boxes.
    TimerManager::getInstance()->performAtMainThread([boxId = towerctl::boxId(box)] {
        towerctl::closeBox(boxId);
        TutorialPort::get().checkGuide(nullptr);
    });
}

void ShopController::clickShopManage(ShopInfo* shop) {
    if (!shop || refusedBelow(Configures::system->unlockUpgrade)) return;
    int uid = shop->getUid();
    if (Controllers::box) Controllers::box->showBox(GameView::BOX_SHOP_UPGRADE, &uid);
}

void ShopController::clickShopUpgrade(ShopInfo* shop) {
    if (!shop || shop->getIsMaxLevel()) return;
    const int uid = shop->getUid();
    towerctl::confirm(kTextConfirmUpgrade, [uid] {
        ShopInfo* shop = shopByUid(uid);
        if (!shop || shop->getIsMaxLevel()) return;
        // The price below is read for this level, so the callback compares the level again. Two
        // confirmed upgrades priced at level 2 thus cannot both be applied.
        const int level = shop->getShopLevel();
        towerctl::payFor(
            [uid, level] {
            // Paid for this level only.
            ShopInfo* shop = shopByUid(uid);
            if (!shop || shop->getIsMaxLevel() || shop->getShopLevel() != level) return false;
            shop->upgradeLevel();
            return true;
            },
            {{ResourceId_Diamond, static_cast<long>(shop->getUpgradeCostDiamondCount())}});
    });
}

void ShopController::clickExhibitionUpgrade(ShopInfo* shop, int slot) {
    if (!shop) return;
    // Throws out_of_range for a slot outside 0 to 3.
    const int level = shop->getExhibitionLevel(slot);
    if (level >= kExhibitionTopLevel) {
        towerctl::notice(kTextExhibitionTop);
        return;
    }
    const int prop = shop->getFloorCfg()->exhibition.at(static_cast<std::size_t>(slot));
    // The first level costs one piece of the exhibit. After that the list is read one position
    // back: level 1 pays entry 0 and level 2 pays entry 1.
    long count = 1;
    if (level > 0) count = cfgAt(Configures::prop, prop)->upgarde.at(static_cast<std::size_t>(level - 1));
    const int uid = shop->getUid();
    towerctl::payFor(
        [uid, slot, level] {
        ShopInfo* shop = shopByUid(uid);
        // The level must still be the one the price was taken from.
        if (!shop || shop->getExhibitionLevel(slot) != level) return false;
        shop->exhibitionUpgrade(slot);
        return true;
        },
        {{prop, count}});
}

void ShopController::clickCooperateShop(BoxViewBase*, ShopInfo* shop) {
    if (!shop || !Controllers::box) return;
    int uid = shop->getUid();
    Controllers::box->showBox(GameView::BOX_COOPERATE_SHOP, &uid);
}

void ShopController::clickMoveFloor(BoxViewBase* box, ShopInfo* shop) {
    if (!shop || refusedBelow(Configures::system->unlockMove)) return;
    // Any order blocks the move, collected gold being the end of it; the building controller is
    // reached only after this check.
    if (shop->getOrder()) {
        towerctl::notice(kTextMoveSelling);
        return;
    }
    if (Controllers::building) Controllers::building->clickMoveFloor(box, shop);
}

void ShopController::clickRedecorate(BoxViewBase* box, ShopInfo* shop) {
    if (!shop) return;
    // Redecorating has the same rule about orders as moving, but no minimum floor count is asked
    // for here.
    if (shop->getOrder()) {
        towerctl::notice(kTextRedecorateSelling);
        return;
    }
    if (Controllers::building) Controllers::building->clickRedecorateFloor(box, shop);
}
