/*
 * Exercises the moments when the loaded models are swapped under views that still draw them: a
 * visit to a friend, the way home, a visit that fails, a refresh of the friends list and a login
 * scene that cuts into a tower still loading. The fixture registers the tower scene and adds the
 * user, shop and building controllers to what the social fixture has set up. Helpers then show the
 * own tower or walk through the friend's detail box into the visited one, waiting on the live view
 * state between steps. The tests compare models and views by pointer as well as by value, so a
 * view left on a replaced model shows up.
 */
#include "SocialViewsFixture.h"

#include "config/TowerCfg.h"
#include "engine/Input.h"
#include "framework/ConfirmBoxView.h"
#include "player/UserController.h"
#include "player/views/PlayerViewsRegistry.h"
#include "player/views/UserMainUIView.h"
#include "social/views/FriendBuildingSceneView.h"
#include "social/views/FriendInfoBox.h"
#include "tower/BuildingController.h"
#include "tower/BuildingInfo.h"
#include "tower/ShopController.h"
#include "tower/ShopInfo.h"
#include "tower/UserBuildingSceneView.h"
#include "tower/views/BuildingView.h"
#include "tower/views/FloorViewBase.h"

// The own tower with its main UI, a friend to visit, and the controllers a tower's views call:
// every way the models are replaced while views still show them.
class ModelReplacementTest : public SocialViewsTest {
protected:
    // A fatal assertion in the base SetUp returns from that function alone. Without the check the
    // code below would go on with a server or player that never came up.
    void SetUp() override {
        SocialViewsTest::SetUp();
        if (HasFatalFailure()) return;
        GameView::registerScene(GameView::SCENE_USER_BUILDING, [] { return UserBuildingSceneView::create(); });
        registerPlayerViews();
        controllers.create(Controllers::user);
        controllers.make(Controllers::shop);
        controllers.make(Controllers::building);
    }
    void TearDown() override {
        // The views go before the base TearDown, because that one runs two more frames while it
        // closes the server, and no tower view should be drawing in them.
        GameView::getInstance()->removeAllBox();
        GameView::getInstance()->removeCurScene();
        GameView::getInstance()->removeCurUIView();
        SocialViewsTest::TearDown();
    }

    // Gives null both when no scene is up and when the scene is of another type, so it can be
    // polled while scenes change.
    static UserBuildingSceneView* ownScene() {
        return dynamic_cast<UserBuildingSceneView*>(GameView::getInstance()->getCurScene());
    }
    static FriendBuildingSceneView* friendScene() {
        return dynamic_cast<FriendBuildingSceneView*>(GameView::getInstance()->getCurScene());
    }
    // Until the own tower is drawn and its loading box has gone.
    static void ownTowerShown() {
        // The tower is awaited first, because having no loading box is also the state before a
        // load has opened one. A failed assertion here ends this helper, not the calling test.
        ASSERT_TRUE(pump([] { return ownScene() && ownScene()->getBuildingView(); }));
        ASSERT_TRUE(pump([] { return !GameView::getInstance()->getBoxByType(GameView::BOX_LOADING); }));
    }
    static void friendTowerShown() {
        ASSERT_TRUE(pump([] { return friendScene() && friendScene()->getBuildingView(); }));
        ASSERT_TRUE(pump([] { return !GameView::getInstance()->getBoxByType(GameView::BOX_LOADING); }));
    }
    // Every floor view of the shown tower draws a floor of the loaded tower.
    static void viewsShowTheLoadedFloors(BuildingViewBase* tower) {
        // The map's keys are floor numbers counted from 1 and the list is indexed from 0, so the
        // view of floor 5 must hold floors[4]. The upper bound is asserted before indexing.
        // Pointers are compared, so a view that kept a replaced floor model fails even if the
        // contents are equal.
        ASSERT_NE(tower, nullptr);
        const auto& floors = Models::building->getFloorList();
        for (auto& [number, view] : tower->getFloorViews()) {
            SCOPED_TRACE(number);
            ASSERT_LE(number, Models::building->getFloorCount());
            EXPECT_EQ(view->getFloor(), floors[static_cast<std::size_t>(number - 1)]);
        }
    }
    // Takes the first match in the table's own order; null when the table has no such shop.
    static FloorCfg* shopCfg() {
        for (auto& [id, cfg] : *Configures::floors)
            if (cfg->kind == FloorType_Shop && id < 20000) return cfg;
        return nullptr;
    }
    // The own save with a fifth floor: a shop whose sale is over, its gold waiting.
    void loadOwnWithFinishedShop() {
        // The save is taken from the running models as a document, gets one more floor and is
        // loaded again under the same uid. That already replaces the own models once, so the tests
        // call this before the tower is shown.
        FloorCfg* cfg = shopCfg();
        ASSERT_NE(cfg, nullptr);
        auto doc = Models::getSaveDoc();
        // A sale time of 100 against a total of 100 leaves nothing to wait for, and 50 gold is
        // ready to collect. The floor is copied with the save's allocator, so it no longer depends
        // on this small document.
        auto shop = gamedata::parse(R"({"number":5,"cfgId":)" + std::to_string(cfg->id) +
                                    R"(,"isActivated":true,"orderRoot":{"sellReceiveGoldCount":50,)"
                                    R"("sellCostGoodsCount":1,"sellCostTime":100,"sellTotalTime":100}})");
        (*doc)["building"]["floors"].PushBack(rapidjson::Value(*shop, doc->GetAllocator()), doc->GetAllocator());
        ASSERT_TRUE(Controllers::save->loadModels(*doc, uidA));
        ASSERT_NE(Models::building->getShop(5), nullptr);
    }
    void showOwnTower() {
        Controllers::scene->loadMainScene({});
        ownTowerShown();
    }
    // Needs a player who has uploaded a tower. The models switch first and the scene follows,
    // which is why the flag is awaited before the friend's tower.
    void visit(int uid) {
        befriend(uid);
        press(seek(openBox<FriendInfoBox>(GameView::BOX_FRIEND_INFO), "btn_enter"));
        ASSERT_TRUE(pump([] { return Models::isVisiting; }));
        friendTowerShown();
    }
};

