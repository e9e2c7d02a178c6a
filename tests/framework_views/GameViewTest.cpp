/*
 * Exercises GameView, which keeps one engine scene with layers at fixed depths and places the
 * current scene view, the current UI view and a list of boxes in them. Boxes are created by number
 * through BoxRegistry, and lookups by type or tag return the newest match. The loading box is a
 * special case: opening it hides the top layer, and removing it shows the layer again and lets the
 * tutorial port check its step. The fixture registers test views and records the tutorial's calls,
 * so results are read from counters and records.
 */
#include "ViewsFixture.h"

#include <gmock/gmock.h>

#include "framework/BoxArgs.h"
#include "framework/BoxViewBase.h"
#include "framework/ConfirmBoxView.h"
#include "framework/GameView.h"
#include "framework/LoadingBox.h"
#include "framework/SceneViewBase.h"
#include "framework/UIViewBase.h"
#include "tests/common/RecordingTutorial.h"
#include "TestBoxes.h"

namespace {

class GameViewTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        registerTestViews();
        // These are static, so counts or a forced init failure would otherwise carry over from one
        // test to the next.
        TestScene::entered = TestScene::exited = 0;
        TestScene::failInit = false;
    }
    void TearDown() override {
        // Drops the scoped tutorial port before the base tears down. Left to the fixture's
        // destructor, it would stay in place throughout the base tear-down.
        tutorial.reset();
        ViewsTest::TearDown();
    }
    // Must be declared before tutorial, which is built from it. Members are destroyed in reverse
    // order, so the record outlives the port that writes to it.
    TutorialRecord record;
    std::unique_ptr<TutorialPort::Scoped> tutorial = recordTutorial(record);
};

TEST_F(GameViewTest, LayersSitInTheirFixedOrderUnderOneScene) {
    GameView* view = GameView::getInstance();
    engine::Scene* scene = view->getScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(engine::Director::instance().runningScene(), scene);
    struct Layer {
        engine::Node* node;
        int z;
    } layers[] = {
        {view->getSceneLayer(), 10}, {view->getUILayer(), 20}, {view->getBoxLayer(), 30}, {view->getTopLayer(), 40}};
    for (const auto& l : layers) {
        ASSERT_NE(l.node, nullptr);
        EXPECT_EQ(l.node->parent(), scene);
        EXPECT_EQ(l.node->z(), l.z);
        // A layer's tag repeats its depth, which lets the order check further down identify
        // children by tag alone.
        EXPECT_EQ(l.node->tag(), l.z);
    }
    engine::Sprite* img = view->getNormalImg();
    ASSERT_NE(img, nullptr) << "the loading picture shows from the start";
    EXPECT_TRUE(img->isVisible());
    // 25 lies above the UI layer at 20 and below the box layer at 30, so the picture covers the UI
    // while boxes still appear over it.
    EXPECT_EQ(img->z(), 25);
    EXPECT_EQ(img->tag(), 25);
    EXPECT_EQ(img->anchor(), (engine::Vec2{0, 0}));
    // The picture is stretched to 1080 by 1920 whatever the size of its file. A picture 540 wide,
    // for example, would need a scaleX of 2.
    EXPECT_FLOAT_EQ(img->scaleX() * img->contentSize().width, 1080);
    EXPECT_FLOAT_EQ(img->scaleY() * img->contentSize().height, 1920);
    std::vector<int> order;
    for (engine::Node* n : scene->children()) order.push_back(n->tag());
    EXPECT_THAT(order, testing::ElementsAre(10, 20, 25, 30, 40));
    view->setNormalImgVisible(false);
    EXPECT_FALSE(img->isVisible());
    view->setNormalImgVisible(true);
    // Hiding keeps the sprite, so showing it again must give back the same pointer and not a new
    // picture.
    EXPECT_EQ(view->getNormalImg(), img);
}

