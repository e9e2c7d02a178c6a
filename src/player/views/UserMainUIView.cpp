/*
 * Runs the main screen's overlay: resource figures, offer buttons, menu, elevator and floor
 * controls, and the column of task icons. init finds the groups of mainUI.csb, wires clicks and
 * registers observers; from then on notifications call small update methods that read the models
 * and ports again. Most clicks become item numbers for the UI controller. The task icons follow a
 * stricter order: while one slides in or out, _iconBusy sends further additions and removals to
 * two queues, and the end of the slide drains them.
 */
#include "player/views/UserMainUIView.h"

#include <cstdlib>

#include "config/CommerceCfg.h"
#include "config/Configures.h"
#include "config/GameIds.h"
#include "config/TowerCfg.h"
#include "engine/Actions.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/EventDispatcher.h"
#include "engine/ui/Widgets.h"
#include "framework/AdsService.h"
#include "framework/AppDelegate.h"
#include "framework/Controllers.h"
#include "framework/LightEffectView.h"
#include "framework/NotificationManager.h"
#include "framework/Utils.h"
#include "framework/ViewHelper.h"
#include "kit/StatsCollector.h"
#include "player/ItemsInfo.h"
#include "player/Models.h"
#include "player/PlayerStatus.h"
#include "player/UIController.h"
#include "player/UserInfo.h"
#include "player/views/MainUiOffers.h"
#include "residents/HumanResourceInfo.h"
#include "tower/BuildingController.h"
#include "tower/BuildingInfo.h"
#include "tower/ElevatorInfo.h"
#include "tower/ShopController.h"
#include "tower/ShopInfo.h"
#include "tower/TowerStatus.h"
#include "tower/WarehouseInfo.h"

namespace {

// addEffect looks for this tag before adding, which keeps an offer button to one light effect.
constexpr int kEffectTag = 100;
// The two task marks need different tags, so that one can be added while the other is taken away.
constexpr int kFinishedMarkTag = 100;
constexpr int kUnderwayMarkTag = 200;
constexpr int kArrowActionTag = 123;
// How far to the left a task icon starts when it slides in, and ends when it slides out.
constexpr float kIconSlide = 400.0F;
// Both the top buttons and the task icons use these names; the group that is searched tells the
// two sets apart.
const char* const kSlots[] = {"point1", "point2", "point3", "point4"};
constexpr std::size_t kSlotCount = 4;

engine::Size screen() { return engine::Director::instance().windowSize(); }

// A null root gives null, so lookups can be nested without a check between them.
engine::Node* find(engine::Node* root, const char* name) { return root ? engine::findByName(root, name) : nullptr; }

template <class T>
T* findAs(engine::Node* root, const char* name) {
    // Null stands both for a missing node and for one of another type.
    return dynamic_cast<T*>(find(root, name));
}

void showNode(engine::Node* node, bool visible) {
    if (node) node->setVisible(visible);
}

// The node's position moved into another parent's space.
engine::Vec2 positionIn(engine::Node* node, engine::Node* parent) {
    // With no parent to convert through, the node's own position is returned, and a null node
    // gives the zero vector.
    if (!node || !parent || !node->parent()) return node ? node->position() : engine::Vec2{};
    // Goes through world space because the two parents may have different origins. Without
    // scaling, a node at (10, 20) under a parent at (100, 0) comes out as (70, 20) for a parent at
    // (40, 0).
    return parent->toLocal(node->parent()->toWorld(node->position()));
}

// Reads 0 while there is no user, so the labels can be filled early.
long resource(int id) { return Models::user ? Models::user->getResourceCount(id) : 0; }

}  // namespace

bool UserMainUIView::isFinishedAnyAchievement(int group) {
    return MainUiTasksPort::get().anyAchievementFinished(group);
}

// Widget names as the layout spells them, with the item number that clickItem receives. btn_vip
// and btn_elevator share 13, so the controller cannot tell them apart by number. A name missing
// here, such as bt_close_menu, sends nothing.
const std::map<std::string, int>& MainUIButtonMap() {
    static const std::map<std::string, int> table = {
        {"btn_up_mall", 19},
        {"btn_down_mall", 20},
        {"btn_close_mall", 21},
        {"btn_gift", 9},
        {"btn_daily", 10},
        {"btn_fly", 29},
        {"btn_first", 12},
        {"btn_goods", 2},
        {"coin", 0},
        {"diamond", 1},
        {"btn_menu", 8},
        {"btn_vip", 13},
        {"btn_elevator", 13},
        {"btn_mark", 22},
        {"btn_ads", 31},
        {"btn_achievement", 23},
        {"btn_allEmployee", 25},
        {"btn_ownImformationBig", 26},
        {"btn_levelOfElevator", 27},
        {"btn_warehouse", 28},
        {"btn_shopBig", 6},
        {"btn_setBig", 3},
        {"btn_pay", 7},
    };
    return table;
}

