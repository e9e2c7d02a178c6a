/*
 * Runs the player's own tower frame by frame on game time and checks what moves in it: the swap
 * lights, the tutorial slide, the elevator car, the scrolls to a floor, floor pictures on the
 * screen's edge and the opening basement. A test builds a tower from JSON floors, shows it,
 * changes the model or calls the view, lets frames pass and then reads positions, movements and
 * children back from the nodes. Expected scroll positions come either from the floor height of 360
 * and the 1080 by 1920 window or from a first run of the view's own scroll. Order matters: the
 * tower has to be loaded before it is shown, and a change shows up after at least a frame unless a
 * test checks it at once.
 */
#include "TowerViewsFixture.h"
#include "FakeFigures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "engine/AsyncLoads.h"
#include "engine/Input.h"
#include "engine/Label.h"
#include "engine/Object.h"
#include "engine/Textures.h"
#include "engine/ui/Widgets.h"
#include "framework/Controllers.h"
#include "framework/LightEffectView.h"
#include "tower/BuildingController.h"
#include "tower/ElevatorController.h"
#include "tower/ElevatorInfo.h"
#include "tower/FloorInfoBase.h"
#include "tower/ResidentInfo.h"
#include "tower/ShopInfo.h"
#include "tower/views/ElevatorView.h"
#include "tower/views/FloorViewBase.h"
#include "tower/views/RoofBasementViews.h"

namespace {

// The own tower with its building controller, resident figures stood in by plain nodes and the
// passenger's tips recorded.
class TowerViewMotionTest : public TowerViewsTest {
protected:
    // The fixture's set-up comes first because the building controller is created through its
    // controllers; the to-do test then reaches that controller as Controllers::building.
    void SetUp() override {
        TowerViewsTest::SetUp();
        controllers.create(Controllers::building);
    }
    void TearDown() override { TowerViewsTest::TearDown(); }

    // The scroll offset of the tower: 0 at its bottom, and more negative the higher the view
    // looks. With floor 1 at the bottom of the window it is 0; 360 points further up it is -360.
    static float innerY(UserBuildingView* tower) { return tower->getScrollInnerContainer()->position().y; }

    // Frames until the car stands still (at most ten seconds of game time).
    static void untilIdle(ElevatorView* car) {
        // Running out of frames ends the loop without a failure, so a caller has to check
        // afterwards where the car stands.
        for (int i = 0; i < 600 && car->getState() != ElevatorView::IDLE; ++i) frames(1);
    }

