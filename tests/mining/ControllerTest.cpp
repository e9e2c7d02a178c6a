#include <gtest/gtest.h>

#include <algorithm>

#include "MiningFixture.h"
#include "framework/SceneController.h"
#include "framework/SceneViewBase.h"
#include "framework/TextFormat.h"
#include "tests/common/RecordingTutorial.h"
#include "mining/MiningController.h"
#include "mining/MiningRegistry.h"
#include "tests/player/ControllerFixture.h"
#include "tower/TowerPit.h"

namespace {

// Adds nothing to the base scene. It lets the view switch to the mining scene without the real
// one, while load completion is still run through the base class interface.
class PitScene : public SceneViewBase {
public:
    static PitScene* create() { return engine::create<PitScene>(); }
};

// Owns the controller and the tutorial recording; the mining model is only borrowed from Models.
class MiningControllerTest : public ControllerFixture {
protected:
    void SetUp() override {
        ControllerFixture::SetUp();
        // A function-local static is initialised once per process, so the scene and box
        // registrations are made for the first test and stay in place for the later ones.
        static const bool registered = [] {
            GameView::registerScene(GameView::SCENE_MINING, [] { return PitScene::create(); });
            for (int type : {1035, 1036, 1038, 1039, 1040}) {
                BoxRegistry::add(
                    type, [] { return StandInBox::create(); },
                    [](BoxViewBase* box, const BoxArgs&) { box->BoxViewBase::showBox(); });
            }
            return true;
        }();
        (void)registered;
        controllers.create(Controllers::scene);
        miningtest::makeModels();
        // Read after makeModels(), so that it points to the model of the current test.
        mining = Models::mining;
        controller = new MiningController();
        tutorial = recordTutorial(tutorialRecord);
        // The flag is static and outlives a test. Clearing it last means that a true value seen
        // later comes from the test's own actions and not from the setup.
        ModelBaseInfo::_bDirty = false;
    }
    // The recording and the controller go first, then the boxes and the scene, and only then the
    // models they may work with. The base fixture is taken down last, mirroring SetUp().
    void TearDown() override {
        tutorial.reset();
        delete controller;
        GameView::getInstance()->removeAllBox();
        GameView::getInstance()->removeCurScene();
        miningtest::dropModels();
        ControllerFixture::TearDown();
    }

    // Runs what the mining scene runs once its resources are in.
    void sceneLoaded() {
        // A failed ASSERT here leaves only this helper and not the calling test, which goes on
        // with its next line.
        ASSERT_EQ(GameView::getInstance()->getCurSceneType(), GameView::SCENE_MINING);
        SceneViewBase* scene = GameView::getInstance()->getCurScene();
        ASSERT_NE(scene, nullptr);
        scene->onLoadComplete();
    }
    void ok() {
        ASSERT_NE(confirm(), nullptr);
        confirm()->onOkClick(nullptr);
    }
    // Gives an empty string when no confirmation is open, so a missing box shows up as a text
    // mismatch instead of a null dereference.
    std::string topText() const { return confirm() ? confirm()->getTextLabel()->text() : ""; }
    bool boxOpen(int type) const {
        return GameView::getInstance()->getBoxByType(static_cast<GameView::enum_BoxType>(type)) != nullptr;
    }
    // Returns the miner that sits in a slot, found by its uid, and not the template passed to the
    // controller. Empty slots are null and have to be skipped. The result is null when the catch
    // did not happen.
    MinerInfo* catchDefault() {
        controller->clickCatchMiner(mining->getDefaultMiner());
        for (auto& m : mining->getMiners())
            if (m && m->uid == MinerInfo::kDefaultMinerUid) return m.get();
        return nullptr;
    }
    // Removes the const of the getter so that a test can set a reward's count directly instead of
    // digging for it.
    std::vector<std::unique_ptr<RewardCfg>>& manualRewards() {
        return const_cast<std::vector<std::unique_ptr<RewardCfg>>&>(mining->getManualRewards());
    }