TEST_F(GameViewTest, AStartedSceneIsReplacedAndAMissingLoadingPictureIsSkipped) {
    engine::Scene* splash = engine::Scene::create();
    // A scene is already running before GameView exists, so getInstance has to replace it instead
    // of starting the first one.
    engine::Director::instance().runFirst(splash);
    privateOnly();
    putPng("login/loading.png", 0, 0);
    GameView* view = GameView::getInstance();
    EXPECT_EQ(engine::Director::instance().runningScene(), view->getScene());
    EXPECT_EQ(view->getNormalImg(), nullptr) << "a picture of no size is never divided by";
    // With no picture, the visibility call must neither touch the null sprite nor create one.
    view->setNormalImgVisible(false);
    EXPECT_EQ(view->getNormalImg(), nullptr);
}

TEST_F(GameViewTest, ShowingTheCurrentSceneTypeAgainDoesNothing) {
    GameView* view = GameView::getInstance();
    view->showScene(GameView::SCENE_USER_BUILDING);
    SceneViewBase* first = view->getCurScene();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parent(), view->getSceneLayer());
    EXPECT_EQ(TestScene::entered, 1);
    view->showScene(GameView::SCENE_USER_BUILDING);
    EXPECT_EQ(view->getCurScene(), first);
    // Still 1: the counter shows that the second call did not build and enter another scene.
    EXPECT_EQ(TestScene::entered, 1);

    view->removeCurScene();
    EXPECT_EQ(TestScene::exited, 1);
    EXPECT_EQ(view->getCurScene(), nullptr);
    EXPECT_EQ(view->getCurSceneType(), GameView::SCENE_NONE);
    // Removal reset the type to SCENE_NONE. Had it kept the old type, this call would be taken for
    // a repeat and show nothing.
    view->showScene(GameView::SCENE_USER_BUILDING);
    EXPECT_NE(view->getCurScene(), nullptr);
    EXPECT_EQ(TestScene::entered, 2);
    view->removeCurScene();
    // The second removal finds no scene, so exited goes from 1 to 2 and not to 3.
    view->removeCurScene();
    EXPECT_EQ(TestScene::exited, 2);
}

TEST_F(GameViewTest, AFailedSceneIsRecordedButCanBeShownAgainAfterRemoval) {
    GameView* view = GameView::getInstance();
    TestScene::failInit = true;
    view->showScene(GameView::SCENE_LOGIN);
    EXPECT_EQ(view->getCurScene(), nullptr);
    // The type is recorded although init failed and no view exists, so removeCurScene has work to
    // do even when getCurScene is null: it clears the type before the retry.
    EXPECT_EQ(view->getCurSceneType(), GameView::SCENE_LOGIN);
    TestScene::failInit = false;
    view->removeCurScene();
    view->showScene(GameView::SCENE_LOGIN);
    EXPECT_NE(view->getCurScene(), nullptr) << "start-up would wait for ever otherwise";

    view->removeCurScene();
    // A number without a scene behaves like a failed one: the type is recorded and the view stays
    // null.
    view->showScene(static_cast<GameView::enum_SceneType>(9));
    EXPECT_EQ(view->getCurSceneType(), 9);
    EXPECT_EQ(view->getCurScene(), nullptr);
}

TEST_F(GameViewTest, UIViewsComeFromTheirFactories) {
    GameView* view = GameView::getInstance();
    UIViewBase* ui = view->showUIView(GameView::UI_MAIN);
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->parent(), view->getUILayer());
    EXPECT_EQ(view->getCurUIView(), ui);
    // Unlike showScene, an unknown type here leaves the current view in place and reports the
    // failure by returning null.
    EXPECT_EQ(view->showUIView(static_cast<GameView::enum_UIType>(5)), nullptr);
    EXPECT_EQ(view->getCurUIView(), ui);
    view->removeCurUIView();
    EXPECT_EQ(view->getCurUIView(), nullptr);
    EXPECT_TRUE(view->getUILayer()->children().empty());
    // Removing again with nothing shown must be harmless.
    view->removeCurUIView();
}

