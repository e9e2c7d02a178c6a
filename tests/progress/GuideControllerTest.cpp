/*
 * Runs the tutorial controller on a new game, with small hand-written sequences in place of the
 * project's and the real overlay showing the steps. The fixture swaps the table in, builds the
 * models on it and creates the controller. A typical test then reports the main scene as loaded,
 * lets one tick run the queued check, and compares the sequence the model says is running with the
 * step the overlay shows. A step can be clicked through, dismissed, covered or lost; the repeat
 * count, the reported event and the timer state tell these apart. Models and overlay point into
 * the step tables, so they have to let go before a table is freed.
 */
#include <gtest/gtest.h>

#include "ProgressFixture.h"
#include "TowerSave.h"
#include <set>

#include "framework/BoxArgs.h"
#include "framework/BoxController.h"
#include "framework/ConfirmBoxView.h"
#include "framework/TimerManager.h"
#include "progress/GuideController.h"
#include "progress/GuideInfo.h"
#include "progress/views/GuideViewBase.h"
#include "player/ProfileInfo.h"
#include "player/UIController.h"
#include "player/views/PlayerViewsRegistry.h"
#include "player/views/UserMainUIView.h"
#include "residents/HumanResourceInfo.h"
#include "tower/ShopInfo.h"
#include "tests/common/OwnTowerScene.h"
#include "tower/views/BuildingView.h"
#include "tower/views/FloorViewBase.h"
#include "tower/WarehouseInfo.h"
#include "tower/boxes/TowerBoxesRegistry.h"

using namespace progresstest;

namespace {

// Tutorial sequences written in JSON, {"id": [step, ...]}, numbered and linked as the loader does.
class Sequences {
public:
    // Each key becomes an id through atoi, and its steps are allocated one by one and chained both
    // ways. A sequence of two gets indexes 1 and 2, the first's next naming the second and the
    // second's prev the first.
    explicit Sequences(const std::string& json) {
        auto doc = gamedata::parse(json);
        for (auto& m : doc->GetObject()) {
            auto& list = map[std::atoi(m.name.GetString())];
            for (auto& e : m.value.GetArray()) {
                auto* step = new GuideStepCfg();
                step->initWithJson(e);
                // Taken before the step is pushed, so an empty list gives 1 and the numbering
                // starts there.
                step->index = static_cast<int>(list.size()) + 1;
                if (!list.empty()) {
                    list.back()->next = step;
                    step->prev = list.back();
                }
                list.push_back(step);
            }
        }
    }
    // The table owns its steps. Whatever still points at one, a model's cfg or the overlay's step,
    // must be gone or moved on before this runs.
    ~Sequences() {
        for (auto& [id, list] : map)
            for (GuideStepCfg* s : list) delete s;
    }
    // Public because Swap takes its address to stand in for Configures::guide, and because single
    // steps are initialised straight from one of its lists.
    std::map<int, std::vector<GuideStepCfg*>> map;
};

// On a new game sequence 2 cannot start, as its condition wants fewer than 0 floors, and 4 waits
// until sequence 3 is used up. Condition 17 holds at once, so 3 is the first to run after 1 is
// marked as done. Only the first step of 4 is forced and stops the timers; its second does
// neither.
const char* kSequences = R"({
  "1": [{"cfgId": 1, "times": 1, "condition": {"17": 0}}],
  "2": [{"cfgId": 2, "times": 1, "condition": {"2": 0}}],
  "3": [{"cfgId": 3, "times": 1, "condition": {"17": 0}}, {"cfgId": 3, "times": 1, "delay": 2}],
  "4": [{"cfgId": 4, "times": 2, "force": true, "stoptimer": true, "condition": {"4": 3}},
        {"cfgId": 4, "times": 2}]
})";

}  // namespace

