/*
 * Shows the sale cycle of one shop floor on top of the common floor view. init() subscribes to the
 * shop's events, and the sale and staff handlers refresh the signs through
 * updateShopStateVisible(), which reads the shop's present state. Signs are borrowed from
 * BuildingViewPool and handed back, while the progress widgets and the drops are retained here
 * until releaseAll() or until they pass to the main UI. No sign appears before
 * setFloorEnable(true) has run on an activated floor.
 */
#include "tower/views/FloorShopView.h"

#include <algorithm>

#include "config/GameIds.h"
#include "framework/GameMusic.h"
#include "framework/LightEffectView.h"
#include "framework/NotificationManager.h"
#include "framework/TimerManager.h"
#include "tower/OrderInfo.h"
#include "tower/ResidentInfo.h"
#include "tower/ShopInfo.h"
#include "tower/views/BatchFloorWidgets.h"
#include "tower/views/BuildingView.h"
#include "tower/views/BuildingViewPool.h"
#include "tower/views/MainUiDrops.h"

namespace {

void sound(const char* name) { GameMusic::getInstance()->playSoundEffect(name, false, 1.0F); }

constexpr int kMarkerZ = 2147483647;

}  // namespace

// After removeFloor() this finds nothing left to give back, because releaseAll() nulls its
// pointers and empties its lists.
FloorShopView::~FloorShopView() { releaseAll(); }

// In tower coordinates, as the signs and the gold are not children of this node. With a floor
// height of 200, floor 3 has its sign at y = 400 + 110 = 510.
engine::Vec2 FloorShopView::signPlace() const {
    return {_viewSize.width * 0.86F, getBaseY() + _floorSize.height * 0.55F};
}

engine::Vec2 FloorShopView::materialPlace() const {
    return {_floorSize.width + _roomsSize.width * 0.6F, getBaseY() + _roomsSize.height * 0.17F};
}

bool FloorShopView::init() {
    if (!FloorDynamicBgView::init()) return false;
    // The observers capture this and are registered under it as owner;
    // FloorViewBase::removeFloor() drops them by that owner.
    auto* impl = NotificationManager::getInstance()->getImpl(ShopStatus_StartSell);
    impl->addObserver(
        ShopStatus_StartSell, [this](const ShopStatus&, FloorInfoBase*, const ShopEvent&) { onStartSell(); }, this,
        _floor, PRIORITY_NORMAL);
    impl->addObserver(
        ShopStatus_SellFinished, [this](const ShopStatus&, FloorInfoBase*, const ShopEvent&) { onFinishSell(); }, this,
        _floor, PRIORITY_NORMAL);
    impl->addObserver(
        ShopStatus_FireWorker,
        [this](const ShopStatus&, FloorInfoBase*, const ShopEvent& event) { onFireResident(event.resident); }, this,
        _floor, PRIORITY_NORMAL);
    impl->addObserver(
        ShopStatus_HireWorker,
        [this](const ShopStatus&, FloorInfoBase*, const ShopEvent& event) { onHireReisent(event.resident); }, this,
        _floor, PRIORITY_NORMAL);
    impl->addObserver(
        ShopStatus_ReceiveGold,
        [this](const ShopStatus&, FloorInfoBase*, const ShopEvent& event) { onReceiveGold(event.order); }, this, _floor,
        PRIORITY_NORMAL);
    impl->addObserver(
        ShopStatus_StuffDropped,
        [this](const ShopStatus&, FloorInfoBase*, const ShopEvent& event) { onDropStuff(event.stuff); }, this, _floor,
        PRIORITY_NORMAL);
    engine::Node* marker = engine::Node::create();
    marker->setName("ShopIcon");
    marker->setContentSize(160, 160);
    marker->setAnchor({0.5F, 0.5F});
    // No getBaseY() here, unlike signPlace(): the marker is a child of this node, which already
    // stands at the floor's base.
    marker->setPosition(_viewSize.width * 0.86F, _floorSize.height * 0.55F);
    addChild(marker, kMarkerZ, kMarkerZ);
    initResidentView();
    return true;
}

// Covers workers who already hold a post when the view is built; later ones arrive through
// onHireReisent(). Their figures are switched on by setFloorEnable(true).
void FloorShopView::initResidentView() {
    auto* shop = dynamic_cast<ShopInfo*>(_floor);
    if (!shop) return;
    for (ShopWorkerPostion post : {ShopWorkerPostion_Buyer, ShopWorkerPostion_Seller})
        if (ResidentInfo* worker = shop->getWorker(post)) addResident(worker, false);
}