    // Declared before floorTips, since members are initialised in this order and the reference
    // below reaches into figures.fake.
    InstalledFigures figures;
    std::vector<std::pair<engine::Node*, int>>& floorTips = figures.fake->floorTips;
};

// The path under which a floor's picture is loaded and cached, so 20001 gives
// "floors/floor_20001.png". The same string finds it among the pending loads, completes it and
// looks it up in the textures.
std::string picture(int cfgId) { return "floors/floor_" + std::to_string(cfgId) + ".png"; }

// One tower serves both cases: first the shop on floor 12 with no partner in reach, then the one
// on floor 3 with its partner on floor 4. The second case is read before and after a swap of
// floors, to see that the lights keep to their shops.
TEST_F(TowerViewMotionTest, SwapLightsMarkTheMovingFloorAndItsPartnersWithTheirBonus) {
    // 10001 and 10005 are shops of one group; 10003 stands too far from its partner 10001.
    std::string floors = floor(3, 10001) + "," + floor(4, 10005);
    // Appended piece by piece: "," + std::string is a -Werror=restrict false positive of GCC 12 at -O3.
    for (int n = 5; n <= 11; ++n) floors.append(",").append(floor(n, 40001));
    BuildingInfo* building = loadTower(floors + "," + floor(12, 10003));
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    engine::Node* layer = tower->getAnimationLayer();
    // Collected anew at each call, since the lights change with each swap begun. Hidden lights are
    // left out, so an empty result does not yet mean that they are gone from the layer.
    auto lights = [&] {
        std::vector<SwapFloorLightView*> out;
        for (engine::Node* child : layer->children())
            if (auto* light = dynamic_cast<SwapFloorLightView*>(child); light && light->isVisible())
                out.push_back(light);
        return out;
    };
    // The words in front of the percentage; the full text is checked as this prefix, the number
    // and "%".
    const std::string bonusText = cfgAt(Configures::infos, static_cast<InfoKey>(21201));

    // A shop without a partner nearby: one plain light on it.
    tower->floorMoveToCenter(12, false);
    tower->startSwapFloor(building->getFloor(12));
    auto alone = lights();
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0]->getAction(), SWAP_LIGHT_SHOW);
    EXPECT_EQ(alone[0]->getArmature()->currentMovement(), "floor_mov");
    // A floor's light stands at the floor's lower edge, 360 * (n - 1): for floor 12 that is 3960.
    EXPECT_FLOAT_EQ(alone[0]->position().y, 360 * 11);
    // A plain light may have no gold icon at all or a hidden one; both look the same to the
    // player.
    EXPECT_TRUE(alone[0]->getGoldIcon() == nullptr || !alone[0]->getGoldIcon()->isVisible());

    // A shop next to its partner: the second light with the bonus on both, and they follow the
    // move.
    tower->startSwapFloor(building->getFloor(3));
    frames(1);  // the earlier manager goes with the frame's releases
    // Step 0 reads the lights where the swap began, step 1 after the floors have changed places.
    // The move is made at the end of step 0, so both steps share the same checks.
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step);
        auto both = lights();
        ASSERT_EQ(both.size(), 2u);
        std::vector<float> heights;
        for (SwapFloorLightView* light : both) {
            EXPECT_EQ(light->getAction(), SWAP_LIGHT_GOLD);
            EXPECT_EQ(light->getArmature()->currentMovement(), "floor_mov2");
            EXPECT_TRUE(light->getArmature()->isLooping());
            ASSERT_NE(light->getGoldIcon(), nullptr);
            EXPECT_TRUE(light->getGoldIcon()->isVisible());
            EXPECT_FLOAT_EQ(light->getGoldIcon()->position().x, 80);
            EXPECT_FLOAT_EQ(light->getGoldIcon()->position().y, 211);
            heights.push_back(light->position().y);
        }
        // Each light names its own shop's bonus.
        for (std::size_t i = 0; i < both.size(); ++i) {
            // Back from height to floor number: 720 / 360 + 1 is 3 and 1080 / 360 + 1 is 4. This
            // ties a light to its shop whatever the order of the layer's children.
            const int number = static_cast<int>(heights[i] / 360) + 1;
            auto* shop = dynamic_cast<ShopInfo*>(building->getFloor(number));
            ASSERT_NE(shop, nullptr) << number;
            // Cut to a whole number, because the light's text is compared character by character.
            // The check for more than 0 keeps a missing bonus from passing as "0%".
            const int percent = static_cast<int>(shop->getCooperateShopAddition() * 100);
            EXPECT_GT(percent, 0);
            EXPECT_EQ(both[i]->getAddText()->text(), bonusText + std::to_string(percent) + "%");
        }
        // The children's order says nothing about height, so the heights are sorted before they
        // are compared with a fixed list. The loop above has to come first, as it pairs heights[i]
        // with both[i].
        std::sort(heights.begin(), heights.end());
        if (step == 0) {
            EXPECT_EQ(heights, (std::vector<float>{360 * 2, 360 * 3}));
            building->moveFloor(3, 5);  // the moving shop goes up past its partner
            frames(1);
        } else {
            // Floors 3 and 5 have changed places and the partner stayed on 4, so the lights stand
            // at 1080 and 1440. The two shops are still neighbours, now with the moving one on
            // top.
            EXPECT_EQ(heights, (std::vector<float>{360 * 3, 360 * 4}));
        }
    }

    tower->swapFloorComplete();
    EXPECT_TRUE(lights().empty());
    // Looks at the children themselves, as lights() would also come back empty if the lights were
    // merely hidden.
    for (engine::Node* child : layer->children()) EXPECT_EQ(dynamic_cast<SwapFloorLightView*>(child), nullptr);
}