// The lists hold ids and plain pointers, so clearing them frees no icon.
UserMainUIView::~UserMainUIView() {
    _taskIcons.clear();
    _pendingCreations.clear();
    _pendingRemovals.clear();
}

engine::Node* UserMainUIView::group(const std::string& name) const {
    return _root ? _root->childByName(name) : nullptr;
}

bool UserMainUIView::init() {
    if (!UIViewBase::init()) return false;
    // The observers registered below use this pointer as their filter, so the user model should be
    // in place before init runs.
    _user = Models::user;
    initRoot("mainUI.csb");
    if (!_root) return false;
    const engine::Size size = screen();

    _centre = group("centre");
    // The menu starts closed; this node's visibility is also the state that getMenuVisible
    // reports.
    showNode(_centre, false);
    _top = group("top");
    _left = group("left");
    _right = group("right");
    _bottom = group("bottom");
    _leftTop = group("left_top");
    _menuAll = find(_centre, "menuAll");
    // The groups are pinned to the real window height, the menu to its middle, and keep the x of
    // the layout.
    if (_menuAll) _menuAll->setPosition(_menuAll->position().x, size.height / 2);
    if (_bottom) _bottom->setPosition(_bottom->position().x, 0);
    if (_top) _top->setPosition(_top->position().x, size.height);
    if (_leftTop) _leftTop->setPosition(_leftTop->position().x, size.height);

    _elevatorControl = find(_bottom, "bg_control_elevtor");
    _floorControl = find(_bottom, "bg_control_mall");
    // The controls' touch layers stretch over the whole screen so the tower gets no touches.
    for (engine::Node* layer :
         {find(_elevatorControl, "touch_layer_elevtor"), find(_floorControl, "touch_layer_mall")}) {
        if (!layer) continue;
        layer->setPosition(layer->position().x, 0);
        const float h = layer->contentSize().height;
        // A layer 640 high on a screen of 960 is scaled by 1.5. A height of 0 is left alone, as it
        // cannot be divided by.
        if (h > 0) layer->setScaleY(size.height / h);
    }
    _menu = find(_bottom, "menu");
    showNode(_elevatorControl, false);
    showNode(_floorControl, false);

    _coin = findAs<engine::ui::Text>(_bottom, "lb_num_coin");
    _goods = findAs<engine::ui::Text>(_top, "lb_num_goods");
    _diamond = findAs<engine::ui::Text>(_bottom, "lb_num_diamond");
    _goodsBar = findAs<engine::ui::LoadingBar>(_top, "bar_goods");
    // The labels have to be found before these calls. The observers report just later changes, so
    // the first figures are set by hand.
    onUpdateGoods();
    onUpdateGold();
    onUpdateDiamond();

    // Names are searched within the group they are listed under. The elevator and floor controls
    // are absent because their buttons are wired when those panels are first shown.
    const std::pair<engine::Node*, std::vector<const char*>> buttons[] = {
        {_top, {"btn_gift", "btn_fly", "btn_first", "btn_goods", "btn_daily"}},
        {_bottom, {"btn_menu", "diamond", "coin"}},
        {_left, {"btn_vip", "btn_elevator"}},
        {_right, {"btn_mark"}},
        {_centre,
         {"bt_close_menu", "btn_achievement", "btn_allEmployee", "btn_ownImformationBig", "btn_levelOfElevator",
          "btn_warehouse", "btn_shopBig", "btn_setBig", "btn_pay"}},
    };
    for (auto& [parent, names] : buttons) {
        for (const char* name : names) {
            btnAddClickEventListener(
                findAs<engine::ui::Widget>(parent, name),
                [this](engine::ui::Widget* sender) { onNormalBtnClick(sender); }, "btn_normal");
        }
    }

    setGiftButtonVisible(true);
    registerObservers();

    initTaskListIcon();
    updateDailyRewardBtn();
    updateFirstRechargeBtn();
    updateShopEventBtnVisible();
    checkElevatorBtnState();
    updateBtnState();
    onFastBtnVisible();
    setMenuButtonRedPointVisible(false);
    WarehouseInfo* warehouse = Models::building ? Models::building->getWarehouse() : nullptr;
    setGoodsArrowVisible(warehouse && warehouse->getIsAbleToUpgrade());
    // Group 0 has no icon in the task column; its finished achievements show as this red point
    // instead.
    setMenuButtonRedPointVisible(isFinishedAnyAchievement(0));
    return true;
}

