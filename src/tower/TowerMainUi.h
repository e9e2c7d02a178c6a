#pragma once

#include "framework/Port.h"

// The main UI above the tower library, as the floor controllers drive it.
class TowerMainUi {
public:
    virtual ~TowerMainUi() = default;
    // The warehouse's upgrade arrow.
    virtual void setGoodsArrowVisible(bool visible) = 0;
};

// Without the main UI there is nothing to show.
class NullTowerMainUi final : public TowerMainUi {
public:
    void setGoodsArrowVisible(bool) override {}
};

using TowerMainUiPort = Port<TowerMainUi, NullTowerMainUi>;
