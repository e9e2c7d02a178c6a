/*
 * Checks that the floor views and the elevator car follow the model and the player's input. A test
 * loads a tower from floor descriptions, shows it, then changes the model, posts a status, taps a
 * floor or lets time run, and reads the widgets the views hold. The views are looked up only after
 * the tower is shown. Several checks run no frame after the change, so they also require the view
 * to react within the call itself.
 */
#include "TowerViewsFixture.h"

#include "framework/BoxArgs.h"
#include "framework/BoxController.h"
#include "framework/BoxViewBase.h"
#include "framework/Controllers.h"
#include "framework/LightEffectView.h"
#include "tower/BuildingController.h"
#include "framework/Utils.h"
#include "tower/HouseInfo.h"
#include "tower/ShopController.h"
#include "tower/ShopInfo.h"
#include "tower/views/BatchFloorWidgets.h"
#include "tower/views/ElevatorView.h"
#include "tower/views/FloorShopView.h"
#include "tower/views/FloorViews.h"

namespace {

using FloorViewTest = TowerViewsTest;

// Stands in for the shop box of the tower's boxes: that it opened is the tap reaching the shop.
class ShopBoxStandIn : public BoxViewBase {
public:
    static ShopBoxStandIn* create() { return engine::create<ShopBoxStandIn>(); }
    bool init() override {
        if (!BoxViewBase::init()) return false;
        _showStyle = 1;
        return true;
    }
};

// The null in the employers list is a free bed: it counts among the four beds but not among the
// three taken, which gives "3/4" and 75 percent.
TEST_F(FloorViewTest, HouseShowsBedsTakenOverBeds) {
    BuildingInfo* building = loadTower(floor(3, 20001, true, R"(,"employers":[10001,10002,10003,null])"));
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    auto* view = dynamic_cast<FloorHouseView*>(tower->getFloorViewWithFloorNum(3));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isFloorEnable());
    EXPECT_EQ(view->getText()->getString(), "3/4");
    EXPECT_FLOAT_EQ(view->getBar()->getPercent(), 75);
    auto* house = building->getHouse(3);
    const auto before = house->getBeds().size();
    // Only the model is told. The text and the bar must follow before the call returns, as no
    // frame runs before they are read.
    house->expandCapacity();
    const auto beds = house->getBeds().size();
    ASSERT_GT(beds, before);
    EXPECT_EQ(view->getText()->getString(), "3/" + std::to_string(beds));
    // Three residents times 100 over the new number of beds: with 5 beds, for example, the bar
    // would stand at 60 percent.
    EXPECT_FLOAT_EQ(view->getBar()->getPercent(), 300.0f / static_cast<float>(beds));
}

TEST_F(FloorViewTest, DecoratingFloorCountsDownWhileOnScreen) {
    BuildingInfo* building =
        loadTower(floor(3, 50001, true, R"(,"costTime":0,"totalTime":90,"targetFloorCfgId":10001,"floorTotal":3)"));
    auto* decorating = dynamic_cast<DecoratingFloorInfo*>(building->getFloor(3));
    ASSERT_NE(decorating, nullptr);
    // Started before the tower is shown, so the view meets a countdown already under way: 90
    // seconds in total less 0 spent reads "1m30s".
    decorating->startDecorateTimer();
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    auto* view = dynamic_cast<FloorDecoratingView*>(tower->getFloorViewWithFloorNum(3));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getCountdown()->getText()->getString(), "1m30s");
    EXPECT_NE(view->getStepTimerId(), 0);
    // A floor under decoration never shows the sign of a floor not yet activated.
    EXPECT_EQ(view->getUnactivatedSprite(), nullptr);
    // Going off screen takes away the bar and the countdown's glyphs, but the decoration itself
    // goes on in the model.
    view->setFloorEnable(false);
    EXPECT_EQ(view->getProgress()->getBar(), nullptr);
    EXPECT_TRUE(view->getCountdown()->getText()->getGlyphs().empty());
    const long before = static_cast<long>(decorating->getDecorateLeftTime());
    engine::test::runFor(3.5);
    view->setFloorEnable(true);
    // Compared with the model's own time left, not a fixed text, so the check doesn't depend on
    // how the 3.5 seconds fall on the timer's steps.
    EXPECT_EQ(view->getCountdown()->getText()->getString(),
              Utils::timeSplit(static_cast<long>(decorating->getDecorateLeftTime()), "hms"));
    // Without this, a countdown that stood still would pass the comparison above.
    EXPECT_LT(decorating->getDecorateLeftTime(), before);
    // The view's own timer goes with it.
    frames(1);
    // Counted just before the removal and compared with itself less one, so timers belonging to
    // others don't matter as long as their number holds.
    const std::size_t timers = TimerManager::getInstance()->getTimerCount();
    tower->removeFloor(3);
    frames(1);
    EXPECT_EQ(tower->getFloorViewWithFloorNum(3), nullptr);
    EXPECT_EQ(TimerManager::getInstance()->getTimerCount(), timers - 1);
}

