#pragma once

#include "framework/Port.h"

// The main UI above the tower library, as the tower's controllers drive it.
class TowerMainUi {
public:
    virtual ~TowerMainUi() = default;
    // The warehouse's upgrade arrow.
    virtual void setGoodsArrowVisible(bool visible) = 0;
    virtual void setGiftButtonVisible(bool visible) = 0;
    virtual void updateDailyRewardBtn() = 0;
    // The up and down buttons of a floor being moved.
    virtual void showFloorControl() = 0;
    virtual void closeFloorControl() = 0;
};

// Without the main UI there is nothing to show.
class NullTowerMainUi final : public TowerMainUi {
public:
    void setGoodsArrowVisible(bool) override {}
    void setGiftButtonVisible(bool) override {}
    void updateDailyRewardBtn() override {}
    void showFloorControl() override {}
    void closeFloorControl() override {}
};

using TowerMainUiPort = Port<TowerMainUi, NullTowerMainUi>;
