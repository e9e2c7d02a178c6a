/*
 * Visits other players' towers through the real views and plays the find game in them, then checks
 * how the reward box lays out its items. A visit starts from a friend's detail box or from the
 * list of random players, and loaded() must pass before the scene or its UI is touched. The friend
 * UI swaps three containers: the friend one, the confirm one and the talk one. Which floor hides
 * the avatar is read from the visited building's model, so the tests can tap a right or a wrong
 * floor on purpose.
 */
#include "SocialViewsFixture.h"

#include <set>

#include "framework/NotificationManager.h"
#include "social/views/FriendBuildingSceneView.h"
#include "social/views/FriendGameRewardBox.h"
#include "social/views/FriendInfoBox.h"
#include "social/views/FriendMainUI.h"
#include "tower/BuildingInfo.h"
#include "tower/FloorInfoBase.h"
#include "tower/views/BuildingView.h"
#include "tower/views/FriendFloorTaps.h"

namespace {

const std::set<std::string> kFindLines = {"Can you find me?", "I'm hiding somewhere!"};
const std::set<std::string> kWrongLines = {"Not me!", "Try again!"};

}  // namespace

class FriendTowerTest : public SocialViewsTest {
protected:
    // Adds the player as a friend and visits the tower from the detail box's button; the scene
    // has loaded and the server has answered whether the find game may be played.
    void visitFriend(int uid) {
        befriend(uid);
        // befriend leaves the new friend's detail box open, and that is where the enter button is
        // looked up.
        press(seek(openBox<FriendInfoBox>(GameView::BOX_FRIEND_INFO), "btn_enter"));
        ASSERT_TRUE(pump([] { return Models::isVisiting; }));
        loaded();
    }
    void loaded() {
        // The order matters: the building view appears first, the loading box goes later, and only
        // then are the outstanding requests waited for. A failed assertion here leaves just this
        // helper, not the calling test.
        ASSERT_TRUE(pump([] {
            auto* scene = dynamic_cast<FriendBuildingSceneView*>(GameView::getInstance()->getCurScene());
            return scene && scene->getBuildingView() != nullptr;
        }));
        // The loading box goes a moment after the load.
        ASSERT_TRUE(pump([] { return !GameView::getInstance()->getBoxByType(GameView::BOX_LOADING); }));
        ASSERT_TRUE(settled());
    }
    // Null whenever the current UI is not the friend's, which the tests also use to see that the
    // visit is over.
    static FriendMainUI* ui() { return dynamic_cast<FriendMainUI*>(GameView::getInstance()->getCurUIView()); }
    static FriendBuildingSceneView* scene() {
        return dynamic_cast<FriendBuildingSceneView*>(GameView::getInstance()->getCurScene());
    }
    static engine::Node* findButton() { return seek(ui()->getFriendContainer(), "btn_getFriend"); }
    static std::string bubbleLine() { return textOf(ui()->getTalkContainer(), "lb_txt"); }
};