// The observers are registered under this view and their callbacks capture it, so the view must
// outlive its registrations.
void UserMainUIView::registerObservers() {
    auto* manager = NotificationManager::getInstance();
    // The auto parameters let codes and senders of different types share one helper. The event's
    // data is thrown away, and a null sender means that notifications from every sender are heard.
    auto add = [this, manager](auto code, auto sender, std::function<void()> fn) {
        manager->getImpl(code)->addObserver(
            code, [fn](auto, auto, const auto&) { fn(); }, this, sender, PRIORITY_NORMAL);
    };
    ElevatorInfo* elevator = Models::building ? Models::building->getElevator() : nullptr;
    add(UserStatus_Diamond, _user, [this] { onUpdateDiamond(); });
    add(UserStatus_Gold, _user, [this] { onUpdateGold(); });
    add(UserStatus_Goods, _user, [this] { onUpdateGoods(); });
    // Without an elevator model there is nothing to follow; a null filter would hear every one.
    if (elevator) {
        add(ElevatorStatus_TaskStarted, elevator, [this] { onElevatorNewTask(); });
        add(ElevatorStatus_SelectFloor, elevator, [this] { onElevatorStartTask(); });
        add(ElevatorStatus_TaskCancelled, elevator, [this] { onElevatorCancelTask(); });
        // Arrival and cancelling share a handler, since both end the ride and bring the normal
        // buttons back.
        add(ElevatorStatus_AtTargetFloor, elevator, [this] { onElevatorCancelTask(); });
    }
    MainUiOffersPort::get().observeNoviceGift(this, [this] { setGiftButtonVisible(true); });
    if (Models::items) add(ItemsStatus_Ended, Models::items, [this] { onFastBtnVisible(); });
    // The notifications with a null sender can come from any floor or shop, and the mark they
    // update sums up the whole building.
    add(HRStatus_Expelled, nullptr, [this] { updateShopEventBtnVisible(); });
    add(ShopStatus_StartSell, nullptr, [this] {
        updateShopEventBtnVisible();
        updateFreeDiamondRedPoint();
    });
    add(ShopStatus_ReceiveGold, nullptr, [this] { updateShopEventBtnVisible(); });
    add(ShopStatus_SellFinished, nullptr, [this] { updateShopEventBtnVisible(); });
    add(BuildingStatus_Redecorated, nullptr, [this] { updateShopEventBtnVisible(); });
    add(FloorStatus_Activated, nullptr, [this] { updateShopEventBtnVisible(); });
    // Unlike the others, this callback passes on its data: the state decides whether an icon is
    // added, changed or removed.
    MainUiTasksPort::get().observeProgress(
        this, [this](AchievementState state, TaskId id) { onTaskListIconUpdate(state, id); });
    add(UserStatus_DailyReward, _user, [this] { updateDailyRewardBtn(); });
}

// The menu is closed first whatever was clicked, so choosing an entry also dismisses it. For
// btn_menu the order matters too: closing empties the old blur layers before opening adds new
// ones. btn_menu then still sends its own item, 8.
void UserMainUIView::onNormalBtnClick(engine::ui::Widget* sender) {
    setMenuVisible(false);
    const std::string name = sender ? sender->name() : std::string();
    if (name == "btn_menu") setMenuVisible(true);
    else if (name == "bt_close_menu") setMenuVisible(false);
    auto found = MainUIButtonMap().find(name);
    if (found != MainUIButtonMap().end()) {
        if (Controllers::ui) Controllers::ui->clickItem(found->second);
    }
}

void UserMainUIView::onUpdateGold() {
    const long n = resource(ResourceId_Gold);
    // Sums below 100000 are written out and larger ones are shortened: 99999 keeps its digits,
    // while 100000 goes through the "kmb" form.
    if (_coin) _coin->setText(n < 100000 ? Utils::translate<std::string>(n) : Utils::currencySplit(n, "kmb"));
    // Nothing here observes the recharge state itself, so a change of gold or diamonds is the cue
    // to look at it again.
    updateFirstRechargeBtn();
    updateFreeDiamondRedPoint();
}

void UserMainUIView::onUpdateDiamond() {
    if (_diamond) _diamond->setText(Utils::currencySplit(resource(ResourceId_Diamond), "kmb"));
    updateFirstRechargeBtn();
    updateFreeDiamondRedPoint();
}

void UserMainUIView::onUpdateGoods() {
    const long goods = resource(ResourceId_Goods);
    if (_goods) _goods->setText(Utils::currencySplit(goods));
    WarehouseInfo* warehouse = Models::building ? Models::building->getWarehouse() : nullptr;
    // Guards against a missing level and a division by zero; in those cases the bar keeps its last
    // value. With 150 goods and room for 600 it shows 25.
    if (_goodsBar && warehouse && warehouse->getLevel() && warehouse->getLevel()->storage > 0) {
        _goodsBar->setPercent(static_cast<float>(goods) / static_cast<float>(warehouse->getLevel()->storage) * 100.0F);
    }
    updateFreeDiamondRedPoint();
}

