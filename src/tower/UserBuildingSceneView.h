#pragma once

#include "framework/SceneViewBase.h"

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

    static constexpr const char* kLoadKey = "UserBuildingSceneView::load";
};
