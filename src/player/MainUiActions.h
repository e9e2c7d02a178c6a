#pragma once

#include "framework/Port.h"

// The main UI's items that open what lives above the player library: the mall, the friends'
// street, the achievements and the tasks.
class MainUiActions {
public:
    virtual ~MainUiActions() = default;
    // The mall at a tab; recharge 1 opens it on the diamond offers.
    virtual void openMall(int tab, int recharge) = 0;
    virtual void showNoviceGift() = 0;
    virtual void showFriendList() = 0;
    virtual void showAchievements() = 0;
    virtual void showTasks(int group) = 0;
};

// Without the subsystems above, their items do nothing.
class NullMainUiActions final : public MainUiActions {
public:
    void openMall(int, int) override {}
    void showNoviceGift() override {}
    void showFriendList() override {}
    void showAchievements() override {}
    void showTasks(int) override {}
};

using MainUiActionsPort = Port<MainUiActions, NullMainUiActions>;