// Packs the visible buttons into the slots from the front, in the order of this list. With btn_fly
// hidden, btn_first moves up from point3 to point2. It has to run after a button's visibility
// changes, or a gap or an overlap would stay.
void UserMainUIView::updateTopBtnPos() {
    std::size_t next = 0;
    for (const char* name : {"btn_gift", "btn_fly", "btn_first", "btn_daily"}) {
        engine::Node* button = find(_top, name);
        if (!button || !button->isVisible()) continue;
        if (next >= kSlotCount) break;
        engine::Node* slot = find(_top, kSlots[next++]);
        // The slot may hang under another parent than the button, so its position is converted
        // first.
        if (slot && button->parent()) button->setPosition(positionIn(slot, button->parent()));
    }
}

// Can be called on every refresh: a child that already has the tag makes it return, so effects
// don't pile up. The effect is centred on the button.
void UserMainUIView::addEffect(engine::Node* button, const char* name, float scale, int tag, int z) {
    if (!button || button->childByTag(tag)) return;
    LightEffectView* effect = LightEffectView::create(name);
    if (!effect) return;
    button->addChild(effect, z, tag);
    effect->show(true);
    const engine::Size size = button->contentSize();
    effect->setPosition(size.width / 2, size.height / 2);
    effect->setScale(scale);
}

// Visibility follows the purchase state in the offers port, not the argument. The button shows
// until the novice gift is bought.
void UserMainUIView::setGiftButtonVisible(bool) {
    engine::Node* gift = find(_top, "btn_gift");
    if (gift) {
        const bool bought = MainUiOffersPort::get().noviceGiftPurchased();
        gift->setVisible(!bought);
        // Without a configured pack the button stays visible but loses its light.
        const bool noPack = !Configures::iap || !Configures::iap->novice || Configures::iap->novice->id <= 0;
        if (bought || noPack) gift->removeAllChildren();
        else addEffect(gift, "libao", 0.85F, kEffectTag, 100);
    }
    updateTopBtnPos();
}

void UserMainUIView::onFastBtnVisible() {
    if (engine::Node* fly = find(_top, "btn_fly")) {
        fly->setVisible(false);
        fly->removeAllChildren();
    }
    updateTopBtnPos();
}

// Shows the button while there are extra-recharge entries and none of the diamond items among them
// has an addition of 0. One such item is enough to hide it; diamond items without an entry don't
// count.
void UserMainUIView::updateFirstRechargeBtn() {
    engine::Node* first = find(_top, "btn_first");
    if (!first) return;
    bool visible = Configures::iap && !Configures::iap->addition.empty();
    if (visible) {
        for (auto& [id, point] : Configures::iap->diamond) {
            if (!Configures::iap->addition.count(id)) continue;
            const int addition = MainUiOffersPort::get().payAddition(id);
            if (addition == 0) {
                visible = false;
                break;
            }
        }
    }
    first->setVisible(visible);
    // The light goes together with the button, and addEffect puts it back when the button returns.
    if (!visible) first->removeAllChildren();
    else addEffect(first, "shouchong", 2.0F, kEffectTag, 100);
    updateTopBtnPos();
}

void UserMainUIView::updateDailyRewardBtn() {
    engine::Node* daily = find(_top, "btn_daily");
    if (daily) {
        // The limit is exclusive: with 5 floors the button is still hidden, with 6 it appears.
        daily->setVisible(Models::building && Models::building->getFloorCount() > 5);
        showNode(find(daily, "icon_mark"), Models::user && Models::user->hasDailyReward());
    }
    updateTopBtnPos();
}

void UserMainUIView::updateShopEventBtnVisible() {
    showNode(find(_right, "btn_mark"), Models::building && Models::building->getIsHaveTodoFloor());
}

// Both buttons are hidden first, so no elevator, a task that isn't waiting or an unknown type
// leaves neither on screen. Types 1 to 3 show btn_elevator and 4 to 6 show btn_vip, so the two are
// not up together.
void UserMainUIView::checkElevatorBtnState() {
    engine::Node* lift = find(_left, "btn_elevator");
    engine::Node* vip = find(_left, "btn_vip");
    showNode(lift, false);
    showNode(vip, false);
    ElevatorInfo* elevator = Models::building ? Models::building->getElevator() : nullptr;
    if (!elevator || elevator->getTaskState() != ElevatorInfo::State_Waiting) return;
    const int kind = elevator->getTaskType();
    if (kind >= 1 && kind <= 3) showNode(lift, true);
    else if (kind >= 4 && kind <= 6) showNode(vip, true);
}

