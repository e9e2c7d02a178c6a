/*
 * Opens the warehouse box, sells the upgrade to the next level and keeps the main UI's goods arrow
 * in step. The price is the stuff list of the current level, which is also what getIsAbleToUpgrade
 * checks.
 */
#include "tower/WarehouseController.h"

#include "tower/ControllerHelpers.h"
#include "tower/TowerMainUi.h"
#include "tower/TowerEvents.h"

void WarehouseController::clickWarehouse() {
    if (Controllers::box) Controllers::box->showBox(GameView::BOX_WAREHOUSE);
}

void WarehouseController::clickUpgradeWarehouse(BoxViewBase*, WarehouseInfo* warehouse) {
    BuildingInfo* building = TowerModel::building;
    if (!building || !warehouse || building->getWarehouse() != warehouse) return;
    WarehouseCfg* level = warehouse->getLevel();
    // The top level has nothing to pay for.
    if (!level || !level->next) return;
    std::map<int, long> price;
    for (const auto& [id, count] : level->stuff) price[id] = static_cast<long>(count);
    const int uid = warehouse->getUid();
    towerctl::payFor(
        [this, uid, level] {
        auto* warehouse = towerctl::floorByUid<WarehouseInfo>(uid);
        // The price belongs to the captured level. If the warehouse has moved on since, the
        // callback changes nothing, so one price cannot buy a different step.
        if (!warehouse || warehouse->getLevel() != level) return false;
        warehouse->upgradeLevel();
        TowerEventsPort::get().upgradeWarehouse(warehouse);
        // The new level has its own stuff list, so the arrow is worked out again; the id is
        // ignored.
        onReceiveStuff(0);
        return true;
        },
        price);
}

void WarehouseController::onReceiveStuff(int) {
    BuildingInfo* building = TowerModel::building;
    WarehouseInfo* warehouse = building ? building->getWarehouse() : nullptr;
    // At the top level there is nothing to upgrade to, whatever the player holds.
    const bool upgradable =
        warehouse && warehouse->getLevel() && warehouse->getLevel()->next && warehouse->getIsAbleToUpgrade();
    TowerMainUiPort::get().setGoodsArrowVisible(upgradable);
}
