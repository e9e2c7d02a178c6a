#include <gtest/gtest.h>

#include "mining/MiningRegistry.h"
#include "progress/GuideController.h"
#include "tower/BuildingController.h"
#include "tower/UserBuildingSceneView.h"
#include "tower/views/BuildingView.h"
#include "tower/views/BuildingViewPool.h"
#include "tower/views/RoofBasementViews.h"
#include "tests/mining_views/MiningViewsFixture.h"

// The whole way in: the basement tap, the confirm box, the scene with its resources, the pit and
// the HUD; and the way from auto to manual mining and back.
class MiningSceneTest : public MiningViewsTest {
protected:
    void SetUp() override {
        MiningViewsTest::SetUp();
        registerMining();
        controllers.create(Controllers::scene);
        controllers.create(Controllers::building);
    }
    void TearDown() override {
        GameView::getInstance()->removeCurScene();
        MiningViewsTest::TearDown();
    }
    MiningSceneView* scene() const { return dynamic_cast<MiningSceneView*>(GameView::getInstance()->getCurScene()); }
    void loaded() {
        // Until the pit is built and the loading box has gone.
        for (int i = 0; i < 600 && !(scene() && scene()->getMiningView() && !openBox(GameView::BOX_LOADING)); ++i)
            engine::test::runFrames(1);
    }
};

TEST_F(MiningSceneTest, TheBasementTapEntersThePitWithItsHud) {
    MinerInfo* miner = caught(5001);
    Controllers::building->clickBasement();
    BoxViewBase* confirm = openBox(GameView::BOX_CONFIRM);
    ASSERT_NE(confirm, nullptr);
    press(seekShown(confirm, "btn_sure"));
    ASSERT_NE(scene(), nullptr);
    EXPECT_EQ(GameView::getInstance()->getCurSceneType(), GameView::SCENE_MINING);
    EXPECT_EQ(scene()->getMiningView(), nullptr) << "built once the resources are in";
    EXPECT_NE(dynamic_cast<MiningUIView*>(GameView::getInstance()->getCurUIView()), nullptr);
    loaded();
    ASSERT_NE(scene()->getMiningView(), nullptr);
    EXPECT_EQ(scene()->getPlaylist().size(), 2u);
    EXPECT_EQ(mining->getMineralMatrix().size(), 6u) << "a fresh field";
    MineralBatchView* minerals = scene()->getMiningView()->getMineralLayer();
    EXPECT_EQ(minerals->getSprites().size(), 6u);
    EXPECT_NE(scene()->getMiningView()->getMinerLayer()->childByTag(miner->uid), nullptr);

    // Manual mining replaces scene and HUD; its tip box waits for the dig.
    press(seek(GameView::getInstance()->getCurUIView(), "dig_begin"));
    loaded();
    EXPECT_NE(dynamic_cast<MiningManualUIView*>(GameView::getInstance()->getCurUIView()), nullptr);
    ASSERT_NE(scene()->getMiningView(), nullptr);
    EXPECT_NE(openBox(GameView::BOX_MINING_MANUAL_TIP), nullptr);
    // Leaving the scene takes the pit with it.
    MiningSceneView* current = scene();
    current->onExitScene();
    EXPECT_EQ(current->getMiningView(), nullptr);
}

// The tutorial's three pit conditions read the mode through the links the pit's registration
// fills: auto mode, then manual, then crazy.
TEST_F(MiningSceneTest, TheTutorialsPitConditionsFollowTheMode) {
    auto holds = [](int type) { return GuideConditionChecks().at(type)(0, nullptr); };
    auto expectHolding = [&](const char* stage, bool autoMode, bool manual, bool crazy) {
        SCOPED_TRACE(stage);
        EXPECT_EQ(holds(19), autoMode);
        EXPECT_EQ(holds(20), manual);
        EXPECT_EQ(holds(21), crazy);
    };
    expectHolding("no pit shown", false, false, false);
    caught(5001);
    Controllers::building->clickBasement();
    press(seekShown(openBox(GameView::BOX_CONFIRM), "btn_sure"));
    loaded();
    ASSERT_NE(scene(), nullptr);
    expectHolding("auto", true, false, false);
    press(seek(GameView::getInstance()->getCurUIView(), "dig_begin"));
    loaded();
    ASSERT_TRUE(mining->getIsManualScoop());
    expectHolding("manual", false, true, false);
    mining->getOwnMiner()->setScoopState(MinerScoopState_Crazy);
    expectHolding("crazy", false, true, true);
    mining->getOwnMiner()->setScoopState(MinerScoopState_Manual);
    GameView::getInstance()->removeCurScene();
    expectHolding("back on the tower", false, false, false);
}

// The way a player goes in: the tower scrolled down to its open basement, as the tutorial's
// basement step scrolls it, and a tap on the part of the basement picture the tutorial points at.
TEST_F(MiningSceneTest, ATapOnTheTowersOpenBasementAsksToEnterThePit) {
    for (const char* sheet :
         {"floors/floor_bottom_batch.plist", "floors/floor_top_batch.plist", "floors/floor_num_batch.plist"})
        ASSERT_TRUE(engine::SpriteFrames::instance().addSheet(sheet)) << sheet;
    GameView::registerScene(GameView::SCENE_USER_BUILDING, [] { return UserBuildingSceneView::create(); });
    Models::building->activateBasement();
    GameView* game = GameView::getInstance();
    game->showScene(GameView::SCENE_USER_BUILDING);
    auto* tower = dynamic_cast<UserBuildingSceneView*>(game->getCurScene());
    ASSERT_NE(tower, nullptr);
    for (int i = 0; i < 600 && !(tower->getBuildingView() && !openBox(GameView::BOX_LOADING)); ++i)
        engine::test::runFrames(1);
    UserBuildingView* building = tower->getBuildingView();
    ASSERT_NE(building, nullptr);
    ASSERT_TRUE(building->getBasementView()->isActive());
    building->activateBasement(true, 0);
    seconds(6);
    engine::Node* area = seek(building->getBasementView(), "basement");
    ASSERT_NE(area, nullptr);
    press(area);
    BoxViewBase* confirm = openBox(GameView::BOX_CONFIRM);
    ASSERT_NE(confirm, nullptr) << "the tap reached the basement";
    press(seekShown(confirm, "btn_sure"));
    EXPECT_EQ(game->getCurSceneType(), GameView::SCENE_MINING);
    BuildingViewPool::destroyInstance();
}
