#pragma once

#include "framework/Port.h"

// The main UI's items the scenes reach; the UI controller that performs them lives above the
// framework.
class MainUiItems {
public:
    virtual ~MainUiItems() = default;
    // The back key, which the UI controller hands to the Java side.
    virtual void clickBack() = 0;
};

// Without the UI controller the back key does nothing.
class NullMainUiItems final : public MainUiItems {
public:
    void clickBack() override {}
};

using MainUiItemsPort = Port<MainUiItems, NullMainUiItems>;
