/*
 * Hands the game view and the box registry a factory for each mining screen, keyed by its id, so
 * registering creates no view and each one is made when its factory is called.
 */
#include "mining/views/MiningViewsRegistry.h"

#include "framework/BoxArgs.h"
#include "framework/BoxViewBase.h"
#include "framework/GameView.h"
#include "framework/UIViewBase.h"
#include "mining/views/MiningBoxes.h"
#include "mining/views/MiningSceneView.h"
#include "mining/views/MiningUIViews.h"

namespace {

template <class Box>
BoxRegistry::Factory boxFactory() {
    // The cast fixes the lambda's return type to the base pointer, whatever Box is.
    return [] { return static_cast<BoxViewBase*>(Box::create()); };
}

}  // namespace

void registerMiningViews() {
    // Every registry keeps the first entry, so a second call changes nothing.
    GameView::registerScene(GameView::SCENE_MINING,
                            [] { return static_cast<SceneViewBase*>(MiningSceneView::create()); });
    GameView::registerUIView(GameView::UI_MINING, [] { return static_cast<UIViewBase*>(MiningUIView::create()); });
    GameView::registerUIView(GameView::UI_MINING_MANUAL,
                             [] { return static_cast<UIViewBase*>(MiningManualUIView::create()); });
    // The miner box stands for the whole group: if it is already registered, the other four are
    // taken to be so and are skipped.
    if (BoxRegistry::find(GameView::BOX_MANAGE_MINER)) return;
    BoxRegistry::add(GameView::BOX_MANAGE_MINER, boxFactory<ManageMinerBox>());
    BoxRegistry::add(GameView::BOX_CATCH_FRIENDS, boxFactory<CatchFriendsBox>());
    BoxRegistry::add(GameView::BOX_MINERAL_TOOL_UPGRADE, boxFactory<MineralToolUpgradeBox>());
    BoxRegistry::add(GameView::BOX_MINING_MANUAL_REWARD, boxFactory<MiningManualRewardBox>());
    BoxRegistry::add(GameView::BOX_MINING_MANUAL_TIP, boxFactory<MiningManualTipBox>());
}
