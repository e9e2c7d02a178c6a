/*
 * Checks what the tower shows and which taps it takes: the floors enabled near the middle, the
 * sprites lent by the shared pool, new and swapped floors, the roof, the basement, and scenes that
 * are left and entered again. Most tests load floors into the model, show the tower and compare
 * the views with the model after a frame. Taps go in as window touches and are read at the far
 * end, as the rough floor in the decorating controller, an entry into the pit or a recorded visit.
 * The pool outlives a single tower, so several tests look at who holds its sprites after floors,
 * scenes or the pool itself have gone.
 */
#include "TowerViewsFixture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Armature.h"
#include "engine/Input.h"
#include "framework/Controllers.h"
#include "tower/BuildingController.h"
#include "tower/DecoratingController.h"
#include "tower/views/BatchFloorWidgets.h"
#include "tower/views/FloorShopView.h"
#include "tower/views/FloorViewBase.h"
#include "tower/views/FriendFloorTaps.h"
#include "tower/views/PlayerWatch.h"
#include "tower/views/RoofBasementViews.h"

namespace {

class TowerViewTest : public TowerViewsTest {
protected:
    // Both controllers are needed for a tap on a rough floor: the building controller passes it on
    // and the decorating one keeps the floor, where tappedRough() finds it.
    void SetUp() override {
        TowerViewsTest::SetUp();
        controllers.create(Controllers::building);
        controllers.create(Controllers::decorating);
    }
    void TearDown() override { TowerViewsTest::TearDown(); }

    // The window point in the middle of floor n while the tower stands at the bottom.
    static float floorY(int n) { return 100 + 360 * (n - 1) + 180; }

    // The numbers come in the order of the tower's views, and the tests compare them with
    // ascending lists.
    std::vector<int> enabledFloors(UserBuildingView* tower) const {
        std::vector<int> out;
        for (auto& [n, view] : tower->getFloorViews())
            if (view->isFloorEnable()) out.push_back(n);
        return out;
    }

    // The own-tower scene shown again on the running game, once its tower view exists.
    UserBuildingView* enterTowerAgain() {
        GameView::getInstance()->showScene(GameView::SCENE_USER_BUILDING);
        auto* scene = dynamic_cast<UserBuildingSceneView*>(GameView::getInstance()->getCurScene());
        if (!scene) return nullptr;
        // The tower view is made some frames after its scene, once the resources are there. After
        // 120 frames the wait ends and null goes back, as it does when another scene is current.
        for (int i = 0; i < 120 && !scene->getBuildingView(); ++i) frames(1);
        return scene->getBuildingView();
    }