TEST_F(ModelReplacementTest, AVisitWhileAMaterialWaitsPaysItToTheOwnPlayer) {
    uploadOwn();
    const int uidB = otherPlayer("B", "Bee", 40);
    // Comes after uploadOwn, so the copy sent there has no fifth floor, and before the tower is
    // shown, so the views are built on the reloaded models.
    loadOwnWithFinishedShop();
    showOwnTower();
    ASSERT_EQ(Models::user->getResourceCount(1001), 0);
    // Clicking the finished shop drops a material that stays pending until it is collected. The
    // count of 1001 is 0 before the click and must be 1 at the end, which shows that the visit
    // neither loses the drop nor pays it twice.
    Controllers::shop->clickShop(Models::building->getShop(5));
    ASSERT_FALSE(Models::building->getShop(5)->getPendingStuff().empty()) << "a material dropped";
    engine::test::runFrames(2);

    visit(uidB);
    social->clickBackHome();
    ownTowerShown();
    EXPECT_EQ(Models::user->getResourceCount(1001), 1) << "the waiting material went to the own player";
    EXPECT_TRUE(Models::building->getShop(5)->getPendingStuff().empty());
}

// A finger is held on the visited tower while the player goes home, so the scroll is still in
// progress when its floors are replaced.
TEST_F(ModelReplacementTest, GoingHomeWhileTheTowerScrollsTakesTheVisitedTowerDownAtOnce) {
    uploadOwn();
    // Tall enough to scroll: rough floors above the new game's four.
    const int uidB = otherPlayer("B", "Bee", 40, 4, [](rapidjson::Document& save) {
        auto& floors = save["building"]["floors"];
        // Runs from 5 to 12, adding eight floors to the four kept by otherPlayer, twelve in all.
        for (int n = 5; n <= 12; ++n) {
            auto rough = gamedata::parse(R"({"number":)" + std::to_string(n) + R"(,"cfgId":40001,"isActivated":true})");
            floors.PushBack(rapidjson::Value(*rough, save.GetAllocator()), save.GetAllocator());
        }
    });
    showOwnTower();
    visit(uidB);
    // Touch 7 goes down at y 600 and is dragged to 900 and 1500 without being lifted. One frame
    // then lets the scroll take effect before the way home is pressed.
    engine::Input::touchBegan(7, 540, 600);
    engine::Input::touchMoved(7, 540, 900);
    engine::Input::touchMoved(7, 540, 1500);
    engine::test::runFrames(1);
    social->clickBackHome();
    // Checked with no frame run in between: the scene and its UI must be gone by the time the call
    // returns, not on some later frame.
    EXPECT_EQ(GameView::getInstance()->getCurScene(), nullptr) << "gone before the visited models";
    EXPECT_EQ(GameView::getInstance()->getCurUIView(), nullptr);
    engine::test::runFrames(3);
    // The finger lifts after the view it first touched has gone, so the late event must find
    // nothing left to scroll.
    engine::Input::touchEnded(7, 540, 1500);
    ownTowerShown();
    viewsShowTheLoadedFloors(ownScene()->getBuildingView());
}