// The slide covers 1000 points in 3 s, so it is sampled at the start, halfway, just before the end
// and at the end. A slide with easing could pass at the ends; the tight check near the middle and
// the one at 2.9 s pin down its speed and length.
TEST_F(TowerViewMotionTest, TheTutorialSlidesTheTowerUpFromBelowInThreeSeconds) {
    loadTower(floor(3, 40001));
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    auto* scene = dynamic_cast<UserBuildingSceneView*>(GameView::getInstance()->getCurScene());
    ASSERT_NE(scene, nullptr);
    // Remembered because the slide is to change the height alone; the last check compares it.
    const float x = tower->position().x;
    scene->guideMoveScene();
    EXPECT_FLOAT_EQ(tower->position().y, -1000);
    // runFor gives back the number of frames it ran; times the length of a frame this is the time
    // really passed, which may differ a little from 1.5 s. At exactly 1.5 s the tower would be at
    // -500.
    const double half = engine::test::runFor(1.5) * engine::test::kFrame;
    EXPECT_NEAR(tower->position().y, -1000 + 1000 * half / 3.0, 1.0) << "even speed";
    engine::test::runFor(1.4);
    // 2.9 s are over, so about 33 points are left. The last 0.1 s must then bring it to 0 exactly.
    EXPECT_LT(tower->position().y, 0);
    engine::test::runFor(0.1);
    EXPECT_FLOAT_EQ(tower->position().y, 0);
    EXPECT_FLOAT_EQ(tower->position().x, x);
}

// Steers the car up, lets go and then cancels its task, comparing the scroll with the car's height
// in each phase. The scroll is tied to the car until it comes to rest after the release, and no
// longer on the way home.
TEST_F(TowerViewMotionTest, TheTowerFollowsTheCarOnlyWhileThePlayerSteersIt) {
    tallTower(20);
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    ElevatorView* car = tower->getElevatorView();
    tower->moveElevator(UserBuildingView::UP_PRESSED);
    // Climbs until the car is a whole floor past the window's middle at 960, so that both halves
    // of the rule below are met: the tower standing still at first and then following. The limit
    // of 1200 frames ends the loop if the car never gets there.
    for (int i = 0; i < 1200 && car->position().y < 960 + 360; ++i) {
        frames(1);
        // The car stays at the middle of the view, which never scrolls below floor 1.
        ASSERT_FLOAT_EQ(innerY(tower), std::min(960 - car->position().y, 0.0f)) << "frame " << i;
    }
    ASSERT_GE(car->position().y, 960 + 360) << "the car climbed past the middle of the window";
    tower->moveElevator(UserBuildingView::UP_RELEASED);
    // Letting go does not stop the car at once; it runs on to rest, and the tower has to stay with
    // it until then.
    untilIdle(car);
    ASSERT_FALSE(car->isSteered());
    const float settled = innerY(tower);
    EXPECT_FLOAT_EQ(settled, 960 - car->position().y);

    // The car's own way back down does not drag the tower with it.
    TowerModel::building->getElevator()->cancelTask();
    frames(30);
    // 960 - settled is the height at which the car came to rest. It must be more than a point
    // lower by now, or the unmoved tower below would prove nothing.
    EXPECT_LT(car->position().y, 960 - settled - 1);
    untilIdle(car);
    EXPECT_NEAR(car->position().y, 0, 1);
    EXPECT_FLOAT_EQ(innerY(tower), settled);
}