// The result depends on the clock, yet no timer runs it here: it is checked again when gold,
// diamonds or goods change, when a shop starts selling and when an elevator task arrives.
void UserMainUIView::updateFreeDiamondRedPoint() {
    engine::Node* mark = find(_bottom, "mark_free");
    if (!mark) return;
    bool ready = false;
    AdsService& ads = AdsServicePort::get();
    if (Configures::iap) {
        const long now = static_cast<long>(engine::Clock::instance().nowMillis() / 1000);
        for (auto& [id, point] : Configures::iap->free) {
            const int adsPoint = std::atoi(point->code.c_str());
            const long last = MainUiOffersPort::get().payTimestamp(id);
            // Everything is counted in seconds. With a last claim at 1000 and an interval of 300,
            // the mark comes on from 1300. One ready entry is enough, so the search stops there.
            if (ads.enabled(AdPoint{adsPoint}, true) && now >= last + point->interval) {
                ready = true;
                break;
            }
        }
    }
    mark->setVisible(ready);
}

void UserMainUIView::setBtnRedPointVisible(engine::Node* point, bool visible) {
    if (!point) return;
    point->setVisible(visible);
    // Stopping the old pulse first keeps repeated calls from running several loops on one node. It
    // may stop in mid-pulse, hence the scale is set back to 1 before a new one starts.
    engine::stopActions(point);
    if (!visible) return;
    point->setScale(1.0F);
    engine::runAction(point, engine::action::forever(engine::action::sequence(
                                 {engine::action::scaleTo(0.5F, 1.2F), engine::action::scaleTo(0.2F, 1.0F)})));
}

// Also runs each time the menu opens, so the mark is current when it comes into view.
void UserMainUIView::updateBtnState() {
    setBtnRedPointVisible(find(find(_centre, "btn_achievement"), "mark_achievement"), isFinishedAnyAchievement(0));
}

void UserMainUIView::setMenuButtonRedPointVisible(bool visible) {
    engine::Node* mark = find(_menu, "mark_menu");
    if (!mark) return;
    mark->setVisible(visible);
    // The menu's mark gets the same treatment: the old loop ends and the scale returns to 1 before
    // the next loop begins.
    engine::stopActions(mark);
    mark->setScale(1.0F);
    engine::runAction(mark, engine::action::forever(engine::action::sequence(
                                {engine::action::scaleTo(0.6F, 1.2F), engine::action::scaleTo(0.4F, 1.0F)})));
}

void UserMainUIView::setGoodsArrowVisible(bool visible) {
    engine::Node* arrow = find(_top, "ico_up");
    if (!arrow) return;
    arrow->setVisible(visible);
    // The tag shows whether the arrow is already bobbing. The moves are relative, 5 down and 5 up,
    // so one loop returns to its start, but a second one running alongside would disturb it.
    if (visible && !engine::actionByTag(arrow, kArrowActionTag)) {
        engine::Action* bob = engine::action::forever(
            engine::action::sequence({engine::action::moveBy(0.4F, {0, -5}), engine::action::moveBy(0.3F, {0, 5})}));
        bob->setTag(kArrowActionTag);
        engine::runAction(arrow, bob);
    }
}

// Opening builds a blurred background, a half-dark layer above it and a listener that keeps
// touches from the tower; closing removes the layers. Opening twice in a row would stack them,
// which is why onNormalBtnClick closes first.
void UserMainUIView::setMenuVisible(bool visible) {
    showNode(_centre, visible);
    engine::Node* blur = find(_centre, "blur_bg");
    if (!blur) return;
    if (!visible) {
        blur->removeAllChildren();
        return;
    }
    BlurBg* bg = BlurBg::create();
    const engine::Size size = screen();
    bg->setContentSize(size);
    blur->addChild(bg, 0, 0);
    auto* dim = engine::ColourLayer::create({0, 0, 0, 127}, size.width, size.height);
    dim->setContentSize(size);
    dim->setAnchor({0, 0});
    blur->addChild(dim, 100);
    auto* listener = engine::TouchListener::create();
    listener->setSwallow(true);
    engine::Node* centre = _centre;
    // Touches are claimed just while the menu is visible. The node is copied into a local so that
    // the lambda doesn't capture the view.
    listener->onBegan = [centre](const engine::Touch&) { return centre && centre->isVisible(); };
    engine::EventDispatcher::instance().add(listener, dim);
    updateBtnState();
}

bool UserMainUIView::getMenuVisible() const { return _centre && _centre->isVisible(); }

bool UserMainUIView::getElevatorContainerVisible() const { return _elevatorControl && _elevatorControl->isVisible(); }

void UserMainUIView::setFaseBtnTouchEnable(bool enable) {
    if (auto* fly = findAs<engine::ui::Widget>(_top, "btn_fly")) fly->setTouchEnabled(enable);
}

void UserMainUIView::onElevatorNewTask() {
    checkElevatorBtnState();
    updateFreeDiamondRedPoint();
}

// Raises the controls first, then settles the elevator buttons, whose task is no longer waiting
// once a floor has been chosen.
void UserMainUIView::onElevatorStartTask() {
    showElevatorControl();
    checkElevatorBtnState();
}

