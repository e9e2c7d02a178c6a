#pragma once

#include "framework/ControllerBase.h"

class BoxViewBase;
class WarehouseInfo;

// The warehouse box and the warehouse's upgrade, and the main UI's goods arrow that points at it.
class WarehouseController : public ControllerBase {
public:
    WarehouseController() = default;
    // Takes the taps on its floors from the building controller; ready at once.

    void clickWarehouse();
    void clickUpgradeWarehouse(BoxViewBase* box, WarehouseInfo* warehouse);
    // Shows the goods arrow exactly when the warehouse can be upgraded now.
    void onReceiveStuff(int id);
};