// The three scenes share one car and run in this order for a reason: the started task puts a
// passenger in, the cancelled one takes it out again, and the upgrade then starts from an idle,
// empty car.
TEST_F(TowerViewMotionTest, TheCarAnswersACancelledTaskAnUpgradeAndAStartedTask) {
    tallTower(20);
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    ElevatorView* car = tower->getElevatorView();
    ElevatorInfo* model = TowerModel::building->getElevator();
    // Taken before the upgrade and used after it: level->next is then the level the car has to
    // show.
    ElevatorCfg* level = model->getLevel();
    ASSERT_NE(level, nullptr);
    ASSERT_NE(level->next, nullptr);
    // The level's speeds and accelerations are multiplied by 2.25 before they are compared with
    // the car's, so a level speed of 4 would be 9 for the view.
    const float scale = 1080.0f / 480.0f;

    {
        SCOPED_TRACE("a started task");
        // Scrolled far up first, so that the arrival at 0 below is a real move and not where the
        // tower stood anyway.
        tower->floorMoveToCenter(15, false);
        // The resident has to be aboard before the task starts, because the tip with the target
        // floor is given to the passenger's figure.
        car->addResident(resident(10001));
        engine::Node* passenger = car->getPassengerView();
        ASSERT_NE(passenger, nullptr);
        // The target is set before the selection starts; the tip recorded then names this floor,
        // 7.
        model->setTargetFloor(7);
        model->startSelectFloor();
        ASSERT_EQ(floorTips.size(), 1u);
        EXPECT_EQ(floorTips[0].first, passenger);
        EXPECT_EQ(floorTips[0].second, 7);
        // Floor 1 comes to the bottom of the view.
        engine::test::runFor(1.0);
        EXPECT_FLOAT_EQ(innerY(tower), 0);
    }
    {
        SCOPED_TRACE("a cancelled task");
        // Put at height 1800, the lower edge of floor 6, to give the way back enough length to
        // reach its full speed and be measured.
        car->setPosition(car->position().x, 360 * 5);
        tower->moveElevator(UserBuildingView::UP_PRESSED);
        // The press takes hold of the car; a frame later it counts as steered. Without this the
        // later check that the cancel ends the steering would hold from the start.
        frames(1);
        ASSERT_TRUE(car->isSteered());
        // Held here to see that the car let go of it.
        engine::Retained<engine::Node> passenger(car->getPassengerView());
        ASSERT_TRUE(passenger);
        model->cancelTask();
        EXPECT_EQ(car->getPassengerView(), nullptr);
        EXPECT_EQ(passenger->parent(), nullptr);
        EXPECT_FALSE(car->isSteered());
        EXPECT_EQ(car->getState(), ElevatorView::RETURNING);
        // Down with the return speed and acceleration.
        float fastest = 0;
        // Read right after the cancel, so the change of speed in the first frame of the return is
        // measured too.
        float previous = car->getVelocity();
        float steepest = 0;
        for (int i = 0; i < 600 && car->getState() == ElevatorView::RETURNING; ++i) {
            frames(1);
            // Velocity is negative on the way down, so its sign is turned to find the highest
            // speed.
            fastest = std::max(fastest, -car->getVelocity());
            // The largest change from one frame to the next. The level's acceleration is therefore
            // what is added to the velocity per frame, scaled, and not a change per second.
            steepest = std::max(steepest, std::fabs(car->getVelocity() - previous));
            previous = car->getVelocity();
        }
        EXPECT_FLOAT_EQ(fastest, scale * static_cast<float>(level->speed_back));
        EXPECT_FLOAT_EQ(steepest, scale * static_cast<float>(level->acceleration_back));
        untilIdle(car);
        EXPECT_NEAR(car->position().y, 0, 1);
    }
    {
        SCOPED_TRACE("an upgrade");
        // Lifted off the ground again, so that the height of 0 checked right after the upgrade has
        // to come from the upgrade. No frame runs in between: car, speed and state are reset
        // within the call.
        car->setPosition(car->position().x, 360 * 5);
        model->upgrade();
        EXPECT_FLOAT_EQ(car->position().y, 0);
        EXPECT_FLOAT_EQ(car->getVelocity(), 0);
        EXPECT_EQ(car->getState(), ElevatorView::IDLE);
        LightEffectView* effect = nullptr;
        // The effect hangs on the car itself and is found by its type, as the car offers no way to
        // ask for it here.
        for (engine::Node* child : car->children())
            if (auto* e = dynamic_cast<LightEffectView*>(child)) effect = e;
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->getName(), "elevator_SJ");
        EXPECT_EQ(effect->z(), 100);
        EXPECT_FALSE(effect->getArmature()->isLooping());
        EXPECT_EQ(car->getLevelShown(), level->next->lv);
        const std::string lv = std::to_string(level->next->lv);
        // Body, flame and doors are separate armatures, each with the level number in its name;
        // all three must change together or the car would be a mix of two levels.
        EXPECT_EQ(car->getCar()->armatureName(), "elevator_png_" + lv);
        EXPECT_EQ(car->getFlame()->armatureName(), "elevator_fire_" + lv);
        EXPECT_EQ(car->getDoors()->armatureName(), "elevator_glass_" + lv);
        EXPECT_EQ(car->getFlame()->currentMovement(), "wait");
        EXPECT_FLOAT_EQ(car->getMaxSpeed(), scale * static_cast<float>(level->next->speed));
    }
}