    // The rough floor a tap reached, through the building controller to the decorating one.
    static RoughInfo* tappedRough() { return Controllers::decorating->getRough(); }
    // The cast is unchecked: the number must be that of a rough floor, as with the 40001 floors
    // used here.
    static RoughInfo* rough(int number) { return static_cast<RoughInfo*>(TowerModel::building->getFloor(number)); }
};

// Enabled are the middle floor and up to three on either side, cut off at the tower's ends. Around
// floor 20 this makes 17 to 23; at the bottom 0 falls away and 1 to 6 remain.
TEST_F(TowerViewTest, OnlyFloorsNearTheMiddleAreEnabledAndScrollingMovesThem) {
    tallTower(40);
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    frames(2);
    EXPECT_EQ(tower->getFloorViews().size(), 40u);
    EXPECT_EQ(tower->getHalfSpan(), 3);
    // At the bottom the middle floor is 3: floors 1 to 6 hold their sprites.
    EXPECT_EQ(enabledFloors(tower), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(tower->getFloorViewWithFloorNum(7)->isVisible());

    tower->floorMoveToCenter(20, false);
    frames(1);
    EXPECT_EQ(enabledFloors(tower), (std::vector<int>{17, 18, 19, 20, 21, 22, 23}));
    EXPECT_FALSE(tower->getFloorViewWithFloorNum(3)->isFloorEnable());
    // A disabled floor keeps its view but gives its sprites back, so its shaft picture is null.
    EXPECT_EQ(tower->getFloorViewWithFloorNum(3)->getElevatorBg(), nullptr);
    EXPECT_NE(tower->getFloorViewWithFloorNum(20)->getElevatorBg(), nullptr);
}

// The first sweep makes as many sprites as the tower needs at any one place; the second passes
// through the same places and must find all of them in the pool.
TEST_F(TowerViewTest, ScrollingATallTowerMakesNoSpritesOnceThePoolIsWarm) {
    tallTower(60);
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    auto sweep = [&] {
        for (int n = 1; n <= 60; ++n) {
            tower->floorMoveToCenter(n, false);
            frames(1);
        }
    };
    sweep();
    // Counts sprites ever created, not those in use, so a sprite made and given back between two
    // looks would still show.
    const std::size_t warm = BuildingViewPool::getInstance()->createdCount();
    sweep();
    EXPECT_EQ(BuildingViewPool::getInstance()->createdCount(), warm);
    // Twice the half span of 3 plus the middle floor is the most that can be enabled.
    EXPECT_LE(enabledFloors(tower).size(), 7u);
}

// What the pool's batches show, read back from the sprites a player would see: each shown pooled
// sprite by the floor whose band it stands in, and the number each floor's glyphs spell.
struct BatchesShow {
    std::map<int, std::string> numbers;
    // Lists and not sets, so a sprite shown twice on one floor differs from the expected list.
    std::map<int, std::vector<std::string>> pictures;
    // Sprites still shown at the height of a floor that is missing or disabled, described with
    // their floor for the failure message.
    std::vector<std::string> strays;
};

// Goes by where sprites stand and not by which view holds them, so a sprite that a view forgot to
// hide is seen. Digits are collected with their horizontal position first and joined once all the
// batches have been read.
BatchesShow readBatches(UserBuildingView* tower) {
    BuildingViewPool* pool = BuildingViewPool::getInstance();
    const float h = pool->getFloorSize().height;
    BatchesShow out;
    std::map<int, std::vector<std::pair<float, std::string>>> digits;
    for (engine::SpriteBatch* batch :
         {pool->getBottomBatchNode(), pool->getTopBatchNode(), pool->getFloorNumBatchNode()}) {
        if (!batch) continue;
        for (engine::Node* child : batch->treeChildren()) {
            auto* sprite = dynamic_cast<engine::Sprite*>(child);
            if (!sprite || !sprite->isVisible()) continue;
            // The name tells the kinds apart: "floor_" followed by a digit, as in floor_10001.png,
            // is a floor's own picture and is skipped, while floor_bar_ and floor_name_ go on with
            // a letter and are counted.
            const std::string& frame = sprite->frameName();
            // A floor's own picture stays in the bottom batch while its view lives.
            if (frame.size() > 6 && frame.compare(0, 6, "floor_") == 0 &&
                std::isdigit(static_cast<unsigned char>(frame[6])))
                continue;
            // A sprite at 800 with a floor height of 360 belongs to 2 + 1 = floor 3. Rounding down
            // and not towards zero keeps one just below the tower out of floor 1: it gets 0, has
            // no view and counts as a stray.
            const int n = static_cast<int>(std::floor(sprite->position().y / h)) + 1;
            const FloorViewBase* view = tower->getFloorViewWithFloorNum(n);
            if (!view || !view->isFloorEnable()) {
                out.strays.push_back(frame + " on floor " + std::to_string(n));
                continue;
            }
            // Digit frames carry the character's code after this prefix: the number 51 becomes
            // '3'. stoi stops at the first character that is no digit, so an ending behind the
            // number does no harm.
            const std::string digit = "floor_txt_floornum_";
            if (frame.compare(0, digit.size(), digit) == 0)
                digits[n].emplace_back(sprite->position().x,
                                       std::string(1, static_cast<char>(std::stoi(frame.substr(digit.size())))));
            else out.pictures[n].push_back(frame);
        }
    }
    for (auto& [n, glyphs] : digits) {
        // Sorted by horizontal position, so the digits are joined from left to right: 1 and 2 on
        // floor 12 spell "12" whatever their order in the batch.
        std::sort(glyphs.begin(), glyphs.end());
        for (auto& [x, c] : glyphs) out.numbers[n] += c;
    }
    // Sprites lie in the batch in the order they were lent; sorting makes the lists comparable.
    for (auto& [n, frames] : out.pictures) std::sort(frames.begin(), frames.end());
    return out;
}

// Floors come and go by showing and hiding the pool's sprites where they stand: after every move,
// jump and swap, each shown floor shows its own number, name, bar and shaft (and a shop its sign)
// and nothing stays shown for a floor that left.
TEST_F(TowerViewTest, EveryMoveShowsEachShownFloorsOwnSpritesAndLeavesNothingBehind) {
    std::string floors;
    for (int n = 3; n <= 40; ++n) {
        if (!floors.empty()) floors += ",";
        // The designs repeat every three floors, so neighbours differ and a wrongly reused sprite
        // is noticed: 3 is rough, 4 an activated 10001 shop, 5 a 10002 shop still to be opened, 6
        // rough again.
        if (n % 3 == 0) floors += floor(n, 40001);
        else floors += floor(n, n % 3 == 1 ? 10001 : 10002, n % 3 == 1, R"(,"workers":{},"shopLv":1)");
    }
    BuildingInfo* building = loadTower(floors);
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    // One stop of the tour. Two floors may be swapped before the scroll; swapA stays 0 where there
    // is no swap.
    struct Move {
        const char* what;
        int centre;
        int swapA = 0, swapB = 0;
    };
    // Single steps change one floor at each edge, jumps change all of them. The swaps cover both
    // floors shown, both hidden, and one of each: around 33 the floors 30 to 36 are shown, so 31
    // is in sight and 29 is not.
    std::vector<Move> moves = {{"at the bottom", 1}};
    for (int n = 2; n <= 20; ++n) moves.push_back({"a floor up", n});
    for (int n = 19; n >= 12; --n) moves.push_back({"a floor down", n});
    moves.insert(moves.end(), {{"a jump up", 35},
                               {"back to the bottom", 1},
                               {"a swap on screen", 2, 3, 5},
                               {"a swap off screen", 2, 30, 36},
                               {"to the swapped floors", 33},
                               {"a swap across the screen's edge", 33, 29, 31},
                               {"the top", 40},
                               {"down again", 36}});
    for (const Move& move : moves) {
        SCOPED_TRACE(std::string(move.what) + ", centred on " + std::to_string(move.centre));
        // Swapped before the scroll and with no frame between, so the view has to cope with both
        // changes in the same frame.
        if (move.swapA) building->moveFloor(move.swapA, move.swapB);
        tower->floorMoveToCenter(move.centre, false);
        frames(1);
        const BatchesShow shown = readBatches(tower);
        // The message is built only if the check fails, and then there is a first stray to name.
        EXPECT_TRUE(shown.strays.empty())
            << shown.strays.size() << " shown for no shown floor, first " << shown.strays[0];
        std::map<int, std::string> numbers;
        std::map<int, std::vector<std::string>> pictures;
        for (auto& [n, view] : tower->getFloorViews()) {
            if (!view->isFloorEnable()) continue;
            numbers[n] = std::to_string(n);
            FloorInfoBase* info = view->getFloor();
            // After a swap the view filed under n must hold the floor that now has the number n;
            // the expectations below are read from that floor.
            ASSERT_EQ(info->getNumber(), n);
            const long id = info->getFloorCfg()->id;
            std::vector<std::string>& mine = pictures[n];
            // What any enabled floor shows, named from its configuration: the shaft, the bar of
            // its industry and its name.
            mine = {"elevator_bg.png", "floor_bar_" + std::to_string(info->getFloorCfg()->industry) + ".png",
                    "floor_name_" + std::to_string(id) + ".png"};
            // A floor waiting to be opened shows the ready sign, even if it is a shop; the closed
            // sign is for activated shops.
            if (!info->getIsActivated()) mine.push_back("shop_open_ready.png");
            else if (dynamic_cast<FloorShopView*>(view)) mine.push_back("shop_close_view.png");
            // A shop's placeholder until its picture has loaded.
            if (auto* dynamic = dynamic_cast<FloorDynamicBgView*>(view); dynamic && dynamic->getNormalBg())
                mine.push_back("floor_normal.png");
            std::sort(mine.begin(), mine.end());
        }
        // Guards the comparison of the maps: with no floor enabled, two empty results would agree.
        ASSERT_FALSE(numbers.empty());
        EXPECT_EQ(shown.numbers, numbers);
        EXPECT_EQ(shown.pictures, pictures);
    }
}

// The batch keeps no floor name for each floor ever shown: a name a floor gives back shows the next
// floor's, whatever its design, so a sweep of the tower leaves as many names as show at once.
TEST_F(TowerViewTest, ASweepOfTheTowerKeepsOnlyTheNamesShownAtOnce) {
    std::string floors;
    for (int n = 3; n <= 40; ++n) {
        if (!floors.empty()) floors += ",";
        floors += n % 2 ? floor(n, 40001) : floor(n, 10001, true, R"(,"workers":{},"shopLv":1)");
    }
    loadTower(floors);
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    for (int n = 1; n <= 40; ++n) {
        tower->floorMoveToCenter(n, false);
        frames(1);
    }
    std::size_t names = 0;
    // Hidden names are counted along with shown ones, since a name left over in the batch would be
    // hidden and could be found in no other way.
    for (engine::Node* child : BuildingViewPool::getInstance()->getTopBatchNode()->treeChildren())
        if (auto* sprite = dynamic_cast<engine::Sprite*>(child);
            sprite && sprite->frameName().rfind("floor_name_", 0) == 0)
            ++names;
    EXPECT_LE(names, static_cast<std::size_t>(2 * tower->getHalfSpan() + 1));
    // If no frame had this prefix, the upper limit above would hold for nothing.
    EXPECT_GT(names, 0u);
}

// A pool torn down while a tower still shows its sprites (the next launch in the same process makes
// a new one): the old tower's views give their sprites back to no pool, and the next tower shows
// sprites of its own pool. Before, the new pool filed the old pool's freed sprites and lent them.
TEST_F(TowerViewTest, ATowerOutlivingItsPoolHandsNoneOfItsSpritesToTheNextPool) {
    tallTower(12);
    ASSERT_NE(showTower(), nullptr);
    frames(1);
    BuildingViewPool::destroyInstance();
    GameView::getInstance()->removeCurScene();
    // Lets the removed scene and its views be released before the new pool is looked at.
    frames(2);
    // Makes the new pool, as the old one was destroyed above. It must be empty until a tower asks
    // it for sprites.
    BuildingViewPool* next = BuildingViewPool::getInstance();
    EXPECT_EQ(next->freeCount(), 0u) << "sprites of the old pool were filed in the new one";
    EXPECT_EQ(next->createdCount(), 0u);
    UserBuildingView* tower = enterTowerAgain();
    ASSERT_NE(tower, nullptr);
    frames(1);
    int shown = 0;
    for (auto& [n, view] : tower->getFloorViews()) {
        if (!view->isFloorEnable()) continue;
        ++shown;
        ASSERT_NE(view->getElevatorBg(), nullptr) << n;
        // The parent shows where a sprite comes from: it must be a batch of the new pool, for the
        // shaft as for each digit of the number.
        EXPECT_EQ(view->getElevatorBg()->parent(), next->getBottomBatchNode()) << n;
        ASSERT_NE(view->getFloorNumTxt(), nullptr) << n;
        for (engine::Sprite* glyph : view->getFloorNumTxt()->getGlyphs())
            EXPECT_EQ(glyph->parent(), next->getFloorNumBatchNode()) << n;
    }
    EXPECT_GT(shown, 0);
}

// Fixes the border between the two: a finger that moved 15 points drags, one that moved 14 still
// taps. The drag comes first, while tappedRough() is still null.
TEST_F(TowerViewTest, ATapReachesTheFloorAndADragDoesNot) {
    loadTower(floor(3, 40001));
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    frames(1);
    const float y = floorY(3);
    engine::Input::touchBegan(1, 540, y);
    engine::Input::touchMoved(1, 540, y + 15);
    engine::Input::touchEnded(1, 540, y + 15);
    EXPECT_EQ(tappedRough(), nullptr);
    frames(60);
    engine::Input::touchBegan(2, 540, y);
    engine::Input::touchMoved(2, 540, y + 14);
    engine::Input::touchEnded(2, 540, y + 14);
    EXPECT_EQ(tappedRough(), rough(3));
}

// Three taps in a row: on floor 4 to bring up the button, on floor 3 to send it away, and on floor
// 3 again. The second is used up by the button, so the floor is reached by the third alone.
TEST_F(TowerViewTest, TheFirstTapAfterTheFastButtonOnlyRemovesIt) {
    loadTower(floor(3, 40001) + "," +
              floor(4, 50001, true, R"(,"costTime":0,"totalTime":90,"targetFloorCfgId":10001,"floorTotal":3)"));
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    frames(1);
    engine::Input::tap(540, floorY(4));
    ASSERT_EQ(tower->getFastDecorateBtns().size(), 1u);
    EXPECT_EQ(tower->getFastDecorateBtns().begin()->second->name(), "NORMAL");
    engine::Input::tap(540, floorY(3));
    EXPECT_TRUE(tower->getFastDecorateBtns().empty());
    EXPECT_EQ(tappedRough(), nullptr);
    engine::Input::tap(540, floorY(3));
    EXPECT_EQ(tappedRough(), rough(3));
}

// The model has the new floor at once, but its view comes after the effect. Until then a lookup of
// floor 4 gives null, which other code has to expect while isNewFloorAnimating() is true.
TEST_F(TowerViewTest, ANewFloorShowsAfterItsEffectAndTheRoofWaitsMeanwhile) {
    BuildingInfo* building = loadTower(floor(3, 40001));
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    RoughInfo* added = building->createRough();
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(tower->isNewFloorAnimating());
    EXPECT_EQ(tower->getFloorViewWithFloorNum(4), nullptr);
    engine::test::runFor(2.9);
    EXPECT_FALSE(tower->isNewFloorAnimating());
    ASSERT_NE(tower->getFloorViewWithFloorNum(4), nullptr);
    EXPECT_EQ(tower->getFloorViewWithFloorNum(4)->getFloor(), added);
    // The roof stands on the top floor's upper edge: with four floors, 1440.
    EXPECT_FLOAT_EQ(tower->getRoofView()->position().y, 360 * 4);
}

// The effects overlap: one starts at 0 s and one at 1 s. At 2.9 s the first is over and the second
// 1.9 s old, so floor 4 is there and 5 is not; at 3.9 s both are. A single shared timer would fail
// one of these checks.
TEST_F(TowerViewTest, TwoNewFloorsWithinOneEffectEachShowAfterTheirOwn) {
    BuildingInfo* building = loadTower(floor(3, 40001));
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    RoughInfo* first = building->createRough();
    // Long enough for the first effect to be well under way, short enough for it not to be over.
    engine::test::runFor(1.0);
    RoughInfo* second = building->createRough();
    engine::test::runFor(1.9);
    ASSERT_NE(tower->getFloorViewWithFloorNum(4), nullptr) << "the first floor's effect is over";
    EXPECT_EQ(tower->getFloorViewWithFloorNum(4)->getFloor(), first);
    EXPECT_EQ(tower->getFloorViewWithFloorNum(5), nullptr);
    EXPECT_TRUE(tower->isNewFloorAnimating()) << "the second one still waits";
    engine::test::runFor(1.0);
    ASSERT_NE(tower->getFloorViewWithFloorNum(5), nullptr);
    EXPECT_EQ(tower->getFloorViewWithFloorNum(5)->getFloor(), second);
    EXPECT_FALSE(tower->isNewFloorAnimating());
}

// The views are not rebuilt: the same two objects change their places in the tower's map, and each
// takes on the height and number of its new floor. Pointers kept from before the swap therefore
// stay valid but answer to another number.
TEST_F(TowerViewTest, SwappedFloorsRedrawAtTheirNewNumbers) {
    BuildingInfo* building = loadTower(floor(3, 40001) + "," + floor(4, 40001) + "," + floor(5, 40001));
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    frames(1);
    FloorViewBase* moving = tower->getFloorViewWithFloorNum(3);
    FloorViewBase* other = tower->getFloorViewWithFloorNum(5);
    building->moveFloor(3, 5);
    frames(1);
    EXPECT_EQ(tower->getFloorViewWithFloorNum(3), other);
    ASSERT_EQ(tower->getFloorViewWithFloorNum(5), moving);
    // The lower edge of floor 5, 360 * 4 = 1440.
    EXPECT_FLOAT_EQ(moving->position().y, 360 * 4);
    ASSERT_NE(moving->getFloorNumTxt(), nullptr);
    EXPECT_EQ(moving->getFloorNumTxt()->getString(), "5");
}

TEST_F(TowerViewTest, MovesToAFloorAreClampedAndAnimateAtMostOneWindow) {
    tallTower(40);
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    engine::Node* inner = tower->getScrollInnerContainer();
    // Centring floor 1 would need an offset of 780, with empty space under the tower; the scroll
    // stops at 0 instead.
    tower->floorMoveToCenter(1, true);
    engine::test::runFor(0.5);
    EXPECT_FLOAT_EQ(inner->position().y, 0);
    tower->floorMoveToCenter(30, true);
    // Brings the middle of floor 30 to the window's middle: 10440 + 180 - 960 = 9660, and negative
    // because the content moves down.
    const float target = -(360.0f * 29 - 960 + 180);
    // One window short of the target at once, then the rest animated.
    EXPECT_FLOAT_EQ(inner->position().y, target + 1920);
    engine::test::runFor(0.5);
    EXPECT_FLOAT_EQ(inner->position().y, target);
}

// The hint is the child with tag 100. It has to come and go with the gold while the tower is
// shown, and not just be right when the roof is made.
TEST_F(TowerViewTest, RoofHintFollowsTheGoldAndThePrice) {
    loadTower(floor(3, 40001));
    // Set before the tower is shown, since the roof decides on the hint for the first time while
    // it is built.
    gold = 0;
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    RoofView* roof = tower->getRoofView();
    engine::Node* points = engine::findByName(roof, "point_container");
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->childByTag(100), nullptr);
    // With a price of 0 the roof would be affordable without gold, and the missing hint above
    // would mean nothing.
    EXPECT_GT(roof->getPrice(), 0);
    EXPECT_FLOAT_EQ(roof->contentSize().height, 400);
    gold = 1'000'000'000;
    roof->onUpdateGold();
    // Called a second time on purpose: the hint is already there, and a second one on top of it
    // would make two children.
    roof->onUpdateGold();
    EXPECT_NE(points->childByTag(100), nullptr);
    EXPECT_EQ(points->children().size(), 1u);
    gold = 0;
    roof->onUpdateGold();
    EXPECT_EQ(points->childByTag(100), nullptr);
}

// A saved roof id that has no style of its own shows the first style; before, the roof showed
// no picture at all.
TEST_F(TowerViewTest, ARoofIdWithoutAStyleShowsTheFirstStyle) {
    for (int roofId : {0, 5, -1, 2147483647}) {
        loadTower(floor(3, 40001), 0, roofId);
        UserBuildingView* tower = showTower();
        ASSERT_NE(tower, nullptr) << roofId;
        RoofView* roof = tower->getRoofView();
        EXPECT_EQ(roof->getRoofLevel(), 0) << roofId;
        engine::Node* style = engine::findByName(roof, "roof_1");
        ASSERT_NE(style, nullptr) << roofId;
        EXPECT_TRUE(style->isVisible()) << roofId;
        // A new game view for the next id, so that its roof is built from the save just loaded.
        GameView::destroyInstance();
    }
}

// The 1 in loadTower stands for a basement already open, so the tower is built with it and there
// is no opening to wait for.
TEST_F(TowerViewTest, AnOpenBasementLiftsTheFloorsAndTakesItsTaps) {
    loadTower(floor(3, 40001), 1);
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    BasementView* basement = tower->getBasementView();
    ASSERT_TRUE(basement->isActive());
    const float h = basement->contentSize().height;
    EXPECT_FLOAT_EQ(tower->getBasementHeight(), h);
    EXPECT_FLOAT_EQ(tower->getFloorContainer()->position().y, h);
    // The floors are lifted by h and the view starts scrolled past the basement by the same h,
    // which leaves floor 1 where it would be without one. That is why floorY() still holds below.
    EXPECT_FLOAT_EQ(tower->getScrollInnerContainer()->position().y, -h);
    // Floors keep their numbers: a tap on floor 3 still reaches it.
    engine::Input::tap(540, floorY(3));
    EXPECT_EQ(tappedRough(), rough(3));
}

// With the tower at its bottom the basement shows under floor 1: whatever stands for it there (its
// area, its armature) lies in the basement on the screen, and a tap on it enters the pit instead of
// reaching floor 1.
TEST_F(TowerViewTest, EveryPartNamedBasementLiesInTheBasementAndItsTapEntersThePit) {
    EnteredPit pit;
    loadTower(floor(3, 40001), 1);
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    engine::Node* inner = tower->getScrollInnerContainer();
    // The tower starts with the basement scrolled out of sight; offset 0 brings it to the bottom
    // of the window.
    inner->setPosition(inner->position().x, 0);
    frames(1);
    // Where floor 1 begins in the window now; everything of the basement has to end below this
    // line.
    const float floorOne = tower->getFloorContainer()->toWorld({0, 0}).y;
    ASSERT_GT(floorOne, 0);
    std::vector<engine::Node*> parts;
    // A std::function and not auto, because the walk calls itself for the children.
    std::function<void(engine::Node*)> walk = [&](engine::Node* n) {
        if (n->name() == "basement") parts.push_back(n);
        for (engine::Node* c : n->treeChildren()) walk(c);
    };
    walk(tower->getBasementView());
    ASSERT_GE(parts.size(), 2u) << "the area and the armature";
    for (engine::Node* part : parts) {
        SCOPED_TRACE(part->typeName());
        // An armature's picture is its data's box, not its content size.
        auto* armature = dynamic_cast<engine::Armature*>(part);
        const engine::Rect local = armature ? armature->boundingBox() : part->boundingBox();
        // A bounding box is given in the parent's coordinates, so it is the parent that converts
        // its corner. The size is taken over unchanged, which holds while no node above is scaled.
        const engine::Rect box{part->parent()->toWorld(local.origin), local.size};
        ASSERT_GT(box.size.width, 0);
        EXPECT_GE(box.minY(), 0);
        EXPECT_LE(box.maxY(), floorOne) << "it stands over floor 1";
        EXPECT_GE(box.minX(), 0);
        EXPECT_LE(box.maxX(), 1080);
        // Compared with the count just before, as the entries of the earlier parts add up.
        const int before = pit.count();
        engine::Input::tap(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2);
        EXPECT_EQ(pit.count(), before + 1);
    }
    EXPECT_EQ(tappedRough(), nullptr);
}

// The batches belong to the pool and move from one tower to the next: the same batch must hang
// under the new tower's floors. If it stayed with the old tower, the new one would show no names.
TEST_F(TowerViewTest, LeavingAndEnteringTheSceneBuildsAFreshTowerOnTheSamePool) {
    loadTower(floor(3, 40001));
    UserBuildingView* first = showTower();
    ASSERT_NE(first, nullptr);
    engine::SpriteBatch* batch = BuildingViewPool::getInstance()->getTopBatchNode();
    GameView::getInstance()->removeCurScene();
    frames(1);
    UserBuildingView* second = enterTowerAgain();
    ASSERT_NE(second, nullptr);
    auto* scene = dynamic_cast<UserBuildingSceneView*>(GameView::getInstance()->getCurScene());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(BuildingViewPool::getInstance()->getTopBatchNode(), batch);
    EXPECT_EQ(batch->parent(), second->getFloorContainer());
    EXPECT_EQ(second->getFloorViews().size(), 3u);
    // The sky fills the window whatever its picture's size.
    ASSERT_NE(scene->getSky(), nullptr);
    // The picture is stretched in each direction by itself, 1080 / 540 and 1920 / 960, both 2
    // here.
    EXPECT_FLOAT_EQ(scene->getSky()->scaleX(), 1080.0f / 540.0f);
    EXPECT_FLOAT_EQ(scene->getSky()->scaleY(), 1920.0f / 960.0f);
}

// Leaves the scene after 0 to 6 frames, so that each stage of the loading is hit at some point
// without knowing how many frames it takes. Whatever the stage, the request must go with the scene
// and the callback must stay away.
TEST_F(TowerViewTest, ASceneLeftWhileItsResourcesLoadIsNeverCalledBackAndItsRequestGoesWithIt) {
    loadTower(floor(3, 40001));
    GameView* game = GameView::getInstance();
    game->init();
    ViewResourceManage* loader = ViewResourceManage::getInstance();
    // Left before the request is made, while it waits, while it loads and while its end is due.
    for (int framesShown = 0; framesShown <= 6; ++framesShown) {
        SCOPED_TRACE(framesShown);
        // With the resources still cached the load would be over too soon to be interrupted.
        loader->removeAllCache();
        game->showScene(GameView::SCENE_USER_BUILDING);
        int loaded = 0;
        game->getCurScene()->setLoadedCB([&] { ++loaded; });
        frames(framesShown);
        // Finished within these frames, so there is nothing left to interrupt; the next round
        // shows the scene again.
        if (loaded) continue;
        game->removeCurScene();
        // Checked before any frame runs: removing the scene itself has to withdraw the request.
        EXPECT_FALSE(loader->isBusy());
        EXPECT_EQ(loader->getQueueSize(), 0u);
        // Gives a late callback half a second to arrive before the counter is looked at.
        frames(30);
        EXPECT_EQ(loaded, 0);
        EXPECT_EQ(loader->getLoadingBox(), nullptr);
        EXPECT_TRUE(game->getBoxList().empty());
    }
    // The next scene's request is not held up by the dropped one.
    UserBuildingView* tower = showTower();
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->getFloorViews().size(), 3u);
}