class GuideControllerTest : public ProgressFixture {
protected:
    // The order matters: the table is swapped in before loadNewGame because the models take their
    // steps from Configures::guide, and the controller comes last, when models, search paths and
    // overlay are ready.
    void SetUp() override {
        ProgressFixture::SetUp();
        sequences = std::make_unique<Sequences>(kSequences);
        swap = std::make_unique<Swap<std::map<int, std::vector<GuideStepCfg*>>>>(Configures::guide, &sequences->map);
        loadNewGame();
        // Sequence 1 has times 1, so one run uses it up. The finished counter is a separate field
        // and has to be raised by hand along with it.
        Models::guide->getSequence(1)->repeat = 1;
        Models::guide->finished = 1;
        // The packaged layouts: the tutorial's steps go to the real overlay, the boxes are the game's.
        const std::string res = std::string(WARELOFT_SOURCE_DIR) + "/data/res/img_en/";
        engine::Files::instance().setSearchPaths({dir, res, res + "ui/"});
        GuideViewBase::destroyInstance();
        controllers.create(Controllers::guide);
    }
    // Takes things down from the users to the used: controller, boxes and overlay, then the
    // models, and only then the tables whose steps they pointed at. The second swap is undone
    // before the first, since it was laid over it and puts the first table back.
    void TearDown() override {
        controllers.clear();
        GameView::getInstance()->removeAllBox();
        GuideViewBase::destroyInstance();
        // A test may end while a step still holds the pause, and the timer manager is shared with
        // the tests that follow.
        TimerManager::getInstance()->resumeAll();
        // A check still queued finds its controller gone and clears the pending flag.
        tick();
        Models::clear();
        otherSwap.reset();
        other.reset();
        swap.reset();
        sequences.reset();
        ProgressFixture::TearDown();
    }
    GuideController& controller() { return *Controllers::guide; }
    // Another set of sequences, and the new game's models built on it.
    void useSequences(const std::string& json) {
        // The models go first because their steps point into the table about to be freed. A second
        // call in the same test also undoes the previous swap before the assignment to other
        // deletes the steps it exposed. The reload starts with repeat 0 for the new sequences, so
        // nothing is marked as used up here.
        Models::clear();
        otherSwap.reset();
        other = std::make_unique<Sequences>(json);
        otherSwap = std::make_unique<Swap<std::map<int, std::vector<GuideStepCfg*>>>>(Configures::guide, &other->map);
        loadNewGame();
    }
    static void registerShopBox() {
        // The static's initialiser runs once per process, so several tests can ask for the boxes
        // while they are registered a single time.
        static const bool done = (registerTowerBoxes(), true);
        (void)done;
    }
    // The step the overlay shows (sequence * 10 + step), 0 when it shows none.
    static int onScreen() {
        // An inactive overlay counts as showing nothing, whatever step it may still hold. Sequence
        // 4 at its second step reads as 42; the number is unambiguous only up to nine steps in a
        // sequence.
        GuideViewBase* overlay = GuideViewBase::getInstance();
        GuideStepCfg* step = overlay->isActive() ? overlay->getStep() : nullptr;
        return step ? step->cfgId * 10 + step->index : 0;
    }
    static int timers() { return TimerManager::getInstance()->getState(); }
    // One frame of a sixtieth of a second, given to the timer manager alone. This is what runs a
    // queued check and lets a step's delay pass.
    static void tick() { TimerManager::getInstance()->onTimer(1.0f / 60); }
    // The running sequence's id, with 0 for none, so the tables here use ids from 1 up.
    static int executing() {
        GuideStepInfo* s = Models::guide->getExecuting();
        return s ? s->getSequenceId() : 0;
    }

    // Each swap is declared after the table it points at. Members are destroyed in reverse order,
    // so a swap would go before its table even without the resets in TearDown.
    std::unique_ptr<Sequences> sequences;
    std::unique_ptr<Swap<std::map<int, std::vector<GuideStepCfg*>>>> swap;
    std::unique_ptr<Sequences> other;
    std::unique_ptr<Swap<std::map<int, std::vector<GuideStepCfg*>>>> otherSwap;
};

// The first call is ignored for want of a scene, mainSceneLoaded queues the check, and a further
// call while it is pending starts nothing on the spot. The tick then walks the sequences in order
// and stops at 3.
TEST_F(GuideControllerTest, OneCheckAFrameStartsTheFirstSequenceThatMayRunAndWhoseConditionsHold) {
    controller().checkGuide(nullptr);
    EXPECT_FALSE(GuideController::isCheckPending()) << "nothing before the main scene is up";
    controller().mainSceneLoaded();
    EXPECT_TRUE(GuideController::isCheckPending());
    controller().checkGuide(nullptr);
    EXPECT_EQ(onScreen(), 0) << "deferred to the next frame";
    tick();
    EXPECT_FALSE(GuideController::isCheckPending());
    EXPECT_EQ(onScreen(), 31) << "1 is used up, 2 does not hold";
    EXPECT_EQ(executing(), 3);
}

// The dismissal happens inside checkGuide, while the next start waits for the tick. It counts as a
// run: repeat goes from 0 to 1 of 1, which uses sequence 3 up and so fulfils the condition of
// sequence 4.
TEST_F(GuideControllerTest, AnotherActionDismissesAStepThatIsNotForced) {
    controller().mainSceneLoaded();
    tick();
    ASSERT_EQ(executing(), 3);
    ASSERT_EQ(onScreen(), 31);
    controller().checkGuide(nullptr);
    EXPECT_EQ(executing(), 0);
    EXPECT_EQ(Models::guide->getSequence(3)->repeat, 1);
    EXPECT_EQ(onScreen(), 0) << "taken off the screen";
    tick();
    EXPECT_EQ(executing(), 4) << "the next sequence whose conditions hold";
}

TEST_F(GuideControllerTest, DelayedStepAdvancesByItselfAndTheEndIsReported) {
    controller().mainSceneLoaded();
    tick();
    // Moves from the step without a delay to the one with a delay of 2. After one second the
    // sequence is still running; the second one ends it without a click.
    controller().clickNextStep();
    EXPECT_EQ(onScreen(), 32);
    gamedata::runSeconds(1);
    EXPECT_EQ(executing(), 3);
    gamedata::runSeconds(1);
    // A sequence that ends reports an event made of 4000 and its id here; a dismissed one reports
    // none, as a later test shows for 40002.
    EXPECT_EQ(eventCount("40003"), 1);
    EXPECT_TRUE(Models::guide->getSequence(3)->getIsUsedUp());
    tick();
    EXPECT_EQ(executing(), 4) << "a following sequence starts at once";
}

