/*
 * Declares a scene that shows a tower in front of a sky image, both created after the scene's
 * resources have loaded and removed when it is left.
 */
#pragma once

#include "engine/Sprite.h"
#include "framework/SceneViewBase.h"

class FriendBuildingView;

// The visited player's tower (scene type 3), drawn from the models, which hold that player's
// save while the visit lasts.
class FriendBuildingSceneView : public SceneViewBase {
public:
    static FriendBuildingSceneView* create() { return engine::create<FriendBuildingSceneView>(); }
    ~FriendBuildingSceneView() override;
    const char* typeName() const override { return "FriendBuildingSceneView"; }

    static constexpr const char* kSkyImage = "floors/building_bg.png";
    static constexpr int kBuildingZ = 100;
    static constexpr const char* kLoadKey = "FriendBuildingSceneView::load";

    void onEnterScene() override;
    void onExitScene() override;
    void onLoadComplete() override;

    void initBuilding();
    void initSky();
    void removeBuilding();
    void removeSky();

    FriendBuildingView* getBuildingView() const { return _buildingView; }
    engine::Sprite* getSky() const { return _sky; }

private:
    // Both pointers refer to children held by the scene tree and are not deleted here. Null means
    // not built, so callers of the getters must expect it before loading completes and after the
    // scene is left.
    FriendBuildingView* _buildingView = nullptr;
    engine::Sprite* _sky = nullptr;
};