    MiningController* controller = nullptr;
    MiningInfo* mining = nullptr;
    TutorialRecord tutorialRecord;
    std::unique_ptr<TutorialPort::Scoped> tutorial;
    int guideChecks() const { return static_cast<int>(tutorialRecord.checks.size()); }
};

TEST_F(MiningControllerTest, CancellingTheEntrySettlesNothing) {
    mining->setSinew(1);
    // Time passes before the click, so there would be something to settle. The sinew staying at 1
    // shows that asking the question alone settles nothing.
    miningtest::advanceClock(3000);
    controller->clickEnterMining();
    EXPECT_EQ(topText(), infoText(10059));
    confirm()->onCancelClick(nullptr);
    EXPECT_EQ(mining->getSinew(), 1);
    EXPECT_EQ(mining->getTimerId(), 0);
    EXPECT_NE(GameView::getInstance()->getCurSceneType(), GameView::SCENE_MINING);
}

TEST_F(MiningControllerTest, EnteringSettlesTheTimeAwayAndDigsOnceTheSceneHasLoaded) {
    MinerInfo* miner = catchDefault();
    ASSERT_NE(miner, nullptr);
    mining->setSinew(1);
    // Two recovery periods pass at one sinew each, so the 1 set above becomes 3 on entry.
    miningtest::advanceClock(2 * Configures::system->miningManualSinewRecoverSec);
    controller->clickEnterMining();
    ok();
    EXPECT_EQ(mining->getSinew(), 3);
    EXPECT_NE(mining->getTimerId(), 0);
    EXPECT_GE(guideChecks(), 1);
    // Confirming changes the sinew and starts the timer, but the minerals are laid out and the
    // miner starts searching only once the scene has loaded.
    EXPECT_EQ(mining->getMineralMatrixSize().height, 0);
    sceneLoaded();
    EXPECT_EQ(mining->getMineralMatrixSize().height, 6);
    EXPECT_EQ(miner->getWorkState(), MinerWorkState_Searching);

    controller->clickBackHome();
    EXPECT_EQ(mining->getTimerId(), 0);
}

TEST_F(MiningControllerTest, TheOpenedPitIsEnteredFromTheBasement) {
    // Removes the models made by SetUp() so that the test starts without a pit. The fixture's
    // mining pointer is stale from here on, which is why the checks below go through
    // Models::mining.
    miningtest::dropModels();
    Models::miningToolkit = new MiningToolkitInfo();
    registerMining();
    Controllers::mining = controller;
    Controllers::building->clickBasement();
    EXPECT_EQ(openBoxes(), 0u);
    // The tower's new-floor step opens the pit through the registry.
    TowerPitPort::get().generateMining();
    ASSERT_NE(Models::mining, nullptr);
    EXPECT_EQ(Models::mining->getDeep(), 19);
    Controllers::building->clickBasement();
    EXPECT_EQ(topText(), infoText(10059));
    // The fixture still deletes this controller in TearDown(), so the global pointer must not go
    // on referring to it.
    Controllers::mining = nullptr;
    // The registry owns the pit it made.
    Models::clear();
}

TEST_F(MiningControllerTest, StaminaIsBoughtWithDiamondsThroughThePayment) {
    const int price = Configures::system->miningManualSinewValueDiamond;
    mining->setSinew(0);
    // Exactly one price is available: the first purchase brings the diamonds to 0, and the second
    // cannot be paid, leaving the sinew at 1 and recording one recharge for the price.
    setResource(ResourceId_Diamond, price);
    controller->clickPurchaseSinew();
    EXPECT_EQ(topText(), formatText(infoText(10062), {price}));
    ok();
    EXPECT_EQ(mining->getSinew(), 1);
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), 0);
    EXPECT_TRUE(ModelBaseInfo::_bDirty);

    controller->clickPurchaseSinew();
    ok();
    EXPECT_EQ(mining->getSinew(), 1);
    EXPECT_EQ(recharges, (std::vector<long>{price}));
}

TEST_F(MiningControllerTest, SlotsCostTheirPriceInTurnUntilNoneIsLeft) {
    const auto& cap = *Configures::miningCapCfg;
    long total = 0;
    for (int c : cap.cost) total += c;
    // The balance equals the sum of the listed costs, so it reaches 0 only if each slot was
    // charged its own entry. Purchase i takes cost[i] and leaves capacity_init + i + 1 slots; the
    // next attempt finds no price left and shows a notice.
    setResource(ResourceId_Diamond, total);
    for (std::size_t i = 0; i < cap.cost.size(); ++i) {
        const long before = user().getResourceCount(ResourceId_Diamond);
        controller->expandMinerCapacity();
        EXPECT_EQ(before - user().getResourceCount(ResourceId_Diamond), cap.cost[i]);
        EXPECT_EQ(mining->getMiners().size(), static_cast<std::size_t>(cap.capacity_init) + i + 1);
    }
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), 0);
    controller->expandMinerCapacity();
    EXPECT_EQ(topText(), infoText(10064));
    EXPECT_EQ(mining->getMiners().size(), cap.capacity_init + cap.cost.size());
}