// Nothing checks the tutorial once it is over, so the end of its last sequence takes the step off
// the screen itself: the talk must not stay there for the rest of the run.
TEST_F(GuideControllerTest, TheLastSequencesEndTakesItsStepOffTheScreen) {
    useSequences(R"({"1": [{"cfgId": 1, "times": 1, "condition": {"17": 0}, "delay": 2}]})");
    controller().mainSceneLoaded();
    tick();
    ASSERT_EQ(executing(), 1);
    ASSERT_EQ(onScreen(), 11);
    // 180 ticks of a sixtieth are three seconds, one more than the step's delay of 2. With the
    // only sequence used up the whole tutorial counts as finished.
    for (int i = 0; i < 3 * 60; ++i) tick();
    EXPECT_EQ(executing(), 0);
    ASSERT_TRUE(Models::guide->getIsFinished());
    EXPECT_EQ(onScreen(), 0);
}

TEST_F(GuideControllerTest, ForcedStepSurvivesChecksAndItsPauseLastsUntilAStepWithoutIt) {
    // Sequence 3 is marked as used up, with the counter raised to 2 to match, so that the first
    // check goes straight to the forced sequence 4.
    Models::guide->getSequence(3)->repeat = 1;
    Models::guide->finished = 2;
    controller().mainSceneLoaded();
    tick();
    ASSERT_EQ(executing(), 4);
    EXPECT_EQ(TimerManager::getInstance()->getState(), TimerManager::STATE_PAUSED);
    // A check leaves a forced step alone and queues nothing either, unlike the same call on
    // sequence 3, which would dismiss it.
    controller().checkGuide(nullptr);
    EXPECT_EQ(executing(), 4);
    EXPECT_FALSE(GuideController::isCheckPending());
    // The second step has no stoptimer, so moving to it is what lets the timers run again,
    // although the sequence has not ended.
    controller().clickNextStep();
    EXPECT_EQ(onScreen(), 42);
    EXPECT_EQ(TimerManager::getInstance()->getState(), TimerManager::STATE_RUNNING);
}

TEST_F(GuideControllerTest, RestartResumesTheForcedSequenceAtItsFirstStep) {
    // Drives the model directly, leaving the running sequence at its second step when it is saved.
    // Sequence 3 has not been run, so the condition of 4 does not hold here, and that does not
    // stop the resume.
    Models::guide->startGuide(Models::guide->getSequence(4));
    Models::guide->executeNextStep();
    auto doc = Models::getSaveDoc();
    ASSERT_TRUE(Models::init(*doc));
    ASSERT_EQ(executing(), 4);
    // The resumed step is shown within this call, with no tick and no check left queued. It reads
    // 41, as the save does not bring back the second step.
    controller().mainSceneLoaded();
    EXPECT_EQ(onScreen(), 41);
    EXPECT_FALSE(GuideController::isCheckPending());
}

// Sequence 3 is not forced, so the same check at home would dismiss it. During a visit the check
// does neither of its two jobs: it dismisses nothing and queues nothing.
TEST_F(GuideControllerTest, NoTutorialWhileVisiting) {
    controller().mainSceneLoaded();
    tick();
    Models::isVisiting = true;
    controller().checkGuide(nullptr);
    EXPECT_EQ(executing(), 3) << "a running step is not dismissed";
    EXPECT_FALSE(GuideController::isCheckPending());
}

// Going home leaves the friend flag set: only the visit itself holds the tutorial back.
TEST_F(GuideControllerTest, AfterAVisitTheTutorialStartsAgain) {
    controller().mainSceneLoaded();
    tick();
    ASSERT_EQ(executing(), 3);
    Models::isFriend = FriendState_Friend;
    Models::isVisiting = false;
    // With the visit over the check works as usual, dismissing sequence 3 now and starting 4 at
    // the tick, although the friend state is still set.
    controller().checkGuide(nullptr);
    EXPECT_EQ(executing(), 0) << "dismissed by the action";
    tick();
    EXPECT_EQ(executing(), 4);
}

