#include "tower/UserBuildingSceneView.h"

#include "engine/Scheduler.h"
#include "framework/ViewResourceManage.h"

UserBuildingSceneView::~UserBuildingSceneView()
{
    engine::Scheduler::instance().unscheduleAll(static_cast<const engine::Object*>(this));
}

void UserBuildingSceneView::onEnterScene()
{
    SceneViewBase::onEnterScene();
    setBackgroundMusic({"bg_1", "bg_2"});
    engine::Scheduler::instance().scheduleOnce(
        [this](float) {
            // The tower's own pictures and animations join this list with the tower view.
            ViewResourceManage::getInstance()->load({}, [this] { onLoadComplete(); }, false);
        },
        static_cast<const engine::Object*>(this), 0.0f, kLoadKey);
}

void UserBuildingSceneView::onExitScene()
{
    engine::Scheduler::instance().unscheduleAll(static_cast<const engine::Object*>(this));
    SceneViewBase::onExitScene();
}

void UserBuildingSceneView::onLoadComplete()
{
    SceneViewBase::onLoadComplete();
}