// Every sign is either added or removed on each call, so a shop going from Selling to Finished
// loses its progress bar and gains the finish icon together. A state outside these four leaves no
// sign. The call can be repeated, since the add and remove methods check what is already there.
void FloorShopView::updateShopStateVisible() {
    auto* shop = dynamic_cast<ShopInfo*>(_floor);
    if (!shop || !_floor->getIsActivated() || !_enabled) {
        removeCloseView();
        removeIdelView();
        removeSellProgress();
        removeSellFinishView();
        return;
    }
    const ShopState state = shop->getState();
    if (state == ShopState::NoWorkers) addCloseView();
    else removeCloseView();
    if (state == ShopState::Ready) addIdelView();
    else removeIdelView();
    if (state == ShopState::Selling) addSellProgress();
    else removeSellProgress();
    if (state == ShopState::Finished) addSellFinishView();
    else removeSellFinishView();
}

void FloorShopView::addSellProgress() {
    if (_progress) _progress->setEnable(true);
    if (_countdown) _countdown->setEnable(true);
    // Zero means no timer, so a refresh during a sale keeps the running timer instead of starting
    // a second one.
    if (_sellTimer == 0)
        _sellTimer = TimerManager::getInstance()->alloc([this](void* p) { onStep(p); }, 1.0F, 0.0F,
                                                        TimerManager::REPEAT_FOREVER);
    // Fills in the values at once rather than leaving old ones until the first timer call.
    onStep(nullptr);
}

void FloorShopView::removeSellProgress() {
    if (_progress) _progress->setEnable(false);
    if (_countdown) _countdown->setEnable(false);
    TimerManager::getInstance()->stop(_sellTimer);
    // Without this reset the next addSellProgress() would take the stopped timer for a running
    // one, and the bar would stand still.
    _sellTimer = 0;
}

// The order is fetched afresh on each call and not kept, so when there is none the last values
// simply stay.
void FloorShopView::onStep(void*) {
    if (!_enabled) return;
    auto* shop = dynamic_cast<ShopInfo*>(_floor);
    OrderInfo* order = shop ? shop->getOrder() : nullptr;
    if (!order) return;
    if (_progress) _progress->setPercent(order->getSellProgress() * 100);
    if (_countdown) _countdown->setVal(static_cast<long>(order->getSellLeftTime()));
}

// The pointer records that a sprite is borrowed: without the first test a second call would
// overwrite it and the first sprite could not be returned. If the pool gives none, the next
// refresh asks again. The idle and finish icons follow the same scheme.
void FloorShopView::addCloseView() {
    if (_closeView) return;
    _closeView = BuildingViewPool::getInstance()->getShopCloseView();
    if (_closeView) _closeView->setPosition(_floorSize.width, getBaseY());
}

void FloorShopView::removeCloseView() {
    if (!_closeView) return;
    BuildingViewPool::getInstance()->disposeShopCloseView(_closeView);
    _closeView = nullptr;
}

void FloorShopView::addIdelView() {
    if (_idelIcon) return;
    _idelIcon = BuildingViewPool::getInstance()->getShopIdelIcon();
    if (_idelIcon) _idelIcon->setPosition(signPlace());
}

void FloorShopView::removeIdelView() {
    if (!_idelIcon) return;
    BuildingViewPool::getInstance()->disposeShopIdelIcon(_idelIcon);
    _idelIcon = nullptr;
}

void FloorShopView::addSellFinishView() {
    if (_sellFinishIcon) return;
    _sellFinishIcon = BuildingViewPool::getInstance()->getShopSellFinishIcon();
    if (_sellFinishIcon) _sellFinishIcon->setPosition(signPlace());
}

void FloorShopView::removeSellFinishView() {
    if (!_sellFinishIcon) return;
    BuildingViewPool::getInstance()->disposeShopSellFinishIcon(_sellFinishIcon);
    _sellFinishIcon = nullptr;
}

void FloorShopView::setFloorEnable(bool on) {
    // The base goes first because it creates _floorName, beside which the dream flag is placed,
    // and sets _enabled, which updateShopStateVisible() reads.
    FloorDynamicBgView::setFloorEnable(on);
    if (on) {
        // Made on the first enable and kept through later disables, which only switch them off.
        // Each retain is paired with a release in releaseAll().
        if (!_progress) {
            _progress = BatchFloorProgress::create(1);
            _countdown = BatchFloorTimerView::create();
            if (_progress) _progress->retain();
            if (_countdown) _countdown->retain();
            placeSprites();
        }
        addDreamStar();
    } else {
        removeDreamStar();
    }
    updateShopStateVisible();
}