// A step that pauses the timers gives them back however it goes; otherwise the game, its
// auto-save included, stands still for the rest of the run.
TEST_F(GuideControllerTest, APausingStepGivesTheTimersBackWhenItGoes) {
    // The case that opens the shop box creates it by type, which needs the tower's boxes
    // registered.
    registerShopBox();
    struct Case {
        const char* way;
        std::function<void(GuideController&)> go;
        // 1 where the step's going counts as a run of its sequence, 0 where a box or a scene
        // change merely takes it off the screen. With times 1, the first kind uses the sequence up
        // and the second leaves it able to start again.
        int repeatAfter;
    };
    const std::vector<Case> cases =
        {
            {"dismissed by the next action", [](GuideController& c) { c.checkGuide(nullptr); }, 1},
            {"its sequence ends", [](GuideController& c) { c.clickNextStep(); }, 1},
            {"a box opens over it",
             [](GuideController&) {
        GameView::getInstance()->createBoxView(GameView::BOX_SHOP, GameView::BOX_ZORDER_NORMAL);
             },
             0},
            {"the scene changes", [](GuideController&) { GameView::getInstance()->removeCurScene(); }, 0},
            {"its target cannot be shown", [](GuideController& c) { c.stepLost(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        useSequences(R"({"1": [{"cfgId": 1, "times": 1, "stoptimer": true, "condition": {"17": 0}}]})");
        // useSequences has replaced the models, so each case gets a controller that has not seen a
        // scene yet.
        controllers.remake(Controllers::guide);
        controller().mainSceneLoaded();
        tick();
        ASSERT_EQ(executing(), 1);
        // The pause has to be in force before the step goes, or the running state expected
        // afterwards would prove nothing.
        ASSERT_EQ(timers(), TimerManager::STATE_PAUSED);
        c.go(controller());
        EXPECT_EQ(timers(), TimerManager::STATE_RUNNING);
        EXPECT_EQ(Models::guide->getSequence(1)->repeat, c.repeatAfter);
        // Keeps one case from leaking into the next: no box left open, no pause left on, and a
        // tick to use up a check that may still be queued.
        GameView::getInstance()->removeAllBox();
        TimerManager::getInstance()->resumeAll();
        tick();
    }
}

// The second step points into the shop box, which is not open: the overlay gives it up.
TEST_F(GuideControllerTest, AStepWhoseTargetIsGoneEndsItsSequenceAsADismissal) {
    // Both steps are forced, so an ordinary check could not dismiss them; only the lost target
    // ends the sequence. Sequence 2 waits for sequence 1 to be used up, which shows that the loss
    // counted as a run.
    useSequences(R"({"1": [{"cfgId": 1, "times": 1, "force": true, "stoptimer": true, "condition": {"17": 0}},
                           {"cfgId": 1, "times": 1, "force": true, "stoptimer": true, "type": 4, "typeArg": 1001}],
                     "2": [{"cfgId": 2, "times": 1, "condition": {"4": 1}}]})");
    controller().mainSceneLoaded();
    tick();
    ASSERT_EQ(onScreen(), 11);
    // The step that cannot be shown is given up inside this call: the overlay is empty, the
    // sequence over and the pause lifted without a tick.
    controller().clickNextStep();
    EXPECT_EQ(onScreen(), 0);
    EXPECT_EQ(executing(), 0);
    EXPECT_TRUE(Models::guide->getSequence(1)->getIsUsedUp()) << "not shown again to lose its target again";
    EXPECT_EQ(timers(), TimerManager::STATE_RUNNING);
    controller().checkGuide(nullptr);
    tick();
    EXPECT_EQ(executing(), 2);
}

// The game's answer to the tapped target (a box opened, a sale started) checks the tutorial before
// the overlay moves on at the next frame: the step is not dismissed, its sequence goes on and ends
// with its event.
TEST_F(GuideControllerTest, ACheckAfterTheTargetWasTappedLeavesTheStepToBeDone) {
    // Two unforced steps, so that the tap is checked both in the middle of a sequence and on its
    // last step. Sequence 2 is there to start afterwards.
    useSequences(R"({"1": [{"cfgId": 1, "times": 1, "condition": {"17": 0}}, {"cfgId": 1, "times": 1}],
                     "2": [{"cfgId": 2, "times": 1, "condition": {"17": 0}}]})");
    controller().mainSceneLoaded();
    tick();
    for (int step : {1, 2}) {
        SCOPED_TRACE(step);
        ASSERT_EQ(onScreen(), 10 + step);
        // The tap is what protects the step. Without it the check on the next line would dismiss
        // an unforced step and raise repeat to 1.
        controller().stepTapped();
        controller().checkGuide(nullptr);
        EXPECT_EQ(executing(), 1);
        EXPECT_EQ(Models::guide->getSequence(1)->repeat, 0) << "not dismissed";
        controller().clickNextStep();  // the overlay, a frame later
    }
    EXPECT_EQ(eventCount("40001"), 1);
    EXPECT_TRUE(Models::guide->getSequence(1)->getIsUsedUp());
    tick();
    EXPECT_EQ(executing(), 2);
    // A tap on an earlier step does not keep the step shown now from being dismissed.
    controller().checkGuide(nullptr);
    // The step of sequence 2 was never tapped, so the check dismisses it, and a dismissal sends no
    // end event.
    EXPECT_EQ(executing(), 0);
    EXPECT_EQ(eventCount("40002"), 0);
}

