#pragma once

#include "engine/SpriteFrames.h"
#include "engine/TestHooks.h"
#include "framework/GameView.h"
#include "tower/UserBuildingSceneView.h"
#include "tower/views/BuildingViewPool.h"

// The own tower's scene for a test over the game's models: the floors' sprite sheets loaded and the
// scene class registered (a registration stays for the rest of the program); the pool of tower
// views goes with the object.
class OwnTowerScene {
public:
    OwnTowerScene() {
        for (const char* sheet :
             {"floors/floor_bottom_batch.plist", "floors/floor_top_batch.plist", "floors/floor_num_batch.plist"})
            loaded_ = engine::SpriteFrames::instance().addSheet(sheet) && loaded_;
        GameView::registerScene(GameView::SCENE_USER_BUILDING, [] { return UserBuildingSceneView::create(); });
    }
    ~OwnTowerScene() { BuildingViewPool::destroyInstance(); }
    OwnTowerScene(const OwnTowerScene&) = delete;
    OwnTowerScene& operator=(const OwnTowerScene&) = delete;

    // Every sheet was found.
    bool loaded() const { return loaded_; }
    // Shows the scene and runs frames, 600 at the most, until its tower view is built and no box is
    // open; null when there is no scene.
    static UserBuildingSceneView* show() {
        GameView* game = GameView::getInstance();
        game->showScene(GameView::SCENE_USER_BUILDING);
        auto* scene = dynamic_cast<UserBuildingSceneView*>(game->getCurScene());
        for (int i = 0; scene && i < 600 && !(scene->getBuildingView() && game->getBoxList().empty()); ++i)
            engine::test::runFrames(1);
        return scene;
    }

private:
    bool loaded_ = true;
};