TEST_F(GameViewTest, EveryBoxNumberIsCreatedThroughTheRegistryAndNoOtherIs) {
    GameView* view = GameView::getInstance();
    // The range starts 10 below the first number and ends 9 past the last, and it also crosses the
    // gap from 1042 to 1049.
    for (int type = 990; type <= 1060; ++type) {
        // 1000 to 1041 gives 42 numbers, and 1050 and 1051 bring the total to the 44 expected
        // after the loop. A new box number has to be added both here and in those totals.
        const bool registered = (type >= 1000 && type <= 1041) || type == 1050 || type == 1051;
        BoxViewBase* box = view->createBoxView(static_cast<GameView::enum_BoxType>(type), GameView::BOX_ZORDER_NORMAL);
        if (!registered) {
            EXPECT_EQ(box, nullptr) << type;
            continue;
        }
        ASSERT_NE(box, nullptr) << type;
        EXPECT_EQ(box->getBoxType(), type);
        // -1 is the tag of a box that has not been given one.
        EXPECT_EQ(box->getBoxTag(), -1);
        EXPECT_FALSE(box->isVisible()) << type << " starts hidden";
        EXPECT_EQ(box->parent(), view->getBoxLayer());
        EXPECT_EQ(box->z(), 1000);
        EXPECT_EQ(view->getTopBox(), box);
        // Two numbers must produce the framework's real box classes; the others come back as
        // recording boxes.
        if (type == 1000) {
            EXPECT_NE(dynamic_cast<ConfirmBoxView*>(box), nullptr);
        } else if (type == 1027) {
            EXPECT_NE(dynamic_cast<LoadingBox*>(box), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<RecordingBox*>(box), nullptr);
        }
    }
    EXPECT_EQ(view->getBoxList().size(), 44u);
    EXPECT_EQ(BoxRegistry::size(), 44u);
    // 1045 is not an accepted box number and 1001 is already taken, so both calls are refused.
    EXPECT_FALSE(BoxRegistry::add(1045, [] { return RecordingBox::create(); }));
    EXPECT_FALSE(BoxRegistry::add(1001, [] { return RecordingBox::create(); })) << "the first stays";
    view->removeAllBox();
}

TEST_F(GameViewTest, LookupsFindTheMostRecentBox) {
    GameView* view = GameView::getInstance();
    EXPECT_EQ(view->getTopBox(), nullptr);
    EXPECT_EQ(view->getTopBoxType(), 0);
    // Shop, house, shop gives the types 1001, 1005, 1001. With a shop at either end, a search from
    // the oldest box would return a different pointer from a search from the newest.
    BoxViewBase* shop1 = view->createBoxView(GameView::BOX_SHOP, GameView::BOX_ZORDER_NORMAL);
    BoxViewBase* house = view->createBoxView(GameView::BOX_HOUSE, GameView::BOX_ZORDER_NORMAL);
    BoxViewBase* shop2 = view->createBoxView(GameView::BOX_SHOP, GameView::BOX_ZORDER_NORMAL);
    EXPECT_EQ(view->getTopBox(), shop2);
    EXPECT_EQ(view->getBoxByType(GameView::BOX_SHOP), shop2);
    EXPECT_EQ(view->getTopBoxType(), 1001);
    // All three boxes still carry the tag -1, so a tie between tags also goes to the newest.
    EXPECT_EQ(view->getBoxByTag(-1), shop2);
    shop1->setBoxTag(5);
    EXPECT_EQ(view->getBoxByTag(5), shop1);
    EXPECT_EQ(view->getBoxByTag(6), nullptr);
    view->removeBox(shop2);
    EXPECT_EQ(view->getTopBoxType(), 1005);
    EXPECT_EQ(view->getBoxByType(GameView::BOX_SHOP), shop1);
    view->removeBox(shop2);  // no longer open: left alone
    EXPECT_EQ(view->getBoxList().size(), 2u);
    (void)house;
}