// A loading box hides the overlay while it is open; its going shows the step again and is no action
// of the player's that would dismiss it. With nothing running it lets a waiting sequence start.
TEST_F(GuideControllerTest, ALoadingBoxGoingLeavesTheStepShownAndStartsOneWhenNoneRuns) {
    controller().mainSceneLoaded();
    tick();
    ASSERT_EQ(executing(), 3);
    // A forced step would survive a check anyway, so the test means something only with a step
    // that a check could dismiss.
    ASSERT_FALSE(Models::guide->getSequence(3)->cfg->force);
    controller().stepUncovered();
    tick();
    EXPECT_EQ(executing(), 3) << "not dismissed";
    EXPECT_EQ(Models::guide->getSequence(3)->repeat, 0);
    EXPECT_EQ(onScreen(), 31);

    // Nothing running: a sequence that waited (here for gold) may start.
    useSequences(R"({"1": [{"cfgId": 1, "times": 1, "condition": {"16": 5000}}]})");
    controllers.remake(Controllers::guide);
    controller().mainSceneLoaded();
    tick();
    ASSERT_EQ(executing(), 0);
    // The amount is added to what the player has, and condition 16 wants more than its value, not
    // as much. The 5000 added here therefore suffice because the new game already starts with some
    // gold.
    Models::user->updateResourceCount({{ResourceId_Gold, 5000}});
    controller().stepUncovered();
    tick();
    EXPECT_EQ(executing(), 1);
}

// The save's tower may be lower than the floor the data taps for the player on a restart.
TEST_F(GuideControllerTest, AResumedStepTappingAFloorPastTheTopIsShownWithoutTheTap) {
    useSequences(R"({"1": [{"cfgId": 1, "times": 1, "force": true, "clickfloor": 99, "condition": {"17": 0}}]})");
    // Started on the model and saved, so that the scene load resumes the sequence; being forced,
    // it comes back as running.
    Models::guide->startGuide(Models::guide->getSequence(1));
    auto doc = Models::getSaveDoc();
    ASSERT_TRUE(Models::init(*doc));
    ASSERT_EQ(executing(), 1);
    // Makes sure floor 99 really is past the top, otherwise the tap could succeed and the case
    // would not be tested.
    ASSERT_LT(Models::building->getFloorCount(), 99);
    EXPECT_NO_THROW(controller().mainSceneLoaded());
    EXPECT_EQ(onScreen(), 11);
    EXPECT_TRUE(controller().isStarted());
}

// A floor step of a finished sale points at the shop whose sale finished; any other floor step at
// its own floor.
TEST_F(GuideControllerTest, AFloorStepPointsAtTheFinishedSalesShopOrAtItsOwnFloor) {
    // Edits the new game's JSON before useSequences loads it. The shops end up above the four
    // floors of the default game, and the first one's sale is already finished, as the loop
    // asserts.
    addSellingShops(*newGame, 0, 1200, 100, 100);
    const OwnTowerScene tower;
    ASSERT_TRUE(tower.loaded());
    struct Case {
        const char* condition;
        int floor;
    };
    // Both tables name floor 4 in the widget. Condition 14 with value 1 overrides that with floor
    // 5, where the finished sale's shop stands; condition 17 leaves the 4 as it is.
    for (const Case& c : {Case{R"({"14": 1})", 5}, Case{R"({"17": 0})", 4}}) {
        SCOPED_TRACE(c.condition);
        useSequences(std::string(R"({"1": [{"cfgId": 1, "times": 1, "type": 2, "condition": )") + c.condition +
                     R"(, "widget": {"1": {"widgettype": 0, "widgetname": "floor", "widgetnum": 4}}}]})");
        ASSERT_EQ(Models::building->getFloorCount(), 6);
        ASSERT_EQ(Models::building->getShopList().front()->getState(), ShopState::Finished);
        controllers.remake(Controllers::guide);
        UserBuildingSceneView* scene = OwnTowerScene::show();
        ASSERT_NE(scene, nullptr);
        ASSERT_NE(scene->getBuildingView(), nullptr);
        controller().mainSceneLoaded();
        tick();
        ASSERT_EQ(onScreen(), 11);
        engine::Node* floor = scene->getBuildingView()->getFloorViewWithFloorNum(c.floor);
        ASSERT_NE(floor, nullptr);
        EXPECT_EQ(GuideViewBase::getInstance()->getTargetNode(), floor);
        // The overlay is closed while the floor it points at still exists; the scene that holds
        // the floor goes after it.
        GuideViewBase::getInstance()->closeGuide();
        GameView::getInstance()->removeCurScene();
        TimerManager::getInstance()->resumeAll();
    }
}