TEST_F(FriendTowerTest, AFriendsTowerIsDrawnFromTheVisitedSaveWithItsUIAndTheFindGameRunsThroughIt) {
    uploadOwn();
    const int uidB = otherPlayer("B", "Bee", 40);
    visitFriend(uidB);
    ASSERT_NE(scene(), nullptr);
    ASSERT_NE(ui(), nullptr);
    EXPECT_EQ(scene()->getBuildingView()->getFloorViews().size(), Models::building->getFloorList().size());
    ASSERT_NE(scene()->getSky(), nullptr);
    // Scale times unscaled width: the sky must fill the window's width of 1080 exactly.
    EXPECT_FLOAT_EQ(scene()->getSky()->scaleX() * scene()->getSky()->contentSize().width, 1080);
    EXPECT_FALSE(shown(seek(ui()->getFriendContainer(), "btn_friendHouse"))) << "a friend needs no adding";
    EXPECT_TRUE(shown(ui()->getFriendContainer()));
    EXPECT_FALSE(shown(ui()->getTalkContainer()));

    // The server allowed the game: the button shows, with one light however often it is refreshed.
    ASSERT_TRUE(Models::social->getFindGameEnabled());
    EXPECT_TRUE(shown(findButton()));
    // A second refresh on purpose: if it added a light without looking for the present one, the
    // count below would be 2.
    ui()->updateFindGameBtnState();
    int lights = 0;
    for (engine::Node* child : findButton()->children()) lights += child->tag() == FriendMainUI::kLightTag;
    EXPECT_EQ(lights, 1);
    // A list change is not the server's switch.
    findButton()->setVisible(false);
    // The button was hidden by hand while the game is still allowed, so a refresh caused by this
    // notice would bring it back and show up in the check.
    NotificationManager::getInstance()
        ->getImpl(SocialStatus_SnapshotsChanged)
        ->post(SocialStatus_SnapshotsChanged, Models::social);
    EXPECT_FALSE(findButton()->isVisible());
    ui()->updateFindGameBtnState();

    press(findButton());
    EXPECT_TRUE(shown(ui()->getConfirmContainer()));
    EXPECT_EQ(seek(ui()->getConfirmContainer(), "point_employee")->childCount(), 1u) << "the hiding avatar";
    press(seek(ui()->getConfirmContainer(), "btn_cancel"));
    EXPECT_FALSE(shown(ui()->getConfirmContainer()));
    // Cancelling takes the avatar out again, so the next press starts from an empty holder instead
    // of stacking a second one.
    EXPECT_EQ(seek(ui()->getConfirmContainer(), "point_employee")->childCount(), 0u);

    press(findButton());
    press(seek(ui()->getConfirmContainer(), "btn_sure"));
    EXPECT_TRUE(shown(ui()->getTalkContainer()));
    EXPECT_FALSE(shown(ui()->getFriendContainer()));
    EXPECT_FALSE(shown(ui()->getConfirmContainer()));
    EXPECT_EQ(seek(ui()->getTalkContainer(), "point_employee")->childCount(), 1u);
    EXPECT_EQ(kFindLines.count(bubbleLine()), 1u) << bubbleLine();

    // A wrong floor puts a wrong-floor line in at once; the bubble then goes back to its hints.
    const auto& floors = Models::building->getFloorList();
    // The game has started by now, so one floor of the model carries the active state.
    FloorInfoBase* hiding = nullptr;
    for (const auto& floor : floors)
        if (floor->getActivateFindGameState()) hiding = floor;
    ASSERT_NE(hiding, nullptr);
    // Taps the first floor, or the last one if the avatar hides on the first; the tower needs at
    // least two floors for this to be a wrong guess.
    FriendFloorTapsPort::get().clickFriendFloor(floors.front() == hiding ? floors.back() : floors.front());
    EXPECT_EQ(kWrongLines.count(bubbleLine()), 1u) << bubbleLine();
    engine::test::runFor(3.0f + 2.0f + 0.2f);
    EXPECT_EQ(kFindLines.count(bubbleLine()), 1u) << bubbleLine();

    // Giving up shows the friend container again and the game stays playable.
    press(seek(ui()->getTalkContainer(), "btn_close"));
    EXPECT_FALSE(shown(ui()->getTalkContainer()));
    EXPECT_TRUE(shown(ui()->getFriendContainer()));
    EXPECT_EQ(seek(ui()->getTalkContainer(), "point_employee")->childCount(), 0u);
    EXPECT_TRUE(shown(findButton()));

    // Found: the reward box shows the one prop in the middle of its region; the button goes.
    social->clickStartFindGame();
    // The pointer still names the floor of the game given up above. The new start may have chosen
    // another, so the search is repeated.
    for (const auto& floor : floors)
        if (floor->getActivateFindGameState()) hiding = floor;
    social->clickFriendFloor(hiding);
    ASSERT_TRUE(pump([] { return GameView::getInstance()->getBoxByType(GameView::BOX_FRIEND_GAME_REWARD); }));
    auto* reward = openBox<FriendGameRewardBox>(GameView::BOX_FRIEND_GAME_REWARD);
    ASSERT_NE(reward, nullptr);
    ASSERT_EQ(reward->getRegion()->childCount(), 1u);
    // With one prop the middle is half the region's width, the one-item case of the even spacing
    // that the reward box test checks with two.
    EXPECT_FLOAT_EQ(reward->getRegion()->children()[0]->position().x, reward->getRegion()->contentSize().width / 2);
    EXPECT_EQ(textOf(reward->getRegion(), "lb_num_item"), "x1");
    EXPECT_FALSE(shown(findButton()));
    EXPECT_TRUE(shown(ui()->getFriendContainer()));
    press(seek(reward, "btn_sure"));
    EXPECT_EQ(openBox(GameView::BOX_FRIEND_GAME_REWARD), nullptr);

    press(seek(ui()->getFriendContainer(), "btn_friend"));
    // The visiting flag and the own user id are back at once, while the scene and its UI change
    // only with the frames run below.
    EXPECT_FALSE(Models::isVisiting);
    EXPECT_EQ(Models::user->getUId(), uidA);
    // The own tower replaces the visited one on the next frame.
    engine::test::runFrames(2);
    EXPECT_EQ(scene(), nullptr);
    EXPECT_EQ(ui(), nullptr);
}

