/*
 * Links the elevator call to the own tower's view, which is looked up at each call, so registering
 * may come before any tower is shown.
 */
#include "tower/views/TowerViewsRegistry.h"

#include "framework/GameView.h"
#include "tower/ControllerLinks.h"
#include "tower/FloorInfoBase.h"
#include "tower/UserBuildingSceneView.h"
#include "tower/views/BuildingView.h"
#include "tower/views/FloorViewBase.h"

namespace {

// The own tower's view, when the own-tower scene is current and loaded.
UserBuildingView* towerView()
{
    return FloorViewBase::ownTowerView();
}

}  // namespace

void registerTowerViews()
{
    auto& controllers = ControllerLinks::get();
    // An entry already filled is kept, whoever set it.
    if (!controllers.moveElevator)
        controllers.moveElevator = [](int state) {
            if (UserBuildingView* view = towerView())
                view->moveElevator(static_cast<UserBuildingView::enum_ElevatorState>(state));
        };
}