// A logout during a step takes the controller down with the models: the overlay goes with them,
// and holds nothing of the tables, which a launch on a downloaded set replaces before the next
// frame.
TEST_F(GuideControllerTest, ALogoutTakesTheStepDownBeforeTheTablesGo) {
    const OwnTowerScene tower;
    ASSERT_TRUE(tower.loaded());
    // Forced, so the overlay holds its own mask rather than the tower: the scene going does not
    // take it off the screen.
    useSequences(R"({"1": [{"cfgId": 1, "times": 1, "type": 2, "force": true, "condition": {"17": 0},
                           "widget": {"1": {"widgettype": 0, "widgetname": "floor", "widgetnum": 1}}}]})");
    controllers.remake(Controllers::guide);
    ASSERT_NE(OwnTowerScene::show(), nullptr);
    controller().mainSceneLoaded();
    tick();
    // Kept across the logout: the overlay object itself lives until TearDown, so it can still be
    // asked what it holds.
    GuideViewBase* overlay = GuideViewBase::getInstance();
    ASSERT_EQ(onScreen(), 11);
    // Shown, it watches its target every frame: the frames after the logout would read its step.
    engine::test::runFrames(120);
    ASSERT_TRUE(overlay->getRootNode()->isVisible());

    // Follows the order of a logout: scene, controllers, models, then the tables. The overlay must
    // already be inactive and without a step once the controllers are gone, before the steps are
    // freed.
    GameView::getInstance()->removeCurScene();
    controllers.clear();
    EXPECT_FALSE(overlay->isActive());
    EXPECT_EQ(overlay->getStep(), nullptr);
    EXPECT_EQ(overlay->getRootNode()->parent(), nullptr) << "left over the next scene";
    Models::clear();
    otherSwap.reset();
    other.reset();
    // The step's memory has been freed by now, so an overlay still watching its target would read
    // it during these frames.
    engine::test::runFrames(30);
}

TEST_F(GuideControllerTest, NewPlayerGetsAStartingAvatarAtStartUp) {
    ASSERT_EQ(Models::user->getProfile(), nullptr);
    const auto& avatars = Configures::system->userInitResidentIds.at(GenderType_Boy);
    // Sets the random draw to the last valid index, size minus 1, so that the avatar expected
    // below is avatars.back().
    script({static_cast<std::int64_t>(avatars.size()) - 1});
    // Starts at a value the test does not expect, so that a callback that is never called fails
    // the last check.
    int reported = -1;
    controller().init([&](int result) { reported = result; });
    ASSERT_NE(Models::user->getProfile(), nullptr);
    EXPECT_EQ(Models::user->getProfile()->getResidentCfg(), avatars.back()->resident);
    EXPECT_EQ(reported, 1) << "no scene controller to bring up the tower";
}