void UserMainUIView::showElevatorControl() {
    showNode(_elevatorControl, true);
    // The flag makes the wiring happen once, at the first showing; later calls just show and hide.
    if (!_elevatorWired && _elevatorControl) {
        _elevatorWired = true;
        for (const char* name : {"btn_up_elevtor", "btn_down_elevtor"}) {
            if (auto* button = findAs<engine::ui::Widget>(_elevatorControl, name)) {
                // These two need the raw touch phases instead of a click, because the elevator is
                // told both when the press begins and when it ends.
                button->setTouchHandler([this](engine::ui::Widget* sender, engine::TouchPhase phase) {
                    onElevatorControlBtnEvent(sender, static_cast<int>(phase));
                });
            }
        }
        btnAddClickEventListener(
            findAs<engine::ui::Widget>(_elevatorControl, "btn_close_elevtor"),
            [](engine::ui::Widget*) {
            if (Controllers::ui) Controllers::ui->clickItem(UIController::ITEM_ELEVATOR_CLOSE);
            },
            "btn_normal");
    }
    // The same four groups come back in onElevatorCancelTask, so the two lists must be kept alike.
    for (engine::Node* node : {_left, _right, _leftTop, _menu}) showNode(node, false);
}

void UserMainUIView::onElevatorControlBtnEvent(engine::ui::Widget* sender, int phase) {
    if (!sender || !Controllers::ui) return;
    const bool up = sender->name() == "btn_up_elevtor";
    switch (static_cast<engine::TouchPhase>(phase)) {
    case engine::TouchPhase::Began:
        Controllers::ui->clickItem(up ? UIController::ITEM_ELEVATOR_UP : UIController::ITEM_ELEVATOR_DOWN);
        break;
    case engine::TouchPhase::Ended:
    // A finger that slides off the button ends as Cancelled. Without this case no stop would be
    // sent and the elevator would be left with its last move order.
    case engine::TouchPhase::Cancelled:
        Controllers::ui->clickItem(up ? UIController::ITEM_ELEVATOR_UP_STOP : UIController::ITEM_ELEVATOR_DOWN_STOP);
        break;
    default: break;
    }
}

// The groups are shown again first; the check after that decides whether btn_elevator or btn_vip
// may be seen within the left one.
void UserMainUIView::onElevatorCancelTask() {
    showNode(_elevatorControl, false);
    for (engine::Node* node : {_left, _right, _menu, _leftTop}) showNode(node, true);
    checkElevatorBtnState();
}

void UserMainUIView::showFloorControl() {
    showNode(_floorControl, true);
    // If the panel is missing the flag stays unset, so a later call can still wire it.
    if (_floorWired || !_floorControl) return;
    _floorWired = true;
    for (const char* name : {"btn_up_mall", "btn_down_mall", "btn_close_mall"}) {
        btnAddClickEventListener(
            findAs<engine::ui::Widget>(_floorControl, name),
            [this](engine::ui::Widget* sender) { onFloorControlClick(sender); }, "btn_normal");
    }
}

void UserMainUIView::closeFloorControl() { showNode(_floorControl, false); }

// These clicks go straight to the building controller and not through the item table, though the
// table lists their names. On closing, the panel is hidden before the controller hears that the
// move is finished.
void UserMainUIView::onFloorControlClick(engine::ui::Widget* sender) {
    if (!sender) return;
    const std::string& name = sender->name();
    BuildingController* building = Controllers::building;
    if (name == "btn_up_mall") {
        if (building) building->onMoveFloor(true);
    } else if (name == "btn_down_mall") {
        if (building) building->onMoveFloor(false);
    } else if (name == "btn_close_mall") {
        closeFloorControl();
        if (building) building->clickFinishMoveFloor();
    }
}

// Hangs the coin effect on the coin icon, so the flight's target is in the icon's own space: half
// its size plus an offset that depends on the design resolution. For an 80 by 80 icon with design
// index 0 that is (88, 88). The effect removes itself after a second's rest.
void UserMainUIView::setGoldArmature(engine::Node* node) {
    engine::Node* icon = find(_bottom, "ico_coin");
    if (!node || !icon) return;
    ViewHelper::changeParent(node, icon, 100);
    const float d = ResolutionManager::getInstance()->designIndex == 0 ? 48.0F : 100.0F;
    const engine::Size size = icon->contentSize();
    engine::runAction(node,
                      engine::action::sequence({engine::action::moveTo(0.5F, {size.width / 2 + d, size.height / 2 + d}),
                                                engine::action::delay(1.0F), engine::action::removeFromParent()}));
}