void FloorShopView::addDreamStar() {
    auto* shop = dynamic_cast<ShopInfo*>(_floor);
    const int n = shop ? shop->getDreamJobResidentCount() : 0;
    // The count alone is not enough, as removeDreamStar() leaves _dreamCount unchanged: a floor
    // with 2 dream jobs that is disabled and enabled again still counts 2 but has no flag, so one
    // must be fetched.
    if (n == _dreamCount && _dreamFlag) return;
    removeDreamStar();
    if (n > 0) {
        _dreamFlag = BuildingViewPool::getInstance()->getDreamJobFlag(n);
        if (_dreamFlag && _floorName) {
            const engine::Vec2 name = _floorName->position();
            _dreamFlag->setPosition(name.x + _floorName->contentSize().width + _roomsSize.width * 0.03F, name.y);
        }
    }
    _dreamCount = n;
}

void FloorShopView::removeDreamStar() {
    if (!_dreamFlag) return;
    BuildingViewPool::getInstance()->disposeDreamJobFlag(_dreamFlag);
    _dreamFlag = nullptr;
}

void FloorShopView::onStartSell() {
    updateShopStateVisible();
    if (UserBuildingView* tower = ownTowerView()) {
        if (LightEffectView* effect = LightEffectView::create("bh")) {
            tower->getAnimationLayer()->addChild(effect);
            effect->setPosition(_floorSize.width + _roomsSize.width * 0.5F, getBaseY() + _roomsSize.height * 0.04F);
            effect->show(false);
        }
    }
    sound("stock_begin");
}

void FloorShopView::onFinishSell() {
    updateShopStateVisible();
    sound("stock_complete");
}

void FloorShopView::onHireReisent(ResidentInfo* resident) {
    addResident(resident, _enabled);
    updateShopStateVisible();
    // Only while enabled, because the flag needs the floor name; a disabled floor catches up in
    // setFloorEnable().
    if (_enabled) addDreamStar();
    sound(resident && resident->getIsDreamJob() ? "resident_dreamjob" : "resident_job");
}

void FloorShopView::onFireResident(ResidentInfo* resident) {
    removeResident(resident);
    updateShopStateVisible();
    if (_enabled) addDreamStar();
}

void FloorShopView::onReceiveGold(const OrderInfo* order) {
    updateShopStateVisible();
    if (UserBuildingView* tower = ownTowerView()) {
        if (GoldReceiveAnimation* gold = GoldReceiveAnimation::create()) {
            tower->getAnimationLayer()->addChild(gold);
            gold->setPosition(signPlace());
            // The list has its own reference, so the pointer stays valid when the animation leaves
            // its layer. It joins the list before showAction(), since the completion handler
            // ignores an animation it cannot find there.
            gold->retain();
            _golds.push_back(gold);
            gold->showAction(GOLD_ACTION_DROP,
                             [this](GoldReceiveAnimation* a, int action) { onDropGoldComplete(a, action); });
        }
        if (GoldReceiveTextView* text = GoldReceiveTextView::create(order ? order->receiveGoldCount : 0)) {
            tower->getAnimationLayer()->addChild(text);
            text->setPosition(_floorSize.width + _roomsSize.width * 0.5F, getBaseY() + _roomsSize.height * 0.5F);
            text->show();
        }
    }
    sound("coins");
}

void FloorShopView::onDropStuff(int materialId) {
    if (UserBuildingView* tower = ownTowerView()) {
        if (MaterialReceiveAnimation* drop = MaterialReceiveAnimation::create(materialId)) {
            // The main UI collects the material for the shop it came from.
            drop->setShopUid(_floor ? _floor->getUid() : 0);
            tower->getAnimationLayer()->addChild(drop);
            drop->setPosition(materialPlace());
            drop->retain();
            _materials.push_back(drop);
            drop->showAction(MATERIAL_ACTION_DROP,
                             [this](MaterialReceiveAnimation* a, int action) { onDropMaterialComplete(a, action); });
        }
    }
    sound("drop_stuff");
}

// Erasing the entry first makes the hand-over happen once, because a later completion or
// releaseAll() no longer finds it. The final release gives up the list's reference.
void FloorShopView::onDropGoldComplete(GoldReceiveAnimation* animation, int action) {
    if (action != GOLD_ACTION_DROP) return;
    auto it = std::find(_golds.begin(), _golds.end(), animation);
    if (it == _golds.end()) return;
    _golds.erase(it);
    addGoldAnimationToUI(animation);
    animation->release();
}

