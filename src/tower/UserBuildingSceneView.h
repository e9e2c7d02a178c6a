#pragma once

#include "engine/Sprite.h"
#include "framework/SceneViewBase.h"

class UserBuildingView;

// The own tower (scene type 2). Its resources are loaded on the frame after it enters, so the
// scene controller has set the loaded call-back by then.
class UserBuildingSceneView : public SceneViewBase {
public:
    static UserBuildingSceneView* create() { return engine::create<UserBuildingSceneView>(); }
    ~UserBuildingSceneView() override;
    const char* typeName() const override { return "UserBuildingSceneView"; }
    bool init() override { return SceneViewBase::init(); }
    void onEnterScene() override;
    void onExitScene() override;
    void onLoadComplete() override;

    void initBuilding();
    void initSky();
    void removeBuilding();
    void removeSky();
    void guideMoveScene();

    UserBuildingView* getBuildingView() const { return _buildingView; }
    engine::Sprite* getSky() const { return _sky; }

    static constexpr const char* kLoadKey = "UserBuildingSceneView::load";

private:
    UserBuildingView* _buildingView = nullptr;
    engine::Sprite* _sky = nullptr;
};
