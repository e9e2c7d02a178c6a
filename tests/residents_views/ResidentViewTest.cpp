/*
 * Puts resident figures into a running test scene and checks what they show, play, say and hand
 * back. A typical test takes a resident from the fixture, gives it a view through addView, steps
 * frames or seconds and then reads the armature's movement. Armatures and talk bubbles come from
 * one shared ResidentViewPool, so several checks follow a single object into the pool and out
 * again. Where a roll decides the outcome, the scripted numbers must be installed before the view
 * enters its state, because entering is what draws them.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "ResidentViewsFixture.h"
#include "config/Configures.h"
#include "engine/Actions.h"
#include "engine/Label.h"
#include "engine/RenderTexture.h"
#include "framework/LightEffectView.h"
#include "framework/NotificationManager.h"
#include "framework/ViewConfig.h"
#include "residents/views/ResidentBoneView.h"
#include "residents/views/ResidentTalkTipsView.h"
#include "residents/views/ResidentTipsView.h"
#include "residents/views/ResidentView.h"

namespace {

// Talk chances live in the shared configuration and not in the view, so they are zeroed before
// each test and put back after it. At zero, a view can enter a state without spending a scripted
// number on talking.
class ResidentViewTest : public ResidentViewsTest {
protected:
    // The view joins the scene and gets its width before entryState, since entering a state may
    // already place the figure within that width. The returned pointer owns nothing: a test that
    // takes the view off the scene and goes on using it needs a Retained.
    ResidentView* addView(ResidentInfo* r, int state, float width = 0.0f) {
        auto* view = engine::create<ResidentView>(r);
        scene->addChild(view);
        view->setMaxOffsetX(width);
        view->entryState(state);
        return view;
    }
    // A view that is not showing has no armature, and "<hidden>" keeps that case apart from an
    // armature with nothing playing, which gives an empty string.
    static std::string movement(ResidentView* view) {
        return view->getArmature() ? view->getArmature()->currentMovement() : std::string("<hidden>");
    }
    void SetUp() override {
        ResidentViewsTest::SetUp();
        savedTime = Configures::residentTalk->randomTime[0];
        savedWindow = Configures::residentTalk->randomWindow[0];
        // Nobody talks unless a test asks.
        Configures::residentTalk->randomTime[0] = 0;
        Configures::residentTalk->randomWindow[0] = 0;
    }
    void TearDown() override {
        Configures::residentTalk->randomTime[0] = savedTime;
        Configures::residentTalk->randomWindow[0] = savedWindow;
        ResidentViewsTest::TearDown();
    }
    int savedTime = 0;
    int savedWindow = 0;
};

// Follows two armatures with the same id through the pool. They are filed in the order a, b, and
// the next two requests get a, then b, so equal ids are served first in, first out. Filing also
// takes the armature off its parent and sets its x back to 0, so the next borrower does not
// inherit the old place.
TEST_F(ResidentViewTest, PoolHandsOutEqualIdsInTheOrderTheyCameBackAndReusesWhatItMade) {
    ResidentViewPool* pool = ResidentViewPool::getInstance();
    engine::Armature* a = pool->getResidentArmature(10001);
    engine::Armature* b = pool->getResidentArmature(10001);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b) << "nothing free: a second one is made";
    EXPECT_EQ(a->tag(), 10001);
    EXPECT_EQ(a->armatureName(), "10001");
    scene->addChild(a);
    a->setPosition(40, 50);
    pool->disposeResidentArmature(a);
    pool->disposeResidentArmature(b);
    pool->disposeResidentArmature(a);  // twice: filed once
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(a->position().x, 0.0f);
    // Three disposals leave two entries. A duplicate in the free list would let two views borrow
    // one armature at the same time.
    EXPECT_EQ(pool->freeArmatureCount(), 2u);
    EXPECT_EQ(pool->getResidentArmature(10001), a);
    EXPECT_EQ(pool->getResidentArmature(10001), b);
    EXPECT_EQ(pool->getResidentArmature(424242), nullptr) << "no data of that name";
    pool->disposeResidentArmature(nullptr);
    // Still 2, because the later calls made nothing: two were served from the free list, the id
    // without data failed, and the null was ignored.
    EXPECT_EQ(pool->createdCount(), 2u);

    ResidentTalkTipsView* bubble = pool->getResidentTalkView();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->getWord()->text(), "");
    pool->disposeResidentTalkView(bubble);
    EXPECT_EQ(pool->getResidentTalkView(), bubble);
    LightEffectView* light = pool->getCheerLight();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->getName(), "cheerlight");
}

// The pose comes from comparing the dream job with the shop on the resident's floor. Floor 5 is
// the dream shop 10001 itself, which gives "cheer" and the light. Floor 6 is 10005, another foods
// shop, which gives "smile" without the light. No shop at all gives "stand".
TEST_F(ResidentViewTest, BoxStatePosesByTheDreamAndShowsTheArmatureFacingLeft) {
    ResidentInfo* dreamer = resident(10001);  // dream job 10001, foods
    dreamer->setShop(5, ShopWorkerPostion_Buyer);
    ResidentInfo* industry = resident(10001);
    industry->setShop(6, ShopWorkerPostion_Buyer);
    ResidentInfo* idle = resident(10001);
    struct Case {
        ResidentInfo* r;
        const char* movement;
        bool light;
    } cases[] = {{dreamer, "cheer", true}, {industry, "smile", false}, {idle, "stand", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.movement);
        ResidentView* view = addView(c.r, ResidentView::STATE_BOX);
        ASSERT_NE(view->getArmature(), nullptr);
        EXPECT_EQ(view->getArmature()->parent(), view->getArmatureContainer());
        EXPECT_EQ(view->getFacing(), -1.0f);
        EXPECT_EQ(view->getRootContainer()->childByTag(ResidentView::kCheerLightTag) != nullptr, c.light);
        frames(1);
        EXPECT_EQ(movement(view), c.movement);
    }
}

// A room view enters its state without an armature but still rolls its place and its first action,
// so the action is known before anything can be seen. setViewEnable(true) then borrows an armature
// and plays the action that was kept.
TEST_F(ResidentViewTest, HiddenRoomResidentRemembersItsActionAndReplaysItWhenShown) {
    script({50, 60});  // entry x roll (50 %), then the room roll: "stand"
    ResidentView* view = addView(resident(10002), ResidentView::STATE_ROOM, 200.0f);
    EXPECT_EQ(view->getArmature(), nullptr) << "a room waits for its floor to come into sight";
    // A width of 200 and a roll of 50 give 200 * 50 / 100 = 100.
    EXPECT_FLOAT_EQ(view->getRootContainer()->position().x, 100.0f);
    EXPECT_EQ(view->getFacing(), 1.0f);
    EXPECT_EQ(view->getCurrentAction(), ResidentView::ACTION_STAND);
    EXPECT_EQ(view->getCurrentLoop(), 0);
    view->setViewEnable(true);
    ASSERT_NE(view->getArmature(), nullptr);
    EXPECT_EQ(movement(view), "stand");
    // The view drops its pointer when it is hidden. This copy lets the test see that the armature
    // has also left its parent.
    engine::Armature* armature = view->getArmature();
    view->setViewEnable(false);
    EXPECT_EQ(view->getArmature(), nullptr);
    EXPECT_EQ(armature->parent(), nullptr) << "back in the pool";
    EXPECT_EQ(ResidentViewPool::getInstance()->freeArmatureCount(), 1u);
}

// Asking again for the walk that is already playing leaves the frame position alone, so repeated
// calls do not make the figure jump back to its first step. Once a movement has completed, the
// same request starts it again.
TEST_F(ResidentViewTest, WalkIsNotRestartedButACompletedMovementPlaysAgain) {
    ResidentView* view = addView(resident(10002), ResidentView::STATE_STILL);
    engine::Armature* armature = view->getArmature();
    ASSERT_NE(armature, nullptr);
    view->playArmature(ResidentView::ACTION_WALK, 1);
    frames(10);
    const double walked = armature->currentFrame();
    EXPECT_GT(walked, 0.0);
    view->playArmature(ResidentView::ACTION_WALK, 1);
    EXPECT_EQ(armature->currentFrame(), walked);
    view->playArmature(ResidentView::ACTION_STAND, 0);
    // In this state nothing follows a completed movement, so the name stays empty until
    // playArmature is called. Stand is still the recorded action at that point, and the request
    // for it must not be dropped as a repeat.
    armature->forceComplete();
    frames(1);
    EXPECT_EQ(armature->currentMovement(), "") << "state 9 does nothing after a movement";
    view->playArmature(ResidentView::ACTION_STAND, 0);
    EXPECT_EQ(armature->currentMovement(), "stand");
    // The recorded action has to stay one that can be played, because a view that is shown again
    // replays it.
    view->playArmature(99, 1);
    EXPECT_EQ(view->getCurrentAction(), ResidentView::ACTION_STAND) << "an action without a movement is not kept";
}

// Picking the next movement reads the resident, and a view held outside the scene may outlast its
// resident. A completion off the scene therefore leaves the movement empty, and only a completion
// after the return is followed by a new one.
TEST_F(ResidentViewTest, AFigureOffTheSceneDoesNotPickItsNextMovement) {
    ResidentView* view = addView(resident(10002), ResidentView::STATE_BOX);
    // The scene's reference may be the last one, so without this hold the view could be destroyed
    // by the removal below.
    engine::Retained<ResidentView> hold(view);
    view->removeFromParent(false);
    ASSERT_NE(view->getArmature(), nullptr);
    view->getArmature()->forceComplete();
    frames(2);
    EXPECT_EQ(view->getArmature()->currentMovement(), "") << "its resident may be gone: nothing read, nothing played";
    scene->addChild(view);
    // The completion that came off the scene was not acted on, so a movement is started by hand
    // here. Its end is what sets the cycle going again.
    view->getArmature()->play("stand", -1, 0);
    view->getArmature()->forceComplete();
    frames(2);
    EXPECT_EQ(view->getArmature()->currentMovement(), "stand") << "shown again, it carries on";
}

// With a width of 0 a walk can only lead to x = 0, where the figure already stands. Such a walk of
// no length must still end and give way to another action. The equality check also fails if a
// division by the empty distance turns x into a NaN.
TEST_F(ResidentViewTest, RoomResidentWithNoWidthWalksToZeroAndKeepsCycling) {
    ResidentView* view = addView(resident(10002), ResidentView::STATE_ROOM, 0.0f);
    view->setViewEnable(true);
    int walks = 0;
    int others = 0;
    // 900 frames are 15 seconds at 60 frames a second. A frame with an empty name has no movement
    // playing and counts for neither side.
    for (int i = 0; i < 900; ++i) {
        frames(1);
        const std::string m = movement(view);
        if (m == "walk") ++walks;
        else if (!m.empty()) ++others;
        ASSERT_EQ(view->getRootContainer()->position().x, 0.0f);
    }
    EXPECT_GT(walks, 0);
    EXPECT_GT(others, 0);
}

// A visitor ends its own stay: when the walk is over, the view takes itself off its parent and
// returns its armature. The Retained keeps the view readable after that.
TEST_F(ResidentViewTest, VisitorLeavesItsFloorExactlyWhenTheWalkEndsAndGivesBackWhatItBorrowed) {
    auto* floor = engine::Node::create();
    scene->addChild(floor);
    auto* view = engine::create<ResidentView>(resident(10002));
    floor->addChild(view);
    engine::Retained<ResidentView> hold(view);
    view->entryState(ResidentView::STATE_VISITOR);
    ASSERT_NE(view->getArmature(), nullptr);
    EXPECT_EQ(view->getFacing(), -1.0f) << "walking right";
    EXPECT_EQ(movement(view), "walk");
    // 1080 points at 90 a second: 12 s.
    seconds(11.9);
    EXPECT_EQ(view->parent(), floor);
    // After 11.9 s the figure has come 11.9 * 90 = 1071 points, 9 short of the end. The next 0.2 s
    // takes it past the 12 s mark.
    EXPECT_LT(view->getRootContainer()->position().x, 1080.0f);
    seconds(0.2);
    EXPECT_EQ(view->parent(), nullptr);
    EXPECT_EQ(view->getArmature(), nullptr);
    EXPECT_EQ(ResidentViewPool::getInstance()->freeArmatureCount(), 1u);
}

// Whether a visitor is a VIP follows from the configuration of its resident. The dynamic_cast
// gives null for a missing child and also for a node of another class under the same tag, so both
// would fail here.
TEST_F(ResidentViewTest, VIPGuestVisitorShowsTheVIPLight) {
    ResidentView* view = addView(resident(30004), ResidentView::STATE_VISITOR);  // elevator task kind 4
    EXPECT_TRUE(view->getIsVIP());
    EXPECT_NE(dynamic_cast<LightEffectView*>(view->getRootContainer()->childByTag(ResidentView::kVIPLightTag)),
              nullptr);
    EXPECT_FALSE(addView(resident(30001), ResidentView::STATE_BOX)->getIsVIP()) << "kind 1 is a plain visitor";
}

// Each end of the chance is tested at its hardest point. A chance of 100 must accept even the
// highest roll, and a chance of 0 must not only stay silent but draw no number at all.
TEST_F(ResidentViewTest, TalkChanceOfAHundredAlwaysTalksAndZeroNever) {
    ResidentInfo* idle = resident(10002);
    Configures::residentTalk->randomWindow[0] = 100;
    // Talk roll 100 (the highest), situation 0 of [nullwork], line 1.
    script({100, 0, 1});
    ResidentView* view = addView(idle, ResidentView::STATE_SHOP_PORTRAIT);
    ASSERT_NE(view->getTalkView(), nullptr);
    const auto* lines = Configures::residentTalk->talks.at(static_cast<ResidentTalkType>(1));
    // The third scripted number is an index, so 1 selects the second line of talk type 1.
    EXPECT_EQ(view->getTalkView()->getWord()->text(), (*lines)[1]->des);
    EXPECT_EQ(view->getTalkView()->parent(), view->getRootContainer());
    EXPECT_EQ(view->getTalkView()->z(), ResidentView::kTipsTag);
    // A state change does not cut the bubble short; three seconds do.
    engine::Random::install(std::make_shared<engine::SeededRandom>(3));
    // Back to zero so that the state change cannot start a second bubble and blur the timing of
    // the first. The three scripted numbers are used up, and the seeded source installed above
    // serves whatever the next seconds draw.
    Configures::residentTalk->randomWindow[0] = 0;
    view->entryState(ResidentView::STATE_STILL);
    seconds(2.9);
    EXPECT_NE(view->getTalkView(), nullptr);
    seconds(0.2);
    EXPECT_EQ(view->getTalkView(), nullptr);
    EXPECT_EQ(ResidentViewPool::getInstance()->freeTalkViewCount(), 1u);

    script({});  // a chance of 0 draws no roll: one would be an engine error
    // An unwanted draw needs no check of its own: the fixture's TearDown demands zero engine
    // errors.
    ResidentView* silent = addView(idle, ResidentView::STATE_SHOP_PORTRAIT);
    EXPECT_EQ(silent->getTalkView(), nullptr);
}

// A resident in its dream shop fits three situations at once, and the second scripted number picks
// among them by position. Positions 0, 1 and 2 lead to talk types 4, 8 and 5, so the order in
// which the view collects its situations matters here.
TEST_F(ResidentViewTest, TalkSituationsFollowTheResidentsPostAndShop) {
    Configures::residentTalk->randomWindow[0] = 100;
    ResidentInfo* dreamer = resident(10001);
    dreamer->setShop(5, ShopWorkerPostion_Buyer);
    struct Case {
        std::int64_t pick;
        int type;
    } cases[] = {{0, 4}, {1, 8}, {2, 5}};  // dream job, not selling, no upgraded exhibition
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The first 0 passes the talk chance, the middle number picks the situation, and the last
        // 0 takes the first line of its list.
        script({0, c.pick, 0});
        ResidentView* view = addView(dreamer, ResidentView::STATE_SHOP_PORTRAIT);
        ASSERT_NE(view->getTalkView(), nullptr);
        const auto* lines = Configures::residentTalk->talks.at(static_cast<ResidentTalkType>(c.type));
        EXPECT_EQ(view->getTalkView()->getWord()->text(), (*lines)[0]->des);
        // Taken off before the next script is installed, so that no earlier figure stays in the
        // scene and draws from it.
        view->removeFromParent();
    }
}

// changeBone works on a whole group of bones. Type 2 with skin -1 gives each bone of the mouth
// group display index -1, which shows nothing, while types 7 and 42 leave the mouth as it was.
TEST_F(ResidentViewTest, BoneTypeSevenChangesNothingAndASkinWithoutFramesHidesTheGroup) {
    ResidentView* view = addView(resident(10002), ResidentView::STATE_STILL);
    engine::Armature* armature = view->getArmature();
    ASSERT_NE(armature, nullptr);
    engine::Bone* mouth = armature->bone("mouth");
    ASSERT_NE(mouth, nullptr);
    ASSERT_EQ(mouth->displayIndex(), 0) << "dressed from the resident's own bones";
    // Comparing the error count around the calls makes an error fail here, next to its cause, and
    // not only in TearDown.
    const auto errors = engine::test::engineErrors();
    view->changeBone(7, 1);
    view->changeBone(42, 1);
    EXPECT_EQ(mouth->displayIndex(), 0);
    view->changeBone(2, -1);
    for (const std::string& name : ViewConfig::RESIDENT_BONES().at(ViewConfig::BONE_MOUTH))
        EXPECT_EQ(armature->bone(name)->displayIndex(), -1) << name;
    EXPECT_EQ(armature->bone("clothes")->displayIndex(), 0) << "other groups keep their skins";
    EXPECT_EQ(engine::test::engineErrors(), errors) << "a missing frame is quiet";
}

// An unchanged display node shows that dressing was skipped. That is right only while the armature
// still wears what this resident gave it. If a portrait or another view changed a bone in between,
// the armature must be dressed again when it is borrowed.
TEST_F(ResidentViewTest, ABorrowedBackArmatureIsDressedAgainOnlyWhenSomethingReSkinnedIt) {
    ResidentInfo* ben = resident(10002);
    ResidentView* view = addView(ben, ResidentView::STATE_STILL);
    engine::Armature* armature = view->getArmature();
    ASSERT_NE(armature, nullptr);
    engine::Node* face = armature->bone("face")->display(0);
    // Hiding and showing sends the armature through the pool. It is the only free one of its id,
    // so the same view gets it back.
    view->setViewEnable(false);
    view->setViewEnable(true);
    ASSERT_EQ(view->getArmature(), armature);
    EXPECT_EQ(armature->bone("face")->display(0), face) << "same resident, same dress: nothing re-made";

    view->setViewEnable(false);
    // The portrait borrows the same armature and hides the face.
    ASSERT_NE(ResidentBoneView::create(ben->getCfg()->bone, Configures::decorates->at(103)), nullptr);
    EXPECT_EQ(armature->bone("face")->displayIndex(), -1);
    view->setViewEnable(true);
    ASSERT_EQ(view->getArmature(), armature);
    EXPECT_EQ(armature->bone("face")->displayIndex(), 0) << "the portrait's changes are undone";

    // The twin is a second object with the same configuration, and its view needs a second
    // armature while the first is in use. The first view hides the face and returns its armature
    // before the other does, so the pool hands that changed armature to the other view, which must
    // find the face dressed.
    ResidentInfo* twin = resident(10002);
    ResidentView* other = addView(twin, ResidentView::STATE_STILL);
    view->changeBone(0, -1);
    view->setViewEnable(false);
    other->setViewEnable(false);
    other->setViewEnable(true);
    EXPECT_EQ(other->getArmature()->bone("face")->displayIndex(), 0);
}

// Both figures start from configuration 20001, but only one belongs to a ProfileInfo. Hiding the
// face by hand makes a new dressing visible: the index goes from -1 back to 0 where the notice is
// followed and stays at -1 elsewhere.
TEST_F(ResidentViewTest, AvatarViewsFollowDressChangesAndOtherResidentsIgnoreThem) {
    auto avatar = std::make_unique<ProfileInfo>();
    avatar->initWithConfigure(Configures::residents->at(20001));
    ResidentInfo* other = resident(20001);
    ResidentView* mine = addView(avatar.get(), ResidentView::STATE_STILL);
    ResidentView* theirs = addView(other, ResidentView::STATE_STILL);
    ASSERT_NE(mine->getArmature(), nullptr);
    ASSERT_NE(theirs->getArmature(), nullptr);
    mine->changeBone(0, -1);
    theirs->changeBone(0, -1);
    ASSERT_EQ(mine->getArmature()->bone("face")->displayIndex(), -1);
    auto* channel = NotificationManager::getInstance()->getImpl(ResidentStatus_Dressed);
    channel->post(ResidentStatus_Dressed, avatar.get());
    EXPECT_EQ(mine->getArmature()->bone("face")->displayIndex(), 0) << "re-skinned from the avatar's bones";
    EXPECT_EQ(theirs->getArmature()->bone("face")->displayIndex(), -1);
    // This post names the other resident itself, so a face that stays at -1 rules out that its
    // view had merely ignored a notice about somebody else.
    channel->post(ResidentStatus_Dressed, other);
    EXPECT_EQ(theirs->getArmature()->bone("face")->displayIndex(), -1) << "only the avatar's views observe";
    // The avatar is a local of this test and is destroyed before TearDown empties the scene, so
    // its view has to leave first.
    mine->removeFromParent();
    theirs->removeFromParent();
}

// A view carries one tip at a time, and a new one pushes out the old. The material tip's time is
// checked at 1.0 + 3.1 = 4.1 s, just past its four seconds.
TEST_F(ResidentViewTest, MaterialTipBobsForFourSecondsAndNumberTipShowsTheNumber) {
    ResidentView* view = addView(resident(10002), ResidentView::STATE_ELEVATOR);
    view->addTips(7);
    ResidentTipsView* number = view->getTipsView();
    ASSERT_NE(number, nullptr);
    // Keeps the replaced tip alive, so that its lost parent can still be read further down.
    engine::Retained<ResidentTipsView> holdNumber(number);
    EXPECT_EQ(number->parent(), view->getRootContainer());
    EXPECT_FLOAT_EQ(number->position().y, 0.23f * 1080);
    bool seven = false;
    for (engine::Node* n : number->children())
        if (auto* label = dynamic_cast<engine::Label*>(n)) seven = label->text() == "7";
    EXPECT_TRUE(seven);

    view->addTips(ResourceId_Gold, 35);
    EXPECT_EQ(number->parent(), nullptr) << "a new tip replaces the old";
    ResidentTipsView* tip = view->getTipsView();
    ASSERT_NE(tip->childByTag(10), nullptr);
    ResidentView* other = addView(resident(10003), ResidentView::STATE_ELEVATOR);
    other->addTips(ResourceId_Gold, 1);
    seconds(1.0);
    const float phase = ResidentTipsView::materialPhase();
    EXPECT_GT(phase, 0.0f);
    // Every tip advances the one phase; the later tip of a frame shows it, the earlier one the step before.
    const float step = 10.0f / 60.0f;
    // The swing is 1080 * 0.014 = 15.12 points to either side.
    EXPECT_NEAR(other->getTipsView()->childByTag(10)->position().y, std::sin(phase) * 1080 * 0.014f, 1e-2f);
    EXPECT_NEAR(tip->childByTag(10)->position().y, std::sin(phase - step) * 1080 * 0.014f, 1e-2f);
    // Two tips each add 10/60 in each of 60 frames, which makes 20. A phase moved by one tip alone
    // would be near 10.
    EXPECT_NEAR(phase, 2 * 10.0f * 1.0f, 0.5f) << "one phase for all, advanced by each";
    seconds(3.1);
    EXPECT_EQ(tip->childByTag(10), nullptr);
    // With the last tip finished, the phase is back at 0 and the next tip starts from the middle
    // of its swing.
    frames(2);
    EXPECT_FALSE(tip->isScheduled("updateMaterialAnimation"));
    EXPECT_EQ(ResidentTipsView::materialPhase(), 0.0f);
}

// A portrait borrows an armature, shows only the bones whose types the decoration names, draws it
// into a 120 by 220 texture and gives it back. The armature keeps that dress in the pool, so
// borrowing it again lets the test read which bones were worn.
TEST_F(ResidentViewTest, PortraitDrawsOnlyTheDecorationsPartsAndReturnsItsArmature) {
    DecorateCfg* decoration = Configures::decorates->at(101);  // bone types 0 and 2
    ResidentBoneView* portrait = ResidentBoneView::create(10001, decoration);
    ASSERT_NE(portrait, nullptr);
    ASSERT_NE(portrait->getTexture(), nullptr);
    EXPECT_EQ(portrait->children().size(), 1u);
    EXPECT_EQ(portrait->getTexture()->sprite()->contentSize().width, 120.0f);
    EXPECT_EQ(portrait->getTexture()->sprite()->contentSize().height, 220.0f);
    const auto& records = portrait->getTexture()->records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].kind, engine::RenderTexture::Record::Kind::Visit);
    ResidentViewPool* pool = ResidentViewPool::getInstance();
    ASSERT_EQ(pool->freeArmatureCount(), 1u);
    engine::Armature* armature = pool->getResidentArmature(10001);
    EXPECT_EQ(armature->parent(), nullptr);
    EXPECT_EQ(armature->bone("hair_F_1")->displayIndex(), 0) << "type 0 worn";
    EXPECT_EQ(armature->bone("mouth")->displayIndex(), 0) << "type 2 worn";
    EXPECT_EQ(armature->bone("clothes")->displayIndex(), -1) << "everything else hidden";
    // Handed back so that the next portrait borrows this same armature, still wearing types 0 and
    // 2. Finding those bones hidden afterwards shows that the earlier parts were cleared.
    pool->disposeResidentArmature(armature);

    DecorateCfg bare;
    ASSERT_NE(ResidentBoneView::create(10001, &bare), nullptr);
    armature = pool->getResidentArmature(10001);
    // The table may list bone names this armature does not have, and the null check passes over
    // them.
    for (const auto& [type, names] : ViewConfig::RESIDENT_BONES())
        for (const std::string& name : names)
            if (engine::Bone* bone = armature->bone(name)) {
                EXPECT_EQ(bone->displayIndex(), -1) << name;
            }
    pool->disposeResidentArmature(armature);
    EXPECT_EQ(ResidentBoneView::create(424242, decoration), nullptr);
}

}  // namespace
