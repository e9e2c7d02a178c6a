/*
 * Turns a tap on the main screen into a call on whatever handles it: a controller, a box, the port
 * for actions above this layer, or the native side. clickItem does the routing with one switch,
 * and the controller and model pointers are checked at the point of use, so a tap that comes while
 * one is missing does nothing. The red points are refreshed separately, by
 * updateHomeItemNoticeState, and only if the main view is the current one.
 */
#include "player/UIController.h"

#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/NativeInvoker.h"
#include "kit/periphery/LocalNotification.h"
#include "player/MainUiActions.h"
#include "player/Models.h"
#include "player/UserController.h"
#include "player/UserInfo.h"
#include "player/views/UserMainUIView.h"
#include "residents/ResidentController.h"
#include "tower/BuildingController.h"
#include "tower/ElevatorController.h"
#include "tower/WarehouseController.h"

void UIController::init(const std::function<void(int)>& done) {
    // The wrapper allows an empty done, since calling an empty std::function would throw.
    ControllerBase::init([done](int code) {
        if (done) done(code);
    });
}

namespace {

void showBox(GameView::enum_BoxType type) {
    // The last four arguments are the box's data and its answer call-backs; the boxes opened
    // through this helper are given none.
    if (Controllers::box) Controllers::box->showBox(type, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

void UIController::clickItem(int item, int taskGroup) {
    MainUiActions& above = MainUiActionsPort::get();
    // Read once for the elevator cases below, each of which checks it for null before the call.
    ElevatorController* elevator = Controllers::elevator;
    switch (item) {
    case ITEM_COIN:
    case ITEM_DIAMOND:
    case ITEM_PAY:
    // Opens the same mall as ITEM_SHOP, told apart by the second argument: 1 here, 0 there.
    case ITEM_FIRST_RECHARGE: above.openMall(0, 1); break;
    case ITEM_GOODS:
    case ITEM_WAREHOUSE:
        if (Controllers::warehouse) Controllers::warehouse->clickWarehouse();
        break;
    case ITEM_SETTING: showBox(GameView::BOX_SETTING); break;
    case ITEM_FRIENDS: above.showFriendList(); break;
    case ITEM_SHOP: above.openMall(0, 0); break;
    case ITEM_GIFT: above.showNoviceGift(); break;
    case ITEM_DAILY:
    case ITEM_ADS:
        if (Controllers::user) Controllers::user->clickDailyReward();
        break;
    case ITEM_BAG: showBox(GameView::BOX_BAG); break;
    case ITEM_ELEVATOR:
        if (elevator) elevator->clickElevator();
        break;
    case ITEM_ELEVATOR_CLOSE:
        if (elevator) elevator->cancelElevatorTask();
        break;
    case ITEM_ELEVATOR_UP_STOP:
        // onMoveElevator takes a code for direction and phase: 0 starts up, 1 stops up, 2 starts
        // down, 3 stops down. Swapping two of them would leave a released button without its stop.
        if (elevator) elevator->onMoveElevator(1);
        break;
    case ITEM_ELEVATOR_UP:
        if (elevator) elevator->onMoveElevator(0);
        break;
    case ITEM_ELEVATOR_DOWN_STOP:
        if (elevator) elevator->onMoveElevator(3);
        break;
    case ITEM_ELEVATOR_DOWN:
        if (elevator) elevator->onMoveElevator(2);
        break;
    case ITEM_TODO:
        if (Controllers::building) Controllers::building->clickTodo();
        break;
    case ITEM_ACHIEVEMENT: above.showAchievements(); break;
    case ITEM_TASK: above.showTasks(taskGroup); break;
    case ITEM_ALL_RESIDENTS:
        if (Controllers::resident) Controllers::resident->clickShowAllResident();
        break;
    case ITEM_USER_INFO:
        if (Controllers::user) Controllers::user->clickUserInfo();
        break;
    case ITEM_ELEVATOR_LEVEL:
        if (elevator) elevator->clickElevatorLevel();
        break;
    case ITEM_FLY: showBox(GameView::BOX_NEWBIES_ACCELERATION); break;
    case ITEM_BACK: NativeInvoker::getInstance()->invokeNativeAsync("backClick", nullptr); break;
    case ITEM_MORE_GAMES: NativeInvoker::getInstance()->invokeNativeAsync("moreGames", nullptr); break;
    case ITEM_NOTICE:
        if (Models::user) Models::user->toggleNotice();
        break;
    case ITEM_RATE: onClickRateButton(); break;
    default:
        // 4, 8, 19-21, 30, 34, 35, 37 and anything past 38: nothing to do.
        break;
    }
}

void UIController::onClickRateButton() {
    // On a channel with another name the tap has no effect.
    if (QD::MarketChannelConfMgr::getInstance()->getMarketChannelName() == "ios") AppRate::getInstance()->openRate();
}

void UIController::updateHomeItemNoticeState() {
    // The cast gives null both when there is no current view and when another view is shown, so
    // this can be called from any screen.
    auto* view = dynamic_cast<UserMainUIView*>(getGameView()->getCurUIView());
    if (!view) return;
    view->setMenuButtonRedPointVisible(UserMainUIView::isFinishedAnyAchievement());
    view->updateBtnState();
}
