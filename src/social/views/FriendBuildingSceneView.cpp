/*
 * Builds the visited tower's scene in stages and takes it down again. Entering only schedules the
 * resource loading; once that completes, the view pools are set up, then the tower and the sky,
 * and the base class is told last. Leaving cancels pending loading, removes both views and only
 * then disposes of the pools. The init and remove methods test their pointer, so repeating one is
 * harmless.
 */
#include "social/views/FriendBuildingSceneView.h"

#include <vector>

#include "engine/Director.h"
#include "engine/Scheduler.h"
#include "framework/GameMusic.h"
#include "framework/ViewResourceManage.h"
#include "residents/views/ResidentViewPool.h"
#include "tower/views/BuildingView.h"
#include "tower/views/BuildingViewPool.h"

namespace {

const std::vector<ViewResourceItem>& sceneResources() {
    // Being static, the list is built once and the returned reference stays valid for the whole
    // run.
    static const std::vector<ViewResourceItem> items = {
        {"light_effect/ck_mov", RES_ARMATURE_XML},     {"light_effect/newfloor_hint", RES_ARMATURE_XML},
        {"light_effect/basement", RES_ARMATURE_XML},   {"resident/10001", RES_ARMATURE_JSON},
        {"resident/20001", RES_ARMATURE_JSON},         {"resident/30004", RES_ARMATURE_JSON},
        {"resident/resident_batch", RES_PLIST_KEEP},   {"floors/floor_top_batch", RES_PLIST_KEEP},
        {"floors/floor_bottom_batch", RES_PLIST_KEEP}, {"floors/floor_num_batch", RES_PLIST_KEEP},
    };
    return items;
}

}  // namespace

void FriendBuildingSceneView::onEnterScene() {
    setBackgroundMusic({"bg_1", "bg_2"});
    // The scene controller sets the loaded call-back after this returns; loading from the next
    // frame on keeps resources cached by an earlier scene from reporting before that.
    engine::Scheduler::instance().scheduleOnce([this](float) { loadResources(sceneResources()); },
                                               static_cast<const engine::Object*>(this), 0.0F, kLoadKey);
    SceneViewBase::onEnterScene();
}

FriendBuildingSceneView::~FriendBuildingSceneView() {
    // Covers a scene destroyed without onExitScene: the scheduled lambda captures this and must
    // not run afterwards. The cast has to give the same target pointer that scheduleOnce received.
    engine::Scheduler::instance().unscheduleAll(static_cast<const engine::Object*>(this));
}

void FriendBuildingSceneView::onLoadComplete() {
    // The pools are initialised before initBuilding, the reverse of the order in onExitScene.
    BuildingViewPool::getInstance()->init();
    ResidentViewPool::getInstance()->init();
    initBuilding();
    initSky();
    SceneViewBase::onLoadComplete();
}

void FriendBuildingSceneView::onExitScene() {
    // If the scene is left before the next frame, this stops the loading from starting at all.
    engine::Scheduler::instance().unscheduleAll(static_cast<const engine::Object*>(this));
    removeSky();
    removeBuilding();
    BuildingViewPool::getInstance()->dispose();
    ResidentViewPool::getInstance()->dispose();
    GameMusic::getInstance()->stopBackground();
    SceneViewBase::onExitScene();
}

void FriendBuildingSceneView::initBuilding() {
    if (_buildingView) return;
    _buildingView = FriendBuildingView::create();
    // A failed create leaves the pointer null, so a later call tries again.
    if (!_buildingView) return;
    addChild(_buildingView, kBuildingZ);
    _buildingView->initFloor();
}

void FriendBuildingSceneView::removeBuilding() {
    if (!_buildingView) return;
    _buildingView->removeAllFloors();
    _buildingView->removeFromParent();
    // The parent held the view, so the pointer must not be used once it is detached; null also
    // lets initBuilding make a new one.
    _buildingView = nullptr;
}

void FriendBuildingSceneView::initSky() {
    if (_sky) return;
    _sky = engine::Sprite::create(kSkyImage);
    if (!_sky) return;
    addChild(_sky, 0);
    _sky->setAnchor({0, 0});
    _sky->setPosition(0, 0);
    const engine::Size window = engine::Director::instance().windowSize();
    const engine::Size size = _sky->contentSize();
    // Width and height are scaled separately, so the image fills the window without keeping its
    // proportions: 320x960 in a 640x960 window is scaled by 2 and 1. The test avoids dividing by
    // zero for an image without a size.
    if (size.width > 0 && size.height > 0) _sky->setScale(window.width / size.width, window.height / size.height);
}

void FriendBuildingSceneView::removeSky() {
    if (!_sky) return;
    _sky->removeFromParent();
    _sky = nullptr;
}