TEST_F(MiningControllerTest, AShortPaymentAddsNoSlotAndUpgradesNoTool) {
    setResource(ResourceId_Diamond, 0);
    controller->expandMinerCapacity();
    EXPECT_EQ(mining->getMiners().size(), static_cast<std::size_t>(Configures::miningCapCfg->capacity_init));
    controller->clickUpgradeTool(1001);
    EXPECT_EQ(Models::miningToolkit->getTool(1001)->getLevel(), 0);
    // One recharge for the slot and one for the tool, each recorded in place of the purchase.
    EXPECT_EQ(recharges.size(), 2u);
}

TEST_F(MiningControllerTest, ToolsCostTheirLevelsPriceAndStopAtTheTop) {
    MiningToolInfo* tool = Models::miningToolkit->getTool(1003);
    const auto& cost = tool->getCfg()->cost;
    // Enough that the level cap, and not the balance, is what ends the upgrades. Going from a
    // level to the next costs the entry at the current level, so the first upgrade takes cost[0].
    setResource(ResourceId_Diamond, 100000);
    for (int level = 0; level < tool->maxLevel(); ++level) {
        const long before = user().getResourceCount(ResourceId_Diamond);
        controller->clickUpgradeTool(1003);
        EXPECT_EQ(before - user().getResourceCount(ResourceId_Diamond), cost[static_cast<std::size_t>(level)]);
        EXPECT_EQ(tool->getLevel(), level + 1);
    }
    const long before = user().getResourceCount(ResourceId_Diamond);
    controller->clickUpgradeTool(1003);
    // Neither the tool at its top level nor the id 4242 may cost anything.
    controller->clickUpgradeTool(4242);
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), before);
}

TEST_F(MiningControllerTest, TheDefaultMinerIsCaughtAndReleasedWithoutTheServer) {
    // Counts catch and release calls alike; it has to remain 0 to the end.
    int requests = 0;
    auto [server, serving] = miningtest::serveMining();
    server->catching = [&](int, int, const std::function<void(UserSnapshotInfo*)>&) { ++requests; };
    server->releasing = [&](int, const std::function<void()>&) { ++requests; };
    MinerInfo* miner = catchDefault();
    ASSERT_NE(miner, nullptr);
    EXPECT_EQ(miner->getExpire(), miningtest::now() + Configures::system->minerExpireTime);
    EXPECT_NE(miner, mining->getDefaultMiner());
    controller->clickReleaseMiner(miner);
    // A release empties the slot to null and does not shrink the list. The default miner itself
    // survives, because the slot held a separate object.
    EXPECT_TRUE(std::all_of(mining->getMiners().begin(), mining->getMiners().end(), [](auto& m) { return !m; }));
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(mining->getDefaultMiner()->uid, MinerInfo::kDefaultMinerUid);
}