void UserMainUIView::setMaterialArmature(engine::Node* node) {
    if (!node) return;
    // The dropping shop may be gone by now: the controller looks it up by the uid the drop carries.
    auto* drop = dynamic_cast<MaterialReceiveAnimation*>(node);
    // The goods are claimed before the flight starts, so a missing icon costs just the animation.
    // A node that isn't a drop still flies but claims nothing.
    if (Controllers::shop && drop) Controllers::shop->clickReceiveStuff(drop->getShopUid());
    engine::Node* icon = find(_top, "ico_goods");
    if (!icon) return;
    ViewHelper::changeParent(node, icon, 100);
    const engine::Size size = icon->contentSize();
    engine::runAction(node,
                      engine::action::sequence({engine::action::moveTo(0.5F, {size.width / 2, size.height / 2}),
                                                engine::action::delay(0.0F), engine::action::removeFromParent()}));
}

// Task icons.

engine::Vec2 UserMainUIView::slotPosition(std::size_t slot) const {
    engine::Node* first = find(_leftTop, kSlots[0]);
    engine::Node* parent = first ? first->parent() : nullptr;
    engine::Node* target = find(_leftTop, kSlots[slot < kSlotCount ? slot : kSlotCount - 1]);
    engine::Vec2 p = positionIn(target, parent);
    // Past the fourth slot the icons queue on below the last one.
    if (slot >= kSlotCount && first && target) {
        // The gap is the average distance between the four slots. With y at 0, -100, -200 and -300
        // it is -100, so index 5 lies two gaps past the last slot, at -500.
        const float step = target->position().y - first->position().y;
        const float gap = kSlotCount > 1 ? step / static_cast<float>(kSlotCount - 1) : 0.0F;
        p.y += gap * static_cast<float>(slot - (kSlotCount - 1));
    }
    return p;
}

// The index is stored in the user pointer as a plain number, not an address, and must not be
// dereferenced. Animated placing is for icons that are already on screen.
void UserMainUIView::placeIcon(engine::ui::Widget* icon, std::size_t slot, bool animated) {
    if (!icon) return;
    icon->setUserPointer(reinterpret_cast<void*>(static_cast<std::intptr_t>(slot)));
    const engine::Vec2 p = slotPosition(slot);
    if (animated) engine::runAction(icon, engine::action::moveTo(0.3F, p));
    else icon->setPosition(p);
}

engine::ui::Widget* UserMainUIView::iconOf(TaskId id) const {
    for (auto& [shown, icon] : _taskIcons)
        if (shown == id) return icon;
    return nullptr;
}

// Clones the template named by the task and returns it without a parent, so the caller has to add
// it. The task's group travels in the tag, from where the click handler passes it on; the handler
// captures nothing and so doesn't depend on the view. Null means there is no such template or it
// could not be cloned.
engine::ui::Widget* UserMainUIView::getTaskIcon(const TaskRecord& task) {
    auto* source = findAs<engine::ui::Widget>(_leftTop, task.icon.c_str());
    if (!source) return nullptr;
    engine::ui::Widget* icon = ViewHelper::cloneWidget(source);
    if (!icon) return nullptr;
    icon->setVisible(true);
    icon->setTag(task.group);
    btnAddClickEventListener(
        icon,
        [](engine::ui::Widget* sender) {
        if (Controllers::ui) Controllers::ui->clickItem(UIController::ITEM_TASK, sender->tag());
        },
        "btn_normal");
    return icon;
}

void UserMainUIView::initTaskListIcon() {
    engine::Node* first = find(_leftTop, kSlots[0]);
    engine::Node* parent = first ? first->parent() : nullptr;
    if (!parent) return;
    std::size_t i = 0;
    for (const TaskRecord& task : MainUiTasksPort::get().currentTasks()) {
        // Group 0 is shown by the menu's red point, and a task that is neither underway nor
        // finished gets no icon.
        if (task.group == 0 || (task.state != AchievementState_Underway && task.state != AchievementState_Finished))
            continue;
        engine::ui::Widget* icon = getTaskIcon(task);
        if (!icon) continue;
        // The entry must be in the list before updateTaskListIcon runs, since that looks the icon
        // up by id.
        _taskIcons.emplace_back(task.id, icon);
        parent->addChild(icon);
        placeIcon(icon, i, false);
        updateTaskListIcon(task.id);
        // Counts placed icons, not tasks, so a skipped task leaves no empty slot.
        ++i;
    }
}

// Adding and removing move the whole column, so they wait in a queue while a slide is running. A
// finished task just swaps its mark in place and is handled at once.
void UserMainUIView::onTaskListIconUpdate(AchievementState state, TaskId id) {
    const std::optional<TaskRecord> task = MainUiTasksPort::get().describe(id);
    if (!task) return;
    if (task->group == 0) {
        setMenuButtonRedPointVisible(isFinishedAnyAchievement(0));
        return;
    }
    switch (state) {
    case AchievementState_Underway:
        if (_iconBusy) _pendingCreations.push_back(id);
        else createTaskListIcon(id);
        break;
    case AchievementState_Finished: updateTaskListIcon(id); break;
    case AchievementState_Received:
        if (_iconBusy) _pendingRemovals.push_back(id);
        else deleteTaskListIcon(id);
        break;
    default: break;
    }
}