TEST_F(ModelReplacementTest, AVisitThisClientCannotBuildBringsTheOwnTowerBackOnTheOwnModels) {
    uploadOwn();
    // A save of a later game: a floor this client has no configuration for.
    const int uidB = otherPlayer("B", "Bee", 40, 4,
                                 [](rapidjson::Document& save) { save["building"]["floors"][3]["cfgId"] = 99999999; });
    showOwnTower();
    const long gold = Models::user->getResourceCount(ResourceId_Gold);
    // visit() would not do here, since it waits for Models::isVisiting and this visit ends with
    // the flag off. The test presses the button itself and waits for the notice instead.
    befriend(uidB);
    engine::test::LogCapture quiet;
    press(seek(openBox<FriendInfoBox>(GameView::BOX_FRIEND_INFO), "btn_enter"));
    ASSERT_TRUE(pump([this] { return !notices().empty(); }));
    EXPECT_FALSE(Models::isVisiting);
    // The own gold is back, so the models in use are the own player's again and not a half-loaded
    // friend's.
    EXPECT_EQ(Models::user->getResourceCount(ResourceId_Gold), gold);
    ASSERT_NE(ownScene(), nullptr) << "built again at once";
    EXPECT_EQ(notices(), std::vector<std::string>{info(SaveController::kVisitFailedText)});
    ASSERT_TRUE(pump([] { return ownScene() && ownScene()->getBuildingView(); }));
    viewsShowTheLoadedFloors(ownScene()->getBuildingView());
    // The floors answer a scroll and a tap from their new models.
    engine::Input::touchBegan(8, 540, 600);
    engine::Input::touchMoved(8, 540, 1200);
    engine::test::runFrames(3);
    engine::Input::touchEnded(8, 540, 1200);
    engine::test::runFrames(3);
    // Still the single notice from the failed visit: the scroll over the rebuilt floors has raised
    // no other.
    EXPECT_EQ(notices().size(), 1u);
}

TEST_F(ModelReplacementTest, TheFriendDetailBoxOutlivesAFriendsRefresh) {
    uploadOwn();
    const int uidB = otherPlayer("B", "Bee", 40);
    befriend(uidB);
    // The pointer is kept to prove later that the very same box is open, not a new one opened in
    // its place.
    auto* detail = openBox<FriendInfoBox>(GameView::BOX_FRIEND_INFO);
    // The quiet refresh replaces every snapshot, the detail box's profile with them.
    bool done = false;
    social->updateFriendsData([&] { done = true; });
    ASSERT_TRUE(pump([&] { return done; }));
    // Three seconds of frames let the box keep drawing after its data was replaced, which is when
    // a stale profile would be read.
    engine::test::runFor(3.0);
    EXPECT_EQ(openBox<FriendInfoBox>(GameView::BOX_FRIEND_INFO), detail);
    // One child means that the figure was neither dropped nor added a second time by the refresh.
    EXPECT_EQ(seek(detail, "point_employee")->childCount(), 1u) << "the figure still stands";
}

TEST_F(ModelReplacementTest, TheLoginSceneReplacingALoadingTowerLeavesNoLoadBehind) {
    // Different frame counts cut into the tower's load at different points, so the login scene
    // meets it in more than one state.
    for (int shownFrames : {1, 3, 5}) {
        SCOPED_TRACE(shownFrames);
        Controllers::scene->loadMainScene({});
        engine::test::runFrames(shownFrames);
        bool loginLoaded = false;
        Controllers::scene->loadLoginScene([&] { loginLoaded = true; });
        ASSERT_TRUE(pump([&] { return loginLoaded; }));
        // Thirty more frames give a leftover load the time to finish and show itself, by a busy
        // loader, a loading box or a changed scene.
        engine::test::runFrames(30);
        EXPECT_EQ(GameView::getInstance()->getCurSceneType(), GameView::SCENE_LOGIN);
        EXPECT_FALSE(ViewResourceManage::getInstance()->isBusy());
        EXPECT_EQ(GameView::getInstance()->getBoxByType(GameView::BOX_LOADING), nullptr);
        // Clears the login scene so that the next round does not start with one already up.
        GameView::getInstance()->removeCurScene();
    }
}