TEST_F(GameViewTest, TheLoadingBoxHidesTheTopLayerWhileOpen) {
    GameView* view = GameView::getInstance();
    engine::Node* guide = engine::Node::create();
    // The tutorial supplies this node as its overlay. Asking twice must not attach it twice, hence
    // the single child of the top layer below.
    record.overlay = guide;
    EXPECT_EQ(view->getGuideView(), guide);
    EXPECT_EQ(view->getGuideView(), guide);
    EXPECT_EQ(guide->parent(), view->getTopLayer());
    EXPECT_EQ(view->getTopLayer()->children().size(), 1u);

    BoxViewBase* loading = view->createBoxView(GameView::BOX_LOADING, GameView::BOX_ZORDER_NORMAL);
    EXPECT_FALSE(view->getTopLayer()->isVisible());
    view->removeBox(loading);
    EXPECT_TRUE(view->getTopLayer()->isVisible());

    // Clearing the whole list is a separate way for a loading box to go, and it must restore the
    // layer just as removeBox does.
    view->createBoxView(GameView::BOX_LOADING, GameView::BOX_ZORDER_NORMAL);
    view->removeAllBox();
    EXPECT_TRUE(view->getTopLayer()->isVisible());
    view->getTopLayer()->setVisible(false);
    view->removeAllBox();
    EXPECT_TRUE(view->getTopLayer()->isVisible()) << "shown even without a loading box";
}

TEST_F(GameViewTest, ALoadingBoxGoingLetsTheTutorialCheckItsStep) {
    GameView* view = GameView::getInstance();
    // A reference, so each expectation below reads the live count and not a copy taken here.
    const int& checks = record.uncovered;
    BoxViewBase* shop = view->createBoxView(GameView::BOX_SHOP, GameView::BOX_ZORDER_NORMAL);
    view->removeBox(shop);
    EXPECT_EQ(checks, 0) << "other boxes are closed through the box controller, which checks";
    BoxViewBase* loading = view->createBoxView(GameView::BOX_LOADING, GameView::BOX_ZORDER_NORMAL);
    view->removeBox(loading);
    EXPECT_EQ(checks, 1);
}

TEST_F(GameViewTest, RemovingAllBoxesClosesThemOldestFirst) {
    GameView* view = GameView::getInstance();
    // The list is static and the fixture's set-up does not clear it, so entries from earlier tests
    // are dropped here.
    RecordingBox::closed.clear();
    BoxViewBase* a = view->createBoxView(GameView::BOX_SHOP, GameView::BOX_ZORDER_NORMAL);
    BoxViewBase* b = view->createBoxView(GameView::BOX_BAG, GameView::BOX_ZORDER_NORMAL);
    BoxViewBase* c = view->createBoxView(GameView::BOX_TASK, GameView::BOX_ZORDER_NORMAL);
    (void)a, (void)b, (void)c;
    view->removeAllBox();
    // The boxes were opened as 1001, 1033, 1031. Sorting by number would give 1001, 1031, 1033, so
    // this order can come only from the order of creation.
    EXPECT_THAT(RecordingBox::closed, testing::ElementsAre(1001, 1033, 1031));
    EXPECT_TRUE(view->getBoxList().empty());
    EXPECT_TRUE(view->getBoxLayer()->children().empty());
}

TEST_F(GameViewTest, AFailingLoadingBoxLeavesTheTopLayerShown) {
    privateOnly();
    expectedErrors = 1;  // the missing layout
    GameView* view = GameView::getInstance();
    EXPECT_EQ(view->createBoxView(GameView::BOX_LOADING, GameView::BOX_ZORDER_NORMAL), nullptr);
    // When creation fails there is no box whose removal could show the layer again, so a failure
    // must not leave it hidden.
    EXPECT_TRUE(view->getTopLayer()->isVisible());
    EXPECT_TRUE(view->getBoxList().empty());
}

}  // namespace