TEST_F(FriendTowerTest, AStrangersTowerOffersAddingAndAddingHidesTheOffer) {
    uploadOwn();
    otherPlayer("B", "Bee", 40);
    social->clickShowRandomPlayers(nullptr);
    ASSERT_TRUE(repliedAll());
    // The visit below goes to entry 0 of this list, so the reply must have filled it first.
    ASSERT_FALSE(Models::social->getRandomSnapshots().empty());
    social->clickEnterRandomUserBuilding(nullptr, 0);
    ASSERT_TRUE(pump([] { return Models::isVisiting; }));
    loaded();
    engine::Node* add = seek(ui()->getFriendContainer(), "btn_friendHouse");
    EXPECT_TRUE(shown(add));
    press(add);
    ASSERT_TRUE(repliedAll());
    // Adding during a visit gives a state of its own, neither None nor Friend, and the offer must
    // hide for it too.
    EXPECT_EQ(Models::isFriend, FriendState_Added);
    EXPECT_FALSE(shown(add));
}

TEST_F(FriendTowerTest, AThreeFloorTowerNeverOffersTheFindGame) {
    uploadOwn();
    const int uidB = otherPlayer("B", "Bee", 3, 3);
    visitFriend(uidB);
    ASSERT_EQ(Models::building->getFloorList().size(), 3u);
    // The server allows the game here, so the hidden button can come only from the tower's size.
    ASSERT_TRUE(Models::social->getServerEnable());
    EXPECT_FALSE(shown(findButton()));
}

TEST_F(SocialViewsTest, RewardsAreLaidOutEvenlyAcrossTheRegionInIdOrder) {
    auto* box = FriendGameRewardBox::create();
    ASSERT_NE(box, nullptr);
    int okCalls = 0;
    // Diamond is listed first but gold must be drawn first, as x5, because the order follows the
    // ids. Item i of n, counted from 1, sits at w * i / (n + 1): w/3 and 2w/3 for two, w/2 for
    // one.
    box->showBox({{ResourceId_Diamond, 7}, {ResourceId_Gold, 5}}, [&](void* data) {
        EXPECT_EQ(data, nullptr);
        ++okCalls;
    });
    engine::Node* region = box->getRegion();
    ASSERT_NE(region, nullptr);
    const float w = region->contentSize().width;
    ASSERT_EQ(region->childCount(), 2u);
    EXPECT_NEAR(region->children()[0]->position().x, w / 3, 0.01f);
    EXPECT_NEAR(region->children()[1]->position().x, 2 * w / 3, 0.01f);
    EXPECT_FLOAT_EQ(region->children()[0]->position().y, region->contentSize().height / 2);
    EXPECT_EQ(textOf(region->children()[0], "lb_num_item"), "x5");
    EXPECT_EQ(textOf(region->children()[1], "lb_num_item"), "x7");
    EXPECT_EQ(seek(region->children()[0], "point_item")->childCount(), 1u) << "the material's icon";

    // Empty braces pass no callback. The one from the first show must be forgotten too, or OK
    // would raise okCalls to 1.
    box->showBox({{ResourceId_Gold, 1}}, {});
    ASSERT_EQ(region->childCount(), 1u) << "a second show replaces the rewards";
    EXPECT_NEAR(region->children()[0]->position().x, w / 2, 0.01f);
    box->onOkClick(nullptr);
    EXPECT_EQ(okCalls, 0) << "without a call-back OK does nothing";
}