TEST_F(MiningControllerTest, FriendsAreCaughtThroughTheServerOnlyIntoAnEmptySlot) {
    std::vector<std::pair<int, int>> asked;
    std::function<void(UserSnapshotInfo*)> reply;
    auto [server, serving] = miningtest::serveMining();
    server->catching = [&](int uid, int expire, const std::function<void(UserSnapshotInfo*)>& cb) {
        asked.emplace_back(uid, expire);
        // The callback is kept and not called, so the state between request and answer can be
        // checked: the slot is still empty at that point.
        reply = cb;
    };
    auto friendMiner = std::make_unique<MinerInfo>();
    auto snap = miningtest::snapshot(600001, 12);
    friendMiner->initWithUserSnapshot(*snap);
    controller->clickCatchMiner(friendMiner.get());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], std::make_pair(600001, Configures::system->minerExpireTime));
    EXPECT_EQ(mining->getMiners()[0], nullptr);
    reply(snap.get());
    ASSERT_NE(mining->getMiners()[0], nullptr);
    EXPECT_EQ(mining->getMiners()[0]->uid, 600001);
    EXPECT_EQ(mining->getMiners()[0]->deep, 12);
    // A reply without an avatar catches nobody.
    UserSnapshotInfo faceless;
    faceless.uid = 600009;
    reply(&faceless);
    EXPECT_EQ(mining->getMiners()[1], nullptr);

    // The friend and the default miner now fill the pit. The next click gives a notice, and the
    // number of requests stays at 1.
    catchDefault();
    ASSERT_FALSE(mining->isAbleToCatch());
    controller->clickCatchMiner(friendMiner.get());
    EXPECT_EQ(topText(), infoText(10065));
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(MiningControllerTest, AReleaseAnsweredAfterTheMinerLeftChangesNothing) {
    std::function<void()> reply;
    auto [server, serving] = miningtest::serveMining();
    server->releasing = [&](int, const std::function<void()>& cb) { reply = cb; };
    ASSERT_TRUE(mining->catchMiner(*miningtest::snapshot(600002)));
    controller->clickReleaseMiner(mining->getMiners()[0].get());
    ASSERT_TRUE(reply);
    EXPECT_NE(mining->getMiners()[0], nullptr);
    // The model is changed directly while the answer is still pending, and another miner takes
    // over slot 0. The late reply must therefore go by the miner that was asked about and not by
    // the slot, or it would throw out 600003.
    mining->releaseMiner(mining->getMiners()[0].get());
    ASSERT_TRUE(mining->catchMiner(*miningtest::snapshot(600003)));
    reply();
    ASSERT_NE(mining->getMiners()[0], nullptr);
    EXPECT_EQ(mining->getMiners()[0]->uid, 600003);

    // This click replaces the stored callback, so the reply now belongs to 600003 and does empty
    // the slot.
    controller->clickReleaseMiner(mining->getMiners()[0].get());
    reply();
    EXPECT_EQ(mining->getMiners()[0], nullptr);
}

TEST_F(MiningControllerTest, CatchableFriendsOpenTheirBoxOnceListed) {
    controller->clickCatchFriends();
    EXPECT_TRUE(boxOpen(1036));
    ASSERT_EQ(mining->getFriendsMiners().size(), 1u);
    // Closes the box from the first click; otherwise the check after the second click would find
    // it still open.
    GameView::getInstance()->removeAllBox();

    std::function<void()> done;
    auto [server, serving] = miningtest::serveMining();
    server->snapshot = [&](const std::function<void()>& cb) { done = cb; };
    controller->clickCatchFriends();
    EXPECT_FALSE(boxOpen(1036));
    ASSERT_TRUE(done);
    done();
    EXPECT_TRUE(boxOpen(1036));
}

TEST_F(MiningControllerTest, TapsCollectBoxesAndWakeSleepers) {
    MinerInfo* miner = catchDefault();
    ASSERT_NE(miner, nullptr);
    controller->clickEnterMining();
    ok();
    sceneLoaded();
    // A tick of zero seconds is enough to take the miner from searching to walking. Arrival is
    // reported by hand, since no view moves it here.
    miningtest::tick(0.0f);
    ASSERT_EQ(miner->getWorkState(), MinerWorkState_Walking);
    controller->onMinerMoveEnd(miner);
    EXPECT_EQ(miner->getWorkState(), MinerWorkState_Scooping);
    // Tapping a miner that is already digging must leave it digging, whereas the same tap on a
    // sleeper puts it back to work.
    controller->clickMiner(miner);
    EXPECT_EQ(miner->getWorkState(), MinerWorkState_Scooping);

    miner->setSleep();
    controller->clickMiner(miner);
    EXPECT_EQ(miner->getWorkState(), MinerWorkState_Scooping);

    auto box = std::make_unique<RewardCfg>();
    box->cfgid = ResourceId_Diamond;
    box->count = 4;
    // The miner takes over the reward, so the local pointer is empty afterwards. The first tap
    // pays the 4 diamonds and clears the reward, and the second finds nothing to pay.
    miner->setWaitingReward(std::move(box));
    miner->showWaitingReward();
    const long diamonds = user().getResourceCount(ResourceId_Diamond);
    controller->clickMiner(miner);
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), diamonds + 4);
    EXPECT_EQ(miner->getWaitingReward(), nullptr);
    EXPECT_EQ(miner->getWorkState(), MinerWorkState_Searching);
    controller->clickMiner(miner);
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), diamonds + 4);
}

TEST_F(MiningControllerTest, NoStaminaKeepsTheResultBoxOpenUnderTheNotice) {
    mining->setSinew(0);
    BoxViewBase* result = Controllers::box->showBox(GameView::BOX_MINING_MANUAL_REWARD);
    ASSERT_NE(result, nullptr);
    // The result box is passed in, as if mining again from it. Without sinew it has to stay open
    // below the notice, and the scene must not change.
    controller->showManualMining(result);
    EXPECT_EQ(topText(), infoText(10061));
    EXPECT_TRUE(boxOpen(1039));
    EXPECT_NE(GameView::getInstance()->getCurSceneType(), GameView::SCENE_MINING);
}