// Every kind of condition but the three of the mining pit (checked with the pit's views), each on
// the side where it holds and the side where it does not, on the state the case sets up.
TEST_F(GuideControllerTest, EveryConditionKindHoldsAndFailsOnTheGameState) {
    registerShopBox();
    static const bool views = (registerPlayerViews(), true);
    (void)views;
    // This object and the UI controller live on the test's stack, so the global pointers to them
    // are set back to null before the test returns.
    BoxController boxes;
    Controllers::box = &boxes;
    UIController uiController;
    Controllers::ui = &uiController;
    addSellingShops(*newGame, 600, 1200, 100, 100);
    loadNewGame();
    // The reload threw away the mark made in SetUp. Conditions 4 and 5 depend on it: 4 holds for
    // the used-up sequence 1, and 5 for sequence 3, which has not been run.
    Models::guide->getSequence(1)->repeat = 1;
    GameView* game = GameView::getInstance();
    ASSERT_FALSE(Models::building->getShopList().empty());
    ShopInfo* shop = Models::building->getShopList().front();
    UserMainUIView* mainUI = nullptr;
    // updateResourceCount takes a change, not a total: going from 1000 to 500 passes -500.
    auto setGold = [](long gold) {
        Models::user->updateResourceCount({{ResourceId_Gold, gold - Models::user->getResourceCount(ResourceId_Gold)}});
    };
    auto tower = [&] { game->showScene(GameView::SCENE_USER_BUILDING); };
    // The uid passed in selects the shop, so the conditions on staff and sale are judged on the
    // same shop that the expected values below come from. The assertion leaves only the lambda,
    // not the test.
    auto shopBox = [&] {
        int uid = shop->getUid();
        boxes.showBox(GameView::BOX_SHOP, &uid);
        ASSERT_EQ(game->getTopBoxType(), GameView::BOX_SHOP);
    };
    // Renews mainUI, which menu and elevator then use; the view of the previous case has been
    // removed by then.
    auto ui = [&] {
        mainUI = dynamic_cast<UserMainUIView*>(game->showUIView(GameView::UI_MAIN));
        ASSERT_NE(mainUI, nullptr);
    };
    auto menu = [&] {
        ui();
        mainUI->setMenuVisible(true);
    };
    auto elevator = [&] {
        ui();
        mainUI->showElevatorControl();
    };

    // The expected values come from the loaded game, so the cases follow the data when it changes.
    // They are read once, before the loop.
    const int floors = Models::building->getFloorCount();
    const int houses = Models::building->getFloorCount(FloorType_House);
    const int working = Models::hr->getHasJobResidentNum();
    const bool idle = Models::hr->getIsHaveIdelResident();
    const bool upgradable = Models::building->getWarehouse() && Models::building->getWarehouse()->getIsAbleToUpgrade();
    const bool staffed = shop->getWorkerCount() >= 1;
    const bool selling = shop->getState() == ShopState::Selling;
    ASSERT_NE(Models::building->getNextFloorPrice(), nullptr);
    // The price is the exact border for condition 11: with that much gold value 1 holds, with one
    // less it fails and value 0 holds.
    const long oneFloor = static_cast<long>(Models::building->getNextFloorPrice()->gold);
    ASSERT_GT(oneFloor, 0);

    struct Case {
        int type;
        int value;
        // Brings about the state the condition is asked about. Left empty, the case runs with no
        // scene, box or UI view and 1000 gold.
        std::function<void()> arrange;
        bool holds;
    };
    // Numeric conditions are tried right at their border, and the comparisons are strict: with 6
    // floors, kind 2 (fewer than) holds for 7 and fails for 6, kind 3 (more than) holds for 5 and
    // fails for 6. Kind 22 simply fails for floor 0 or one past the top, it does not throw.
    const std::vector<Case> cases =
        {
            {0, 1, tower, true},
            {0, 1,
             [&] {
        // Kind 0 with value 1 wants the tower with no box over it, and value 0 the tower with one,
        // so the same arrangement is used for both answers.
        tower();
        shopBox();
             },
             false},
            {0, 0,
             [&] {
        tower();
        shopBox();
             },
             true},
                            {0, 0, tower, false}, {1, 1001, shopBox, true}, {1, 1001, {}, false},
                            {2, floors + 1, {}, true}, {2, floors, {}, false}, {3, floors - 1, {}, true},
                            {3, floors, {}, false}, {4, 1, {}, true}, {4, 3, {}, false}, {5, 3, {}, true},
                            {5, 1, {}, false}, {6, upgradable ? 1 : 0, ui, true}, {6, upgradable ? 0 : 1, ui, false},
                            {6, upgradable ? 1 : 0, menu, false}, {6, upgradable ? 1 : 0, {}, false},
                            {7, working + 1, {}, true}, {7, working, {}, false}, {8, working - 1, {}, true},
                            {8, working, {}, false}, {9, staffed ? 1 : 0, shopBox, true},
                            {9, staffed ? 0 : 1, shopBox, false}, {9, 0, {}, true},
                            {10, selling ? 1 : 0, shopBox, true}, {10, selling ? 0 : 1, shopBox, false},
                            {10, 1, {}, false}, {11, 1, [&] { setGold(oneFloor); }, true},
                            {11, 1, [&] { setGold(oneFloor - 1); }, false},
                            {11, 0, [&] { setGold(oneFloor - 1); }, true}, {12, houses + 1, {}, true},
                            {12, houses, {}, false}, {13, houses - 1, {}, true}, {13, houses, {}, false},
                            {14, 0, {}, true},  // no sale of the new game has finished
        {14, 1, {}, false}, {15, 501, [&] { setGold(500); }, true}, {15, 500, [&] { setGold(500); }, false},
                            {16, 499, [&] { setGold(500); }, true}, {16, 500, [&] { setGold(500); }, false},
                            {17, 0, {}, true}, {18, idle ? 1 : 0, {}, true}, {18, idle ? 0 : 1, {}, false},
                            {22, 4, {}, true},  // the new game's floor 4 is rough
        {22, 3, {}, false}, {22, 0, {}, false}, {22, floors + 1, {}, false}, {30, 0, ui, true},
                            {30, 0,
                             [&] {
        // Kind 30 holds for the main UI by itself; an open box, the elevator control or the menu
        // each make it fail.
        ui();
        shopBox();
                             },
                             false},
        {30, 0, elevator, false}, {30, 0, menu, false}, {30, 0, {}, false},
        };
    // Collects the kinds that had a case, for the completeness check after the loop.
    std::set<int> kinds;
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " value " + std::to_string(c.value));
        // Returns to a bare state, since a box or view left by the previous case would change the
        // next answer. mainUI is cleared because its view has just been removed.
        game->removeAllBox();
        game->removeCurScene();
        game->removeCurUIView();
        mainUI = nullptr;
        setGold(1000);
        if (c.arrange) c.arrange();
        // Declared before the step that points into it, so it is destroyed after it. The condition
        // is judged directly through checkCondition, without starting the sequence.
        Sequences one("{\"9\": [{\"cfgId\": 9, \"times\": 1, \"condition\": {\"" + std::to_string(c.type) +
                      "\": " + std::to_string(c.value) + "}}]}");
        GuideStepInfo step;
        step.initWithConfigure(one.map[9]);
        EXPECT_EQ(controller().checkCondition(&step, nullptr), c.holds);
        kinds.insert(c.type);
    }
    game->removeAllBox();
    game->removeCurScene();
    game->removeCurUIView();
    Controllers::ui = nullptr;
    Controllers::box = nullptr;
    // Walks the controller's own table of conditions, so a kind added there without a case above
    // fails here. 19 to 21 are left out.
    for (auto& [type, check] : GuideConditionChecks())
        if (type < 19 || type > 21) {
            EXPECT_TRUE(kinds.count(type)) << "condition " << type << " has no case";
        }

    // 23 is not a known kind, and below that a known kind names sequence 42, which the tables
    // lack. Both throw instead of counting as a condition that does not hold.
    Sequences unknown("{\"9\": [{\"cfgId\": 9, \"times\": 1, \"condition\": {\"23\": 0}}]}");
    GuideStepInfo step;
    step.initWithConfigure(unknown.map[9]);
    EXPECT_THROW(controller().checkCondition(&step, nullptr), std::out_of_range);
    Sequences missing("{\"9\": [{\"cfgId\": 9, \"times\": 1, \"condition\": {\"4\": 42}}]}");
    step.initWithConfigure(missing.map[9]);
    EXPECT_THROW(controller().checkCondition(&step, nullptr), std::out_of_range);
}

