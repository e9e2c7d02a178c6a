#include "tower/views/TowerViewsRegistry.h"

#include "framework/GameView.h"
#include "tower/BuildingController.h"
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
    auto& links = BuildingController::links();
    if (!links.addFastDecorateBtn)
        links.addFastDecorateBtn = [](DecoratingFloorInfo* floor) {
            if (UserBuildingView* view = towerView()) view->addFastDecorateBtn(floor);
        };
    if (!links.removeFastDecorateBtn)
        links.removeFastDecorateBtn = [] {
            if (UserBuildingView* view = towerView()) view->removeFastDecorateBtn();
        };
    if (!links.startMoveBuilding)
        links.startMoveBuilding = [](int number) {
            if (UserBuildingView* view = towerView()) view->startMoveBuilding(number);
        };
    if (!links.startSwapFloor)
        links.startSwapFloor = [](FloorInfoBase* floor) {
            if (UserBuildingView* view = towerView()) view->startSwapFloor(floor);
        };
    if (!links.swapFloorComplete)
        links.swapFloorComplete = [] {
            if (UserBuildingView* view = towerView()) view->swapFloorComplete();
        };
    if (!links.floorMoveTodo)
        links.floorMoveTodo = [](int number) {
            if (UserBuildingView* view = towerView()) view->floorMoveTodo(number);
        };
    auto& controllers = ControllerLinks::get();
    if (!controllers.moveElevator)
        controllers.moveElevator = [](int state) {
            if (UserBuildingView* view = towerView())
                view->moveElevator(static_cast<UserBuildingView::enum_ElevatorState>(state));
        };
}