TEST_F(MiningControllerTest, AManualPeriodRunsFromTheTipBoxToThePaidResult) {
    const int sinew = mining->getSinew();
    controller->showManualMining(nullptr);
    sceneLoaded();
    // The sinew is spent when the scene is entered, before the tip box is answered; the period's
    // timer starts only after the tip.
    EXPECT_EQ(mining->getSinew(), sinew - 1);
    EXPECT_TRUE(mining->getIsManualScoop());
    BoxViewBase* tip = GameView::getInstance()->getBoxByType(GameView::BOX_MINING_MANUAL_TIP);
    ASSERT_NE(tip, nullptr);
    controller->startManualMining(tip);
    EXPECT_FALSE(boxOpen(1040));
    EXPECT_NE(mining->getManualTimerId(), 0);

    MinerInfo* own = mining->getOwnMiner();
    miningtest::tick(0.0f);
    ASSERT_EQ(own->getWorkState(), MinerWorkState_Flashing);
    // A tap while the miner is still flashing is ignored. Digging by hand needs the ready state,
    // which follows the end of the move.
    controller->clickTunnel();
    EXPECT_EQ(own->getWorkState(), MinerWorkState_Flashing);
    controller->onMinerMoveEnd(own);
    ASSERT_EQ(own->getWorkState(), MinerWorkState_Ready);
    // Sets a known strength above 1, so that one dig takes 5 to 4 and the target is still there
    // for the next tap.
    own->getTarget()->setHP(5);
    controller->clickTunnel();
    EXPECT_EQ(own->getWorkState(), MinerWorkState_Scooping);
    miningtest::tick(0.1f);
    EXPECT_EQ(own->getTarget()->getHP(), 4);
    EXPECT_EQ(own->getWorkState(), MinerWorkState_Ready);
    controller->clickMiner(own);
    EXPECT_EQ(own->getWorkState(), MinerWorkState_Scooping);

    const int checks = guideChecks();
    controller->clickEnterCrazy();
    EXPECT_EQ(mining->getCrazyTimerId(), 0);
    EXPECT_EQ(guideChecks(), checks) << "too little energy: nothing happened";
    miningtest::CfgRestore restore;
    // One second of the period now yields the whole energy needed, so the single tick of 1.0 below
    // is enough to allow crazy mode.
    Configures::mining->timeEnergy = mining->getCrazyNeedEnergy();
    miningtest::tick(1.0f);  // a second of the manual period fills the energy
    ASSERT_TRUE(mining->isAbleToEnterCrazy());
    controller->clickEnterCrazy();
    EXPECT_NE(mining->getCrazyTimerId(), 0);
    EXPECT_EQ(own->getScoopState(), MinerScoopState_Crazy);
    EXPECT_EQ(guideChecks(), checks + 1) << "the tutorial is asked while crazy mode runs";

    // Gives the first reward a known count, so the payment shows as exactly 70 gold, after which
    // the list is empty.
    manualRewards()[0]->count = 70;
    const long gold = user().getResourceCount(ResourceId_Gold);
    controller->receiveManualRewards();
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), gold + 70);
    EXPECT_TRUE(boxOpen(1039));
    EXPECT_TRUE(mining->getManualRewards().empty());
}

TEST_F(MiningControllerTest, CancellingAManualPeriodPaysNothingAndGoesBackToAutoMining) {
    controller->showManualMining(nullptr);
    sceneLoaded();
    controller->startManualMining(GameView::getInstance()->getBoxByType(GameView::BOX_MINING_MANUAL_TIP));
    manualRewards()[0]->count = 70;
    const long gold = user().getResourceCount(ResourceId_Gold);
    // The click only asks; the rewards are dropped and the timer stopped after the confirmation.
    // Manual mode ends with the second scene load.
    controller->clickCancelManualScoop();
    EXPECT_EQ(topText(), infoText(10063));
    ok();
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), gold);
    EXPECT_TRUE(mining->getManualRewards().empty());
    EXPECT_EQ(mining->getManualTimerId(), 0);
    sceneLoaded();
    EXPECT_FALSE(mining->getIsManualScoop());
}

}  // namespace