TEST_F(GuideControllerTest, ProfileNamesAreCheckedBeforeTheAvatarIsMade) {
    const std::string res = std::string(WARELOFT_SOURCE_DIR) + "/data/res/img_en/";
    engine::Files::instance().setSearchPaths({dir, res, res + "ui/"});
    BoxController box;
    Controllers::box = &box;
    auto* entry = Configures::system->userInitResidentIds.at(GenderType_Boy).front();
    ResidentInfo avatar(entry->resident);
    // Text of the confirm box on top, or an empty string when the top box is of another type or
    // there is none.
    auto notice = [] {
        auto* top = dynamic_cast<ConfirmBoxView*>(GameView::getInstance()->getTopBox());
        return top ? top->getTextLabel()->text() : std::string();
    };
    auto text = [](int id) { return cfgAt(Configures::infos, static_cast<InfoKey>(id)); };
    controller().clickSaveProfile("", &avatar);
    EXPECT_EQ(notice(), text(10048));
    // Closed so that the next notice cannot be mistaken for this one.
    GameView::getInstance()->removeAllBox();
    // One byte past the limit. It is counted in bytes, so a name in a multi-byte script reaches it
    // with fewer characters.
    controller().clickSaveProfile(std::string(GuideController::kMaxNameBytes + 1, 'a'), &avatar);
    EXPECT_EQ(notice(), text(10049));
    GameView::getInstance()->removeAllBox();
    // Both refusals must leave the player without a profile, or the accepted name below would
    // prove nothing.
    EXPECT_EQ(Models::user->getProfile(), nullptr);
    controller().clickSaveProfile("Kim", &avatar);
    ASSERT_NE(Models::user->getProfile(), nullptr);
    EXPECT_EQ(Models::user->getProfile()->getResidentCfg(), entry->resident);
    Controllers::box = nullptr;
}

// The project's first sequence asks for a tap on the rough floor 4 with every timer paused: it
// starts while that floor is rough and not once the player has begun decorating it.
TEST_F(GuideControllerTest, TheFirstSequenceStartsOnlyWhileItsFloorIsRough) {
    // Puts the project's own table back. The models from SetUp still point into the test's
    // sequences, which therefore stay alive until TearDown; the loop clears those models first.
    swap.reset();
    struct Case {
        const char* floor4;
        // Changes floor 4 in the JSON before it is loaded; empty for the rough floor, which is how
        // the default game has it.
        std::function<void(rapidjson::Value& floor, rapidjson::Document::AllocatorType& a)> make;
        bool starts;
    };
    const std::vector<Case> cases =
        {
            {"rough", {}, true},
            {"under decoration",
             [](rapidjson::Value& f, rapidjson::Document::AllocatorType& a) {
        f["cfgId"].SetInt(50001);
        f.AddMember("costTime", static_cast<int64_t>(10), a);
        f.AddMember("totalTime", static_cast<int64_t>(900), a);
        f.AddMember("targetFloorCfgId", 10001, a);
             },
             false},
            {"a shop", [](rapidjson::Value& f, rapidjson::Document::AllocatorType&) { f["cfgId"].SetInt(10001); },
             false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.floor4);
        Models::clear();
        // Read again for each case, because make edits the document in place.
        newGame = gamedata::readJson(gamedata::dataDir() + "config_default.json");
        // The array counts from 0, so index 3 is floor number 4, as the next line confirms.
        rapidjson::Value& floor = (*newGame)["building"]["floors"][3];
        ASSERT_EQ(floor["number"].GetInt(), 4);
        if (c.make) c.make(floor, newGame->GetAllocator());
        loadNewGame();
        ASSERT_EQ(Models::building->getFloorCount(), 4);
        controllers.remake(Controllers::guide);
        GameView::getInstance()->showScene(GameView::SCENE_USER_BUILDING);
        controller().mainSceneLoaded();
        tick();
        // Where sequence 1 must not start, another one may; only sequence 1 and the pause are
        // ruled out.
        EXPECT_EQ(executing() == 1, c.starts) << "running: " << executing();
        EXPECT_EQ(timers() == TimerManager::STATE_PAUSED, c.starts);
        GameView::getInstance()->removeCurScene();
        TimerManager::getInstance()->resumeAll();
    }
}