// Two steps share this handler. A finished DROP leads to STAND without a call-back, so the drop
// stays in _materials; a finished CLICK ends the wait and passes it on.
void FloorShopView::onDropMaterialComplete(MaterialReceiveAnimation* animation, int action) {
    if (action == MATERIAL_ACTION_DROP) {
        animation->showAction(MATERIAL_ACTION_STAND, nullptr);
    } else if (action == MATERIAL_ACTION_CLICK) {
        auto it = std::find(_materials.begin(), _materials.end(), animation);
        if (it == _materials.end()) return;
        _materials.erase(it);
        addMaterialAnimationToUI(animation);
        animation->release();
    }
}

void FloorShopView::addGoldAnimationToUI(GoldReceiveAnimation* animation) {
    // The extra reference keeps the animation alive while it changes parent, so that showAction()
    // below still has an object to work on.
    animation->retain();
    if (!MainUiDropsPort::get().takeGold(animation)) animation->removeFromParent();
    animation->showAction(GOLD_ACTION_FLY, nullptr);
    animation->release();
}

void FloorShopView::addMaterialAnimationToUI(MaterialReceiveAnimation* animation) {
    animation->retain();
    if (!MainUiDropsPort::get().takeMaterial(animation)) animation->removeFromParent();
    animation->showAction(MATERIAL_ACTION_FLY, nullptr);
    animation->release();
}

bool FloorShopView::onFloorClick() {
    // One click picks up one drop, the first that is standing. Returning right after showAction()
    // matters, because the completion erases from _materials and would break a loop that went on.
    for (MaterialReceiveAnimation* drop : _materials) {
        if (drop->getAction() != MATERIAL_ACTION_STAND) continue;
        drop->showAction(MATERIAL_ACTION_CLICK,
                         [this](MaterialReceiveAnimation* a, int action) { onDropMaterialComplete(a, action); });
        sound("drop_stuff");
        return true;
    }
    return FloorDynamicBgView::onFloorClick();
}

void FloorShopView::onActiveFloorAnimationFinish() {
    updateShopStateVisible();
    FloorDynamicBgView::onActiveFloorAnimationFinish();
}

// Repeats the positions used by the add methods, which place a sprite only when it is borrowed; a
// change to one must be made in both.
void FloorShopView::placeSprites() {
    const float base = getBaseY();
    const engine::Vec2 sign = signPlace();
    if (_sellFinishIcon) _sellFinishIcon->setPosition(sign);
    if (_idelIcon) _idelIcon->setPosition(sign);
    if (_closeView) _closeView->setPosition(_floorSize.width, base);
    if (_dreamFlag && _floorName) {
        const engine::Vec2 name = _floorName->position();
        _dreamFlag->setPosition(name.x + _floorName->contentSize().width + _roomsSize.width * 0.03F, name.y);
    }
    const engine::Vec2 bar = barPlace();
    if (_progress) {
        _progress->setPositionX(bar.x);
        _progress->setPositionY(bar.y);
    }
    if (_countdown) _countdown->setPos(bar.x, bar.y);
    for (MaterialReceiveAnimation* drop : _materials) drop->setPosition(materialPlace());
    for (GoldReceiveAnimation* gold : _golds) gold->setPosition(sign);
}

void FloorShopView::updateFloorViewPos() {
    // The base must move _floorName first, since the flag's place is read from it.
    FloorDynamicBgView::updateFloorViewPos();
    placeSprites();
}

void FloorShopView::releaseAll() {
    removeDreamStar();
    // The timer stops before the widgets are released, as its call-back uses both them and this
    // view.
    removeSellProgress();
    if (_progress) {
        _progress->removeView();
        _progress->release();
        _progress = nullptr;
    }
    if (_countdown) {
        _countdown->getText()->removeTxtView();
        _countdown->release();
        _countdown = nullptr;
    }
    removeSellFinishView();
    removeCloseView();
    removeIdelView();
    std::vector<GoldReceiveAnimation*> golds;
    // Swapped out first, so a completion that fires during the hand-over finds an empty list and
    // cannot release the same animation again.
    golds.swap(_golds);
    for (GoldReceiveAnimation* gold : golds) {
        addGoldAnimationToUI(gold);
        gold->release();
    }
    std::vector<MaterialReceiveAnimation*> drops;
    drops.swap(_materials);
    for (MaterialReceiveAnimation* drop : drops) {
        addMaterialAnimationToUI(drop);
        drop->release();
    }
}

void FloorShopView::removeFloor() {
    // Own resources go first: the base call ends by leaving the parent, which may destroy this
    // view.
    releaseAll();
    FloorDynamicBgView::removeFloor();
}
