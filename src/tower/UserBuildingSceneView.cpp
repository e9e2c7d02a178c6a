/*
 * Runs the scene of the player's own tower. Entering starts the music and schedules the resource
 * load; once that completes, the pools are filled and the building and sky are added. Leaving
 * cancels a pending load, removes both views and then disposes of the pools. The init steps leave
 * an existing view alone and the remove steps null their pointers, so repeating either does no
 * harm.
 */
#include "tower/UserBuildingSceneView.h"

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Scheduler.h"
#include "framework/GameMusic.h"
#include "framework/ViewResourceManage.h"
#include "tower/views/BuildingView.h"
#include "tower/views/BuildingViewPool.h"
#include "tower/views/TowerFigures.h"

namespace {

const std::vector<ViewResourceItem>& towerResources() {
    static const std::vector<ViewResourceItem> items = {
        {"light_effect/ck_mov", RES_ARMATURE_XML},     {"light_effect/newfloor_hint", RES_ARMATURE_XML},
        {"resident/10001", RES_ARMATURE_JSON},         {"resident/20001", RES_ARMATURE_JSON},
        {"resident/30004", RES_ARMATURE_JSON},         {"resident/resident_batch", RES_PLIST_KEEP},
        {"floors/floor_bottom_batch", RES_PLIST_KEEP}, {"floors/floor_top_batch", RES_PLIST_KEEP},
        {"floors/floor_num_batch", RES_PLIST_KEEP},
    };
    return items;
}

}  // namespace

UserBuildingSceneView::~UserBuildingSceneView() {
    // The scheduled load captures this, so it must not outlive the scene, even if onExitScene
    // never ran.
    engine::Scheduler::instance().unscheduleAll(static_cast<const engine::Object*>(this));
}

void UserBuildingSceneView::onEnterScene() {
    setBackgroundMusic({"bg_1", "bg_2"});
    engine::Scheduler::instance().scheduleOnce([this](float) { loadResources(towerResources()); },
                                               static_cast<const engine::Object*>(this), 0.0F, kLoadKey);
    SceneViewBase::onEnterScene();
}

void UserBuildingSceneView::onExitScene() {
    // The scene can be left before the load has fired. The target needs the same cast as in
    // scheduleOnce to match.
    engine::Scheduler::instance().unscheduleAll(static_cast<const engine::Object*>(this));
    removeSky();
    removeBuilding();
    // The pools go only after removeAllFloors has taken the floor views down.
    BuildingViewPool::getInstance()->dispose();
    TowerFiguresPort::get().disposePool();
    GameMusic::getInstance()->stopBackground();
    SceneViewBase::onExitScene();
}

void UserBuildingSceneView::onLoadComplete() {
    // Both pools are set up before initBuilding, whose initFloor creates the floors.
    BuildingViewPool::getInstance()->init();
    TowerFiguresPort::get().initPool();
    initBuilding();
    initSky();
    SceneViewBase::onLoadComplete();
}

void UserBuildingSceneView::initBuilding() {
    if (_buildingView) return;
    _buildingView = UserBuildingView::create();
    if (!_buildingView) return;
    // Order 100 keeps the building in front of the sky at 0, although the sky is added later.
    addChild(_buildingView, 100);
    _buildingView->initFloor();
}

void UserBuildingSceneView::removeBuilding() {
    if (!_buildingView) return;
    _buildingView->removeAllFloors();
    _buildingView->removeFromParent();
    _buildingView = nullptr;
}

void UserBuildingSceneView::initSky() {
    if (_sky) return;
    _sky = engine::Sprite::create("floors/building_bg.png");
    if (!_sky) return;
    addChild(_sky, 0);
    _sky->setAnchor({0, 0});
    _sky->setPosition(0, 0);
    const engine::Size window = engine::Director::instance().windowSize();
    const engine::Size size = _sky->contentSize();
    // Each axis is scaled by itself, so the picture fills the window without keeping its
    // proportions: 320 wide in a 640 window gives 2. The test avoids dividing by zero.
    if (size.width > 0 && size.height > 0) _sky->setScale(window.width / size.width, window.height / size.height);
}

void UserBuildingSceneView::removeSky() {
    if (!_sky) return;
    _sky->removeFromParent();
    _sky = nullptr;
}

void UserBuildingSceneView::guideMoveScene() {
    if (!_buildingView) return;
    const float x = _buildingView->position().x;
    // The tower starts 1000 below its resting place and rises to y 0 in three seconds, keeping its
    // x.
    _buildingView->setPosition(x, -1000);
    engine::runAction(_buildingView, engine::action::moveTo(3.0F, {x, 0}));
}