// A new icon enters at the top from the left while the others move down one slot. The ways out
// before the busy flag is set leave it clear, so a task that cannot be drawn doesn't block the
// queue. An id already on show is ignored.
void UserMainUIView::createTaskListIcon(TaskId id) {
    if (iconOf(id)) return;
    const std::optional<TaskRecord> task = MainUiTasksPort::get().describe(id);
    if (!task) return;
    engine::Node* first = find(_leftTop, kSlots[0]);
    if (!first || !first->parent()) return;
    engine::ui::Widget* icon = getTaskIcon(*task);
    if (!icon) return;
    _iconBusy = true;
    // Runs before the insertion, when the old icon at index n still has to go to n + 1. Done
    // afterwards, the new icon would be moved as well.
    for (std::size_t n = 0; n < _taskIcons.size(); ++n) placeIcon(_taskIcons[n].second, n + 1, true);
    _taskIcons.insert(_taskIcons.begin(), {id, icon});
    first->parent()->addChild(icon);
    // A null pointer stands for slot 0 in the numbering of placeIcon, which is not used here
    // because this icon slides in from outside.
    icon->setUserPointer(nullptr);
    const engine::Vec2 p = first->position();
    icon->setPosition(p.x - kIconSlide, p.y);
    engine::runAction(icon,
                      engine::action::sequence({engine::action::moveTo(0.3F, p), engine::action::scaleTo(0.15F, 1.2F),
                                                engine::action::scaleTo(0.15F, 1.0F),
                                                engine::action::call([this] { onTaskIconActionComplete(); })}));
    updateTaskListIcon(id);
}

void UserMainUIView::deleteTaskListIcon(TaskId id) {
    for (std::size_t n = 0; n < _taskIcons.size(); ++n) {
        if (_taskIcons[n].first != id) continue;
        engine::ui::Widget* icon = _taskIcons[n].second;
        // It leaves the list now, so later slots close up while it slides out.
        _taskIcons.erase(_taskIcons.begin() + static_cast<long>(n));
        _iconBusy = true;
        // The icon slides out from where it is now, which need not be its slot if it was still
        // moving.
        const engine::Vec2 p = icon->position();
        engine::runAction(icon, engine::action::sequence({engine::action::moveTo(0.3F, {p.x - kIconSlide, p.y}),
                                                          engine::action::delay(0.3F),
                                                          engine::action::call([this] { onTaskIconActionComplete(); }),
                                                          engine::action::removeFromParent()}));
        // After the erasure the entry at index k is the one that stood at k + 1, so each icon
        // below moves up by one. Those above the gap stay put.
        for (std::size_t k = n; k < _taskIcons.size(); ++k) placeIcon(_taskIcons[k].second, k, true);
        return;
    }
}

// The two marks exclude each other: setting one removes the other. Any state other than finished
// counts as underway, and an id without an icon is ignored.
void UserMainUIView::updateTaskListIcon(TaskId id) {
    engine::ui::Widget* icon = iconOf(id);
    if (!icon) return;
    const std::optional<TaskRecord> task = MainUiTasksPort::get().describe(id);
    if (!task) return;
    if (task->state == AchievementState_Finished) {
        if (!icon->childByTag(kFinishedMarkTag)) addEffect(icon, "wenhao", 1.0F, kFinishedMarkTag, 100);
        icon->removeChildByTag(kUnderwayMarkTag);
        StatsCollector::getInstance()->onEvent("10200", 0, 0, 0, 0);
    } else {
        if (!icon->childByTag(kUnderwayMarkTag)) addEffect(icon, "tanhao", 1.0F, kUnderwayMarkTag, 200);
        icon->removeChildByTag(kFinishedMarkTag);
    }
}

// The flag must be cleared first, or checkTaskIcon would see a busy column and start nothing.
void UserMainUIView::onTaskIconActionComplete() {
    _iconBusy = false;
    checkTaskIcon();
}

void UserMainUIView::checkTaskIcon() {
    // A queued change that finds nothing to animate must not leave the rest waiting.
    while (!_iconBusy && (!_pendingRemovals.empty() || !_pendingCreations.empty())) {
        // Removals go before creations. With 3 waiting to leave and 7 waiting to enter, 3 slides
        // out first and sets the busy flag, which ends the loop; the end of that slide comes back
        // here for 7.
        if (!_pendingRemovals.empty()) {
            const TaskId id = _pendingRemovals.front();
            // The id leaves the queue before it is handled, so a change that comes to nothing
            // isn't tried again and the loop is sure to end.
            _pendingRemovals.pop_front();
            deleteTaskListIcon(id);
        } else {
            const TaskId id = _pendingCreations.front();
            _pendingCreations.pop_front();
            createTaskListIcon(id);
        }
    }
}