TEST_F(FloorViewTest, AFinishedDecorationSwapsInTheFinishedFloorsView) {
    BuildingInfo* building =
        loadTower(floor(3, 50001, true, R"(,"costTime":0,"totalTime":90,"targetFloorCfgId":10001,"floorTotal":3)"));
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    ASSERT_NE(dynamic_cast<FloorDecoratingView*>(tower->getFloorViewWithFloorNum(3)), nullptr);
    const std::size_t timers = TimerManager::getInstance()->getTimerCount();
    // Ends the decoration at once. The tower must have replaced the view by the time this returns,
    // since the next line already looks for a shop view under the same number.
    dynamic_cast<DecoratingFloorInfo*>(building->getFloor(3))->fastDecorate();
    auto* shop = dynamic_cast<FloorShopView*>(tower->getFloorViewWithFloorNum(3));
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(shop->getFloor(), building->getFloor(3));
    EXPECT_TRUE(shop->isFloorEnable());
    EXPECT_TRUE(shop->isVisible());
    // Floor 3 and the two floors below it, the warehouse and the hall: the old view was replaced,
    // not kept beside the new one.
    EXPECT_EQ(tower->getFloorViews().size(), 3u);
    // The finished shop waits for its first tap: the sign of a floor not yet activated.
    EXPECT_NE(shop->getUnactivatedSprite(), nullptr);
    frames(1);
    // At most as many timers as before the swap, so the decorating view's timer may not linger
    // next to a new one.
    EXPECT_LT(TimerManager::getInstance()->getTimerCount(), timers + 1);
}

TEST_F(FloorViewTest, ShopShowsOneSignForItsState) {
    // The third argument tells whether the floor is activated: floor 3 is, floor 4 is not. Both
    // are shops without workers, so the difference in their signs comes from activation.
    loadTower(floor(3, 10001, true, R"(,"workers":{},"shopLv":1)") + "," +
              floor(4, 10002, false, R"(,"workers":{},"shopLv":1)"));
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    auto* open = dynamic_cast<FloorShopView*>(tower->getFloorViewWithFloorNum(3));
    auto* closed = dynamic_cast<FloorShopView*>(tower->getFloorViewWithFloorNum(4));
    ASSERT_NE(open, nullptr);
    ASSERT_NE(closed, nullptr);
    // No workers and no order: the closed view only.
    EXPECT_NE(open->getCloseView(), nullptr);
    EXPECT_EQ(open->getIdelIcon(), nullptr);
    EXPECT_EQ(open->getSellFinishIcon(), nullptr);
    EXPECT_EQ(open->getSellTimerId(), 0);
    // Not activated yet: the unactivated sign and no state sign.
    EXPECT_NE(closed->getUnactivatedSprite(), nullptr);
    EXPECT_EQ(closed->getCloseView(), nullptr);
    // Off screen every sign goes back to the pool.
    open->setFloorEnable(false);
    // The signs for the shop's state go, while the node named "ShopIcon" stays a child of the
    // view, as the last check shows.
    EXPECT_EQ(open->getCloseView(), nullptr);
    EXPECT_EQ(open->getElevatorBg(), nullptr);
    EXPECT_NE(engine::findByName(open, "ShopIcon"), nullptr);
}

TEST_F(FloorViewTest, DroppedMaterialsWaitOnTheFloorUntilTapped) {
    BuildingInfo* building = loadTower(floor(3, 10001, true, R"(,"workers":{},"shopLv":1)"));
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    // The last tap has to travel from the tower to the shop box, so this test needs controllers
    // that the others in this file do without.
    controllers.create(Controllers::building);
    controllers.create(Controllers::shop);
    controllers.create(Controllers::box);
    static const bool registered = BoxRegistry::add(
        GameView::BOX_SHOP, [] { return ShopBoxStandIn::create(); },
        [](BoxViewBase* box, const BoxArgs&) { box->BoxViewBase::showBox(); });
    ASSERT_TRUE(registered);
    auto shopBoxOpen = [] { return GameView::getInstance()->getBoxByType(GameView::BOX_SHOP) != nullptr; };
    auto* view = dynamic_cast<FloorShopView*>(tower->getFloorViewWithFloorNum(3));
    ASSERT_NE(view, nullptr);
    ShopInfo* shop = building->getShop(3);
    postStatus(ShopStatus_StuffDropped, shop, {.stuff = 1001});
    postStatus(ShopStatus_StuffDropped, shop, {.stuff = 1002});
    ASSERT_EQ(view->getMaterialAnimations().size(), 2u);
    MaterialReceiveAnimation* a = view->getMaterialAnimations()[0];
    MaterialReceiveAnimation* b = view->getMaterialAnimations()[1];
    // Time enough for both drops to land; they are tapped only once they stand.
    engine::test::runFor(0.6);
    EXPECT_EQ(a->getAction(), MATERIAL_ACTION_STAND);
    EXPECT_EQ(b->getAction(), MATERIAL_ACTION_STAND);

    // One tap picks up one material, the earliest dropped first. The click animation then has 0.4
    // seconds to end, after which that material leaves the list and the other moves to index 0.
    tower->floorClick(3, {});
    EXPECT_FALSE(shopBoxOpen()) << "picking up a material opens no shop box";
    EXPECT_EQ(a->getAction(), MATERIAL_ACTION_CLICK);
    EXPECT_EQ(b->getAction(), MATERIAL_ACTION_STAND);
    engine::test::runFor(0.4);
    ASSERT_EQ(view->getMaterialAnimations().size(), 1u);
    EXPECT_EQ(view->getMaterialAnimations()[0], b);
    tower->floorClick(3, {});
    EXPECT_EQ(b->getAction(), MATERIAL_ACTION_CLICK);
    engine::test::runFor(0.4);
    EXPECT_TRUE(view->getMaterialAnimations().empty());
    // With nothing left on the floor, the same tap now reaches the shop and opens its box.
    tower->floorClick(3, {});
    EXPECT_TRUE(shopBoxOpen());
}