// The to-do tap scrolls the own tower as the view's own to-do scroll to the lowest floor that needs
// the player does, and leaves it still when none does.
TEST_F(TowerViewMotionTest, TheTodoTapScrollsToTheFloorThatNeedsThePlayer) {
    std::string floors;
    // The third argument says whether a floor is activated, so of floors 3 to 12 just 4 and 9 are
    // left waiting for the player.
    for (int i = 3; i <= 12; ++i) floors += (i == 3 ? "" : ",") + floor(i, 40001, i != 4 && i != 9);
    BuildingInfo* building = loadTower(floors);
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    struct Case {
        const char* name;
        int activated;  // the floor activated before the tap, 0 for none
        int todo;       // the floor the tap scrolls to, 0 for none
    } cases[] = {{"floors 4 and 9 wait", 0, 4}, {"floor 9 waits", 4, 9}, {"nothing waits", 9, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.activated) building->getFloor(c.activated)->setActivated();
        tower->floorMoveToCenter(12, false);
        frames(1);
        const float start = innerY(tower);
        // Without a waiting floor the expected offset remains the starting one, so the tap has to
        // leave the tower where it is.
        float expected = start;
        if (c.todo) {
            tower->floorMoveTodo(c.todo);
            engine::test::runFor(2.0);
            expected = innerY(tower);
            // Were the two equal, a tap that does nothing would pass.
            ASSERT_NE(expected, start);
            tower->floorMoveToCenter(12, false);
            frames(1);
            ASSERT_FLOAT_EQ(innerY(tower), start);
        }
        Controllers::building->clickTodo();
        engine::test::runFor(2.0);
        EXPECT_FLOAT_EQ(innerY(tower), expected);
    }
}

