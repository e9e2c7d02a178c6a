#pragma once

#include <functional>

#include "framework/ControllerBase.h"

// The one dispatch of the main screen's actions: a UI item id becomes a call on the controller,
// box or platform service that handles it. It holds no state.
class UIController : public ControllerBase {
public:
    enum UIItemIndex : int {
        ITEM_COIN = 0,
        ITEM_DIAMOND = 1,
        ITEM_GOODS = 2,
        ITEM_SETTING = 3,
        ITEM_FRIENDS = 5,
        ITEM_SHOP = 6,
        ITEM_PAY = 7,
        ITEM_MENU = 8,
        ITEM_GIFT = 9,
        ITEM_DAILY = 10,
        ITEM_BAG = 11,
        ITEM_FIRST_RECHARGE = 12,
        ITEM_ELEVATOR = 13,
        ITEM_ELEVATOR_CLOSE = 14,
        ITEM_ELEVATOR_UP_STOP = 15,
        ITEM_ELEVATOR_UP = 16,
        ITEM_ELEVATOR_DOWN_STOP = 17,
        ITEM_ELEVATOR_DOWN = 18,
        ITEM_TODO = 22,
        ITEM_ACHIEVEMENT = 23,
        ITEM_TASK = 24,
        ITEM_ALL_RESIDENTS = 25,
        ITEM_USER_INFO = 26,
        ITEM_ELEVATOR_LEVEL = 27,
        ITEM_WAREHOUSE = 28,
        ITEM_FLY = 29,
        ITEM_ADS = 31,
        ITEM_BACK = 32,
        ITEM_MORE_GAMES = 33,
        ITEM_GIFT_ID = 34,
        ITEM_ABOUT = 35,
        ITEM_NOTICE = 36,
        ITEM_GIFT_CODE = 37,
        ITEM_RATE = 38,
    };
    static constexpr int kBackItem = ITEM_BACK;
    static constexpr int kLastItem = ITEM_RATE;

    UIController() = default;
    void init(const std::function<void(int)>& done) override;
    // Performs the item; taskGroup is read by item 24 only (the group whose tasks it shows).
    void clickItem(int item, int taskGroup = 0);
    void onClickRateButton();
    // The menu's and the achievement button's red points, when the main UI is current.
    void updateHomeItemNoticeState();
};