TEST_F(FloorViewTest, ActivationGivesTheSignBack) {
    BuildingInfo* building = loadTower(floor(3, 40001, false));
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    FloorViewBase* view = tower->getFloorViewWithFloorNum(3);
    ASSERT_NE(view->getUnactivatedSprite(), nullptr);
    // Activation swaps one thing for another within the call: the sign is let go and an effect
    // appears. The effect hangs in the tower's animation layer, not under the floor's view.
    building->getFloor(3)->setActivated();
    EXPECT_EQ(view->getUnactivatedSprite(), nullptr);
    ASSERT_NE(view->getActivationEffect(), nullptr);
    EXPECT_EQ(view->getActivationEffect()->parent(), tower->getAnimationLayer());
}

// Only floor 3 is described here, yet the tower has a warehouse on floor 1. Its level text is a
// child of the tower's element layer, so looking through the view's own children would not find
// it.
TEST_F(FloorViewTest, WarehouseShowsItsLevelInTheElementLayer) {
    loadTower(floor(3, 40001));
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    auto* view = dynamic_cast<FloorWarehouseView*>(tower->getFloorViewWithFloorNum(1));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getLevelText()->text(), "Lv.1");
    EXPECT_EQ(view->getLevelText()->parent(), tower->getElementLayer());
}

// Adds nothing to the fixture; it gives the elevator tests a suite name of their own.
class ElevatorViewTest : public TowerViewsTest {};

TEST_F(ElevatorViewTest, HeldButtonAcceleratesEachFrameUpToTheTopSpeed) {
    tallTower(20);
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    ElevatorView* car = tower->getElevatorView();
    const float a = car->getAcceleration();
    // 3 * 1080 / 480 is 6.75, the speed gained in one frame. After the four frames below the car
    // moves at 27.
    EXPECT_FLOAT_EQ(a, 3 * 1080.0f / 480.0f);
    tower->moveElevator(UserBuildingView::UP_PRESSED);
    for (int k = 1; k <= 4; ++k) {
        frames(1);
        EXPECT_FLOAT_EQ(car->getVelocity(), a * static_cast<float>(k));
    }
    // Far more frames than the climb to top speed should take. The speed must then stay at its
    // cap, the car must not pass its upper bound, and it still counts as steered because the
    // button was never released.
    for (int k = 0; k < 400; ++k) frames(1);
    EXPECT_FLOAT_EQ(car->getVelocity(), car->getMaxSpeed());
    EXPECT_LE(car->position().y, car->getUpperBound());
    EXPECT_TRUE(car->isSteered());
}

TEST_F(ElevatorViewTest, ReleasedBetweenFloorsItSettlesOnTheLowerOne) {
    tallTower(20);
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    ElevatorView* car = tower->getElevatorView();
    // Floors are 360 high, so 900 lies halfway between 720 and 1080. The three frames of upward
    // push then carry the car away from the lower floor, yet it must come back to 720.
    car->setPosition(car->position().x, 360 * 2.5f);
    tower->moveElevator(UserBuildingView::UP_PRESSED);
    frames(3);
    tower->moveElevator(UserBuildingView::UP_RELEASED);
    // The limit of 300 frames keeps a car that never settles from hanging the test; the state
    // check after the loop then fails instead.
    for (int k = 0; k < 300 && car->getState() != ElevatorView::IDLE; ++k) frames(1);
    EXPECT_EQ(car->getState(), ElevatorView::IDLE);
    EXPECT_FALSE(car->isSteered());
    EXPECT_NEAR(car->position().y, 720, 1);
    EXPECT_EQ(car->getCurrentAction(), ElevatorView::ACTION_WAIT);
}

}  // namespace