// The tower is put together by hand, since showTower() is for the player's own. Two ports are
// replaced for it: one records the taps on floors, the other says that the player is visiting.
TEST_F(TowerViewTest, AFriendsTowerForwardsFloorTapsAndIgnoresBuildingChanges) {
    BuildingInfo* building = loadTower(floor(3, 40001), 1);
    BuildingViewPool::getInstance()->init();
    struct Visits final : FriendFloorTaps {
        std::vector<FloorInfoBase*> floors;
        void clickFriendFloor(FloorInfoBase* floor) override { floors.push_back(floor); }
    };
    // The port takes ownership below, so this plain pointer is kept for reading the visits; it is
    // good for as long as taps lives.
    auto* visits = new Visits();
    FriendFloorTapsPort::Scoped taps{std::unique_ptr<FriendFloorTaps>(visits)};
    const std::vector<FloorInfoBase*>& visited = visits->floors;
    // Takes no notice of the observers handed to it and answers just the question whether a visit
    // is on.
    struct Visiting final : PlayerWatch {
        void observeGold(void*, const std::function<void()>&) override {}
        void observeProfileReplaced(void*, const std::function<void()>&) override {}
        void observeResidentExpelled(void*, const std::function<void()>&) override {}
        bool isVisiting() const override { return true; }
    };
    PlayerWatchPort::Scoped visiting{std::make_unique<Visiting>()};
    GameView::getInstance()->init();
    FriendBuildingView* tower = FriendBuildingView::create();
    ASSERT_NE(tower, nullptr);
    GameView::getInstance()->getSceneLayer()->addChild(tower);
    // The floors are filled in after the tower has joined the scene layer, and two frames later
    // they are ready for taps.
    tower->initFloor();
    frames(2);
    // The basement stays closed in a visited tower whatever its save says.
    EXPECT_FALSE(tower->getBasementView()->isActive());
    engine::Input::tap(540, floorY(3));
    ASSERT_EQ(visited.size(), 1u);
    EXPECT_EQ(visited[0], building->getFloor(3));
    EXPECT_EQ(tappedRough(), nullptr);
    // At 1720 the point is inside the window but above floor 3, the top of this tower.
    engine::Input::tap(540, floorY(5));
    EXPECT_EQ(visited.size(), 1u) << "above the top floor nothing happens";
    building->createRough();
    // Longer than the 2.9 s after which the own tower shows a new floor, so a view that reacted
    // would have four floors by now.
    engine::test::runFor(3.0);
    EXPECT_EQ(tower->getFloorViews().size(), 3u);
}

}  // namespace