// A waiting VIP guest tapped, and a paid upgrade of the car, bring the own tower down to the hall.
TEST_F(TowerViewMotionTest, TheElevatorControllerBringsTheTowerDownToTheHall) {
    tallTower(15);
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    auto toTop = [tower] {
        tower->floorMoveToCenter(15, false);
        frames(1);
    };
    toTop();
    const float top = innerY(tower);
    tower->floorMoveTodo(1);
    engine::test::runFor(2.0);
    const float hall = innerY(tower);
    ASSERT_NE(hall, top);
    // Stands in for the payment: it runs the purchase's action at once, so the upgrade takes place
    // inside clickUpgradeElevator without waiting for an answer.
    account->payment = [](const std::function<bool()>& applied, const std::map<int, long>&, int) { applied(); };
    ElevatorController controller;
    ElevatorInfo* car = TowerModel::building->getElevator();
    ASSERT_NE(car->getLevel(), nullptr);
    ASSERT_NE(car->getLevel()->next, nullptr);
    auto* guest = new ResidentInfo();
    guest->initWithConfigure(cfgAt(Configures::system->elevatorTaskResidentCfgIds, ElevatorTaskType_VIPDecorating));
    // The guest has to be waiting before the first case, since that case taps the elevator with
    // this task at hand.
    ASSERT_TRUE(car->startTask(guest));
    engine::test::runFor(2.0);
    struct Case {
        const char* name;
        std::function<void()> act;
    } cases[] = {{"a VIP guest tapped", [&] { controller.clickElevator(); }},
                 {"an upgrade paid", [&] { controller.clickUpgradeElevator(nullptr); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the top before each case, or the second would find the tower already at the hall
        // and pass without a scroll.
        toTop();
        ASSERT_FLOAT_EQ(innerY(tower), top);
        c.act();
        engine::test::runFor(2.0);
        EXPECT_FLOAT_EQ(innerY(tower), hall);
    }
}

// Follows pictures through four stages with loads held back: leaving and entering the screen, a
// picture that comes too late, one that comes in time and one that fails. At the bottom floors 3
// and 4 are in reach, around floor 15 the houses at 15 and 16.
TEST_F(TowerViewMotionTest, FloorPicturesLoadWhileOnScreenAndAreDroppedWhenTheyLeave) {
    // Houses at 3 and 4 near the bottom, at 15 and 16 high up; rough floors between them.
    std::string floors = floor(3, 20001) + "," + floor(4, 20002);
    for (int n = 5; n <= 20; ++n) floors.append(",").append(floor(n, n == 15 ? 20003 : n == 16 ? 20004 : 40001));
    loadTower(floors);
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    frames(2);
    // Looked up at each use and cast to the type that has a picture; the result is null for a
    // floor without a view or of another kind.
    auto view = [&](int n) { return dynamic_cast<FloorDynamicBgView*>(tower->getFloorViewWithFloorNum(n)); };
    ASSERT_NE(view(3), nullptr);
    ASSERT_NE(view(15), nullptr);
    ASSERT_NE(view(3)->getFloorImg(), nullptr) << "loaded on screen";
    EXPECT_EQ(view(3)->getNormalBg(), nullptr);
    EXPECT_EQ(view(15)->getFloorImg(), nullptr) << "off screen: nothing loaded";

    // From here a load stays pending until completeLoad names its path, so the test decides the
    // moment and the outcome. Turned off again at the end for the loads of later tests.
    engine::test::holdAsyncLoads(true);
    tower->floorMoveToCenter(15, false);
    frames(1);
    // Left: picture and texture gone. Entered: the placeholder while the picture loads.
    EXPECT_EQ(view(3)->getFloorImg(), nullptr);
    // The texture must leave the cache as well; a floor that merely took its sprite away would
    // keep the memory in use.
    EXPECT_EQ(engine::Textures::instance().find(picture(20001)), nullptr);
    EXPECT_EQ(view(15)->getFloorImg(), nullptr);
    EXPECT_NE(view(15)->getNormalBg(), nullptr);
    EXPECT_NE(view(16)->getNormalBg(), nullptr);
    const std::vector<std::string> pending = engine::test::pendingLoads();
    EXPECT_NE(std::find(pending.begin(), pending.end(), picture(20003)), pending.end());

    // Scrolled away before its picture came: once it comes, the texture is dropped and the
    // placeholder given back.
    tower->floorMoveToCenter(1, false);
    frames(1);
    ASSERT_TRUE(engine::test::completeLoad(picture(20003), true));
    ASSERT_TRUE(engine::test::completeLoad(picture(20004), true));
    // Floor 3 lost its texture when it left, so coming back asked for it anew; its load has to be
    // completed like the other two.
    ASSERT_TRUE(engine::test::completeLoad(picture(20001), true));
    frames(2);
    EXPECT_EQ(view(15)->getFloorImg(), nullptr);
    EXPECT_EQ(view(15)->getNormalBg(), nullptr);
    EXPECT_EQ(engine::Textures::instance().find(picture(20003)), nullptr);
    EXPECT_EQ(engine::Textures::instance().find(picture(20004)), nullptr);
    EXPECT_NE(view(3)->getFloorImg(), nullptr) << "the floors back on screen loaded again";

    // A picture that fails to load leaves neither placeholder nor picture; its neighbour loads.
    tower->floorMoveToCenter(15, false);
    frames(1);
    // The false reports a failed load. Its neighbour at 16 succeeds in the same go, to show that
    // one failure does not disturb another floor.
    ASSERT_TRUE(engine::test::completeLoad(picture(20003), false));
    ASSERT_TRUE(engine::test::completeLoad(picture(20004), true));
    frames(2);
    EXPECT_EQ(view(15)->getFloorImg(), nullptr);
    EXPECT_EQ(view(15)->getNormalBg(), nullptr);
    ASSERT_NE(view(16)->getFloorImg(), nullptr);
    EXPECT_EQ(view(16)->getNormalBg(), nullptr);
    EXPECT_EQ(view(16)->getFloorImg()->parent(), view(16));
    // The picture begins at the right edge of the shaft, whose width the pool gives as the floor
    // size's width.
    EXPECT_FLOAT_EQ(view(16)->getFloorImg()->position().x, BuildingViewPool::getInstance()->getFloorSize().width);
    engine::test::holdAsyncLoads(false);
}

// Both floors wait for the same path, so the path alone cannot tell their loads apart. Dropping
// the load by path when floor 15 goes would leave floor 16 with its placeholder for good.
TEST_F(TowerViewMotionTest, AFloorLeavingTheTowerDropsOnlyItsOwnPictureLoad) {
    // Two houses of the same design side by side, both waiting for their picture when one goes.
    std::string floors;
    for (int n = 3; n <= 20; ++n) {
        if (n > 3) floors += ",";
        floors += floor(n, n == 15 || n == 16 ? 20003 : 40001);
    }
    loadTower(floors);
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    frames(2);
    auto view = [&](int n) { return dynamic_cast<FloorDynamicBgView*>(tower->getFloorViewWithFloorNum(n)); };

    engine::test::holdAsyncLoads(true);
    tower->floorMoveToCenter(15, false);
    frames(1);
    const std::vector<std::string> pending = engine::test::pendingLoads();
    // Two entries for one path: each of the two floors has its own load waiting. With a single
    // shared one the test would not show whose load is dropped.
    ASSERT_EQ(std::count(pending.begin(), pending.end(), picture(20003)), 2);

    // Takes out the view alone and moves none of the others: floor 16 is still found under 16
    // below, and 15 is empty.
    tower->removeFloor(15);
    ASSERT_NE(view(16), nullptr);
    ASSERT_TRUE(engine::test::completeLoad(picture(20003), true));
    frames(2);
    EXPECT_EQ(view(15), nullptr);
    ASSERT_NE(view(16)->getFloorImg(), nullptr) << "the floor still on screen gets its picture";
    EXPECT_EQ(view(16)->getNormalBg(), nullptr) << "and gives its placeholder back";
    EXPECT_EQ(view(16)->getFloorImg()->parent(), view(16));
    engine::test::holdAsyncLoads(false);
}

// Taps a floor under decoration and then checks the button's place and its price label against
// sizes read from the view and the pool.
TEST_F(TowerViewMotionTest, TheFastDecorateButtonShowsItsPriceBesideTheFloorUnderDecoration) {
    BuildingInfo* building =
        loadTower(floor(3, 40001) + "," +
                  floor(4, 50001, true, R"(,"costTime":0,"totalTime":90,"targetFloorCfgId":10001,"floorTotal":3)"));
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    frames(1);
    auto* decorating = dynamic_cast<DecoratingFloorInfo*>(building->getFloor(4));
    ASSERT_NE(decorating, nullptr);
    // The middle of floor 4: the floors begin 100 above the window's bottom, three floors of 360
    // lie below and half a floor is added, which gives 1360.
    engine::Input::tap(540, 100 + 360 * 3 + 180);
    ASSERT_EQ(tower->getFastDecorateBtns().size(), 1u);
    engine::Node* button = tower->getFastDecorateBtns().begin()->second;
    EXPECT_EQ(button->name(), "NORMAL");
    EXPECT_EQ(button->parent(), tower->getAnimationLayer());
    const float shaft = BuildingViewPool::getInstance()->getFloorSize().width;
    const float floorHeight = tower->getFloorHeight();
    const float viewHeight = tower->getFloorViewWithFloorNum(4)->contentSize().height;
    // Centred in the part of the floor to the right of the shaft, not in the whole width of 1080.
    EXPECT_FLOAT_EQ(button->position().x, shaft + (1080 - shaft) * 0.5f);
    // The lower edge of floor 4 plus two fifths of a floor: with 360 for both heights, 1080 + 144
    // = 1224.
    EXPECT_FLOAT_EQ(button->position().y, viewHeight * 3 + floorHeight / 2.5f);

    engine::Label* price = nullptr;
    for (engine::Node* child : button->children())
        if (auto* label = dynamic_cast<engine::Label*>(child)) price = label;
    ASSERT_NE(price, nullptr);
    // Keeps a finished decoration with a price of 0 from making the text check below meaningless.
    ASSERT_GT(decorating->getFastDecorateCostDiamondCount(), 0);
    EXPECT_EQ(price->text(), std::to_string(decorating->getFastDecorateCostDiamondCount()));
    EXPECT_TRUE(price->isBitmap());
    EXPECT_NE(price->font().find("num_diamond.fnt"), std::string::npos);
    EXPECT_FLOAT_EQ(price->anchor().x, 0);
    EXPECT_FLOAT_EQ(price->anchor().y, 0.5f);
    EXPECT_FLOAT_EQ(price->scaleX(), 1.5f);
    const engine::Size size = button->contentSize();
    EXPECT_FLOAT_EQ(price->position().x, size.width * 0.25f);
    // A little above the button's middle: 1080 * 0.02777 is about 30, and half of it, 15, is what
    // the label is raised by.
    EXPECT_FLOAT_EQ(price->position().y, (size.height + 1080 * 0.02777f) * 0.5f);
}

// Walks along one timeline: the basement opens 3.5 s after its activation, the view glides down
// for 3 s, and 2 s later the opening plays. The waits stop shortly before or after those moments,
// at 3.4, 3.6, 5.2, 6.8 and 8.8 s, so a step that comes too early or too late is caught.
TEST_F(TowerViewMotionTest, TheBasementOpensInItsSequenceAndThenATapOnItEntersThePit) {
    // Counts the entries into the pit. It has to exist before the first tap, as even the closed
    // basement is tapped.
    EnteredPit pit;
    BuildingInfo* building = loadTower(floor(3, 40001));
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    BasementView* basement = tower->getBasementView();
    auto inner = [&] { return innerY(tower); };
    // A touch that ends a given distance from where it began, with no move reported in between, so
    // the basement has to judge the distance from the end point.
    auto tapAt = [](engine::Vec2 p, float moved) {
        engine::Input::touchBegan(7, p.x, p.y);
        engine::Input::touchEnded(7, p.x, p.y + moved);
    };
    // Closed, it takes no tap, even dragged into sight.
    tapAt({540, 50}, 0);
    EXPECT_EQ(pit.count(), 0);

    building->activateBasement();
    engine::test::runFor(3.4);
    EXPECT_FALSE(basement->isActive()) << "3.5 s before the basement opens";
    engine::test::runFor(0.2);
    ASSERT_TRUE(basement->isActive());
    const float h = basement->contentSize().height;
    ASSERT_GT(h, 0);
    EXPECT_FLOAT_EQ(tower->getFloorContainer()->position().y, h);
    // The floors are lifted by h and the scroll goes down by h in the same moment. The two cancel
    // out, so nothing jumps on the screen.
    EXPECT_NEAR(inner(), -h, 1) << "the floors stay where they were";
    EXPECT_NE(basement->getBackground()->texture()->path().find("basement_0"), std::string::npos)
        << "still the closed picture";
    // Then down to the basement over 3 s, at even speed.
    engine::test::runFor(1.6);
    // About 1.7 s of the 3 s glide are over, which puts the offset near -0.43 h, inside the band
    // from -0.6 h to -0.4 h.
    EXPECT_GT(inner(), -h * 0.6f);
    EXPECT_LT(inner(), -h * 0.4f);
    engine::test::runFor(1.6);
    EXPECT_FLOAT_EQ(inner(), 0);
    // 2 s later the opening plays once; at its end the open picture and the idle loop.
    EXPECT_TRUE(basement->getArmature() == nullptr || basement->getArmature()->currentMovement() != "kuangjing");
    engine::test::runFor(2.0);
    ASSERT_NE(basement->getArmature(), nullptr);
    EXPECT_EQ(basement->getArmature()->currentMovement(), "kuangjing");
    EXPECT_FALSE(basement->getArmature()->isLooping());
    // The length of the opening is left to its armature: frames run until another movement takes
    // over, at most 1200 of them.
    for (int i = 0; i < 1200 && basement->getArmature()->currentMovement() == "kuangjing"; ++i) frames(1);
    EXPECT_EQ(basement->getArmature()->currentMovement(), "kuangjing2");
    EXPECT_TRUE(basement->getArmature()->isLooping());
    EXPECT_NE(basement->getBackground()->texture()->path().find("basement_1"), std::string::npos);

    // A tap on the basement enters the pit; a drag of 5 points does not.
    engine::Node* area = engine::findByName(basement, "basement");
    ASSERT_NE(area, nullptr);
    // Taken after the glide and turned into window coordinates, so the tap lands where the area
    // now stands.
    const engine::Vec2 middle = area->toWorld({area->contentSize().width * 0.5f, area->contentSize().height * 0.5f});
    tapAt(middle, 5);
    EXPECT_EQ(pit.count(), 0);
    tapAt(middle, 4);
    EXPECT_EQ(pit.count(), 1);
}

// The tutorial opens the new basement at once while the tower's own opening still waits its 3.5 s:
// the basement opens and scrolls into sight once, and the tower is not thrown back below it later.
TEST_F(TowerViewMotionTest, AnOpeningAtOnceReplacesTheNewBasementsOwnOpeningStillWaiting) {
    BuildingInfo* building = loadTower(floor(3, 40001));
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    BasementView* basement = tower->getBasementView();
    building->activateBasement();
    frames(1);
    tower->activateBasement(true, 0);
    // Well short of 3.5 s, so a basement active by now was opened by the second call.
    engine::test::runFor(0.2);
    ASSERT_TRUE(basement->isActive());
    // 3.4 s after the second call its glide of 3 s is over, while the first opening's 3.5 s are
    // not quite up. The loop below thus starts just before the moment at which it would strike.
    engine::test::runFor(3.2);
    ASSERT_FLOAT_EQ(innerY(tower), 0) << "the basement is in sight";
    // Checked in every one of the 480 frames, because a tower thrown back would glide down again
    // and could be at 0 by the end.
    for (int i = 0; i < 8 * 60; ++i) {
        frames(1);
        ASSERT_FLOAT_EQ(innerY(tower), 0) << "thrown back after " << i << " frames";
    }
    // Counted over the log of everything played, so an opening that was started and soon replaced
    // is found too.
    int openings = 0;
    for (const auto& play : engine::Armature::playLog())
        if (play.movement == "kuangjing") ++openings;
    EXPECT_EQ(openings, 1);
}

}  // namespace
