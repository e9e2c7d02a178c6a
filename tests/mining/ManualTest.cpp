/*
 * Covers the manual period: the stamina that pays for it, the rewards it collects, and the crazy
 * runs inside it. prepareForManualScoop takes one unit, sets the own miner alone on a special
 * field and opens the reward list; startManualScoop then starts the clock. Broken minerals and
 * passing seconds add energy, and enough of it allows startCrazyScoop, which has its own timer
 * within the period. Ending the period stops both timers but keeps the rewards until
 * clearManualRewards. Tests change the shared configuration tables, so a snapshot is put back
 * after each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "MiningFixture.h"

namespace {

using miningtest::tick;

class ManualTest : public MiningFixture {
protected:
    void SetUp() override {
        MiningFixture::SetUp();
        restore.emplace();
        // Set after the snapshot is taken, so these values are undone as well. The expected
        // numbers below rest on a period of 600 seconds and a maximum of 5.
        Configures::system->miningManualSinewRecoverSec = 600;
        Configures::system->miningManualSinewMax = 5;
    }
    // A manual period started on a fresh special field, the own miner ready at its mineral.
    MinerInfo* manualReady() {
        mining->destroyMinerals();
        mining->prepareForManualScoop();
        mining->startManualScoop();
        tick(0.0f);
        MinerInfo* own = mining->getOwnMiner();
        own->setReady();
        EXPECT_EQ(own->getWorkState(), MinerWorkState_Ready);
        return own;
    }
    // Breaks a face mineral through the miner, as if it held this reward.
    void breakWith(MinerInfo* miner, std::int64_t cfgid, std::int64_t count) {
        MineralInfo* m = nullptr;
        for (MineralInfo* cell : mining->getMineralMatrix().back())
            if (cell) m = cell;
        ASSERT_NE(m, nullptr);
        m->setHP(1);
        ASSERT_NE(m->getReward(), nullptr);
        *m->getReward() = RewardCfg();
        m->getReward()->cfgid = cfgid;
        m->getReward()->count = count;
        // During a manual period the reward is booked in the manual list, so nothing is handed
        // back to the caller.
        EXPECT_EQ(mining->scoopMineral(miner, m), nullptr);
    }
    // Returns the list's own entry, not a copy, so tests can compare it with the pointer an event
    // carried. It is null if that id was not collected.
    const RewardCfg* manualReward(std::int64_t cfgid) const {
        for (auto& r : mining->getManualRewards())
            if (r->cfgid == cfgid) return r.get();
        return nullptr;
    }
    void TearDown() override {
        restore.reset();
        MiningFixture::TearDown();
    }
    // Taken once the tables are loaded, given back before the next test.
    std::optional<miningtest::CfgRestore> restore;
};

TEST_F(ManualTest, StaminaRegeneratesOneUnitPerPeriod) {
    struct Case {
        int sinew;
        std::int64_t countdown;
        std::int64_t elapsed;
        int sinewAfter;
        std::int64_t countdownAfter;
    };
    // In the third case 100 seconds finish the running period and give unit 3. Of the remaining
    // 900, 600 give unit 4 and 300 count against the next period, leaving 300. Reaching the
    // maximum sets the countdown to 0 and drops the surplus.
    const Case cases[] = {
        {2, 0, 1, 2, 599},       // a fresh countdown runs down
        {2, 1, 1, 3, 600},       // it ran out exactly
        {2, 100, 1000, 4, 300},  // catch-up keeps the overshoot past whole periods
        {2, 100, 5000, 5, 0},    // capped at the maximum
        {4, 0, 600, 5, 0},
    };
    for (const Case& c : cases) {
        mining->setSinew(c.sinew);
        mining->setSinewRecoverLeftSecond(c.countdown);
        miningtest::DataLog<MiningStatus, int> log(MiningStatus_SinewChanged, miningtest::readInt);
        mining->updateSinew(c.elapsed);
        EXPECT_EQ(mining->getSinew(), c.sinewAfter) << c.elapsed;
        EXPECT_EQ(mining->getManualSinewRecoverLeftTime(), c.countdownAfter) << c.elapsed;
        // One call posts one event with the final value, whether it restored no unit, one or
        // several.
        EXPECT_EQ(log.values, std::vector<int>{c.sinewAfter});
    }
}

TEST_F(ManualTest, TheMainTickRegeneratesOneUnitInItsPeriod) {
    mining->setSinew(2);
    mining->startTimer();
    tick(1.0f);
    EXPECT_EQ(mining->getManualSinewRecoverLeftTime(), 599);
    // This makes 599 seconds in all, one short of the period, so the unit must not have come back
    // yet.
    tick(1.0f, 598);
    EXPECT_EQ(mining->getSinew(), 2);
    tick(1.0f);
    EXPECT_EQ(mining->getSinew(), 3);
    EXPECT_EQ(mining->getManualSinewRecoverLeftTime(), 600);
}

TEST_F(ManualTest, BoughtStaminaMayPassTheMaximumAndStopsRegeneration) {
    mining->setSinew(4);
    mining->setSinewRecoverLeftSecond(250);
    mining->increaseSinew();
    EXPECT_EQ(mining->getSinew(), 5);
    // Reaching the maximum by purchase discards the 250 seconds that were still running.
    EXPECT_EQ(mining->getManualSinewRecoverLeftTime(), 0);
    mining->increaseSinew();
    EXPECT_EQ(mining->getSinew(), 6);
    gamedata::PostLog<MiningStatus> log({MiningStatus_SinewChanged});
    // Above the maximum a long absence neither adds units nor cuts the bought one away, and no
    // event is posted.
    mining->updateSinew(10000);
    EXPECT_EQ(mining->getSinew(), 6);
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(ManualTest, AManualPeriodTakesOneUnitAndStartsTheCountdownOnlyFromFull) {
    mining->setSinew(5);
    mining->prepareForManualScoop();
    EXPECT_EQ(mining->getSinew(), 4);
    EXPECT_EQ(mining->getManualSinewRecoverLeftTime(), 600);
    // An odd value shows that the second period leaves a running countdown alone. Restarting it
    // would cost the player the time already waited.
    mining->setSinewRecoverLeftSecond(123);
    mining->prepareForManualScoop();
    EXPECT_EQ(mining->getSinew(), 3);
    EXPECT_EQ(mining->getManualSinewRecoverLeftTime(), 123);
    EXPECT_TRUE(ModelBaseInfo::_bDirty);
}

TEST_F(ManualTest, APeriodStartsWithTheOwnMinerAloneOnSpecialMinerals) {
    MinerInfo* friendMiner = caught(400001);
    EXPECT_TRUE(mining->getMinerIsWorking(400001));
    // Clearing the field sets the friend idle; preparing then leaves only the own miner among the
    // working ones.
    mining->destroyMinerals();
    mining->prepareForManualScoop();
    EXPECT_EQ(friendMiner->getWorkState(), MinerWorkState_Idel);
    ASSERT_EQ(mining->getWorkingMiners().size(), 1u);
    EXPECT_EQ(mining->getWorkingMiners()[0], mining->getOwnMiner());
    EXPECT_TRUE(mining->getIsManualScoop());
    EXPECT_EQ(mining->getManualScoopState(), MinerScoopState_Manual);
    EXPECT_EQ(mining->getManualLeftSecond(), Models::miningToolkit->getTool(1001)->getBuffTime());
    ASSERT_EQ(mining->getManualRewards().size(), 1u);
    // The gold stone entry exists from the start with count 0, so the list is not empty before the
    // first break.
    EXPECT_EQ(mining->getManualRewards()[0]->cfgid, 2001);
    EXPECT_EQ(mining->getManualRewards()[0]->count, 0);
    for (auto& row : mining->getMineralMatrix())
        for (MineralInfo* m : row) EXPECT_TRUE(MiningInfo::specialTable().count(m->getCfg()->id));
    // A catch during the period waits in its slot.
    MinerInfo* waiting = caught(400002);
    EXPECT_FALSE(mining->getMinerIsWorking(400002));
    EXPECT_EQ(waiting->getWorkState(), MinerWorkState_Idel);
}

TEST_F(ManualTest, GoldStonesPayTheGoldToolAndBoxesAddUp) {
    MinerInfo* own = manualReady();
    Models::miningToolkit->getTool(1003)->setLevel(2);
    // Read after setLevel, because the tool's value is taken at its current level.
    const int perStone = Models::miningToolkit->getTool(1003)->getBuffTime();
    miningtest::DataLog<MiningStatus, const RewardCfg*> log(MiningStatus_ManualReward,
                                                            [](const MiningEvent& event) { return event.reward; });
    // The counts 999 and 1 are ignored for gold stones: each pays the tool's value, so two give 2
    // * perStone. Boxes add their counts, 2 + 3 = 5.
    breakWith(own, 2001, 999);
    breakWith(own, 2001, 1);
    breakWith(own, 1001, 2);
    breakWith(own, 1001, 3);
    breakWith(own, 3001, 1);
    EXPECT_EQ(manualReward(2001)->count, 2 * perStone);
    EXPECT_EQ(manualReward(1001)->count, 5);
    EXPECT_EQ(manualReward(3001)->count, 1);
    EXPECT_EQ(mining->getManualRewards().size(), 3u);
    // Counts the five of 1001 and the one of 3001. Gold stones are left out.
    EXPECT_EQ(mining->getManualBoxCount(), 6);
    ASSERT_EQ(log.values.size(), 5u);
    EXPECT_EQ(log.values[0], manualReward(2001));
    EXPECT_EQ(log.values[2], manualReward(1001));
    // Both breaks of 1001 report the same entry, so a listener sees the running total and not the
    // single gain.
    EXPECT_EQ(log.values[3], manualReward(1001));
}

TEST_F(ManualTest, EnergyFillsFromStonesAndSecondsAndEachCrazyRunNeedsMore) {
    Configures::mining->needEnergy = {100, 200};
    Configures::mining->timeEnergy = 5;
    Configures::mining->stoneEnergy = 10;
    MinerInfo* own = manualReady();
    for (int i = 0; i < 7; ++i) breakWith(own, 1001, 1);
    EXPECT_EQ(mining->getCrazyEnergy(), 70);
    EXPECT_FALSE(mining->isAbleToEnterCrazy());
    // Seven stones gave 70, and six seconds at 5 each bring the missing 30. Further seconds are
    // lost, as energy stops at the amount needed.
    tick(1.0f, 6);
    EXPECT_EQ(mining->getCrazyEnergy(), 100);
    tick(1.0f, 2);
    EXPECT_EQ(mining->getCrazyEnergy(), 100);
    ASSERT_TRUE(mining->isAbleToEnterCrazy());

    gamedata::PostLog<MiningStatus> log({MiningStatus_CrazyTicked});
    mining->startCrazyScoop();
    EXPECT_EQ(mining->getCrazyEnergy(), 0);
    EXPECT_EQ(own->getScoopState(), MinerScoopState_Crazy);
    // The first crazy tick is posted at the start, before any time has passed.
    EXPECT_EQ(log.count(MiningStatus_CrazyTicked), 1);
    const int crazySeconds = mining->getCrazyScoopTime();
    tick(1.0f, crazySeconds);
    EXPECT_EQ(mining->getCrazyIndex(), 1);
    EXPECT_EQ(mining->getCrazyTimerId(), 0);
    EXPECT_EQ(own->getScoopState(), MinerScoopState_Manual);
    EXPECT_EQ(mining->getCrazyNeedEnergy(), 200);
    // Seconds spent in the crazy run already count towards the next one.
    EXPECT_EQ(mining->getCrazyEnergy(), 5 * crazySeconds);
    EXPECT_FALSE(mining->isAbleToEnterCrazy());
}

// More crazy runs than the list has entries keep needing its last amount, inside the timer ticks too.
// Each tap is one hit: with the packaged tables a player who taps three times a second breaks
// enough special minerals in the first manual period to reach crazy mode.
TEST_F(ManualTest, ThePackagedMineralsLetAPlayerReachCrazyModeInTheFirstPeriod) {
    constexpr int kTapsPerSecond = 3;
    const MiningCfg& cfg = *Configures::mining;
    const int period = mining->getManualScoopTime();
    ASSERT_GT(period, 1);
    ASSERT_FALSE(cfg.needEnergy.empty());
    ASSERT_GT(cfg.stoneEnergy, 0);
    // The last second ends the period instead of adding energy.
    const int fromSeconds = cfg.timeEnergy * (period - 1);
    // Stones needed for the energy that seconds do not supply, rounded up. With 100 needed, 45
    // from seconds and 10 per stone it is (55 + 9) / 10 = 6. The maximum covers seconds that
    // suffice alone.
    const int stones = std::max(0, (cfg.needEnergy[0] - fromSeconds + cfg.stoneEnergy - 1) / cfg.stoneEnergy);
    double meanHp = 0;
    for (const auto& [id, mineral] : *Configures::mineralCfgs[1])
        meanHp += static_cast<double>(mineral->hp) * mineral->p / Configures::mineralTotalWeight[1];
    EXPECT_LE(stones * meanHp, period * kTapsPerSecond)
        << stones << " special minerals of " << meanHp << " hit points on average in " << period << " s";
}

TEST_F(ManualTest, CrazyRunsPastTheEnergyListNeedItsLastEntry) {
    Configures::mining->needEnergy = {30};
    // Without energy from seconds, exactly three stones fill the 30 in both runs.
    Configures::mining->timeEnergy = 0;
    Configures::mining->stoneEnergy = 10;
    MinerInfo* own = manualReady();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        for (int i = 0; i < 3; ++i) breakWith(own, 1001, 1);
        ASSERT_TRUE(mining->isAbleToEnterCrazy());
        mining->startCrazyScoop();
        // The run ends inside a tick, where the index moves past the one-entry list. A lookup that
        // went out of range would throw there.
        ASSERT_NO_THROW(tick(1.0f, mining->getCrazyScoopTime()));
        EXPECT_EQ(mining->getCrazyIndex(), run + 1);
        EXPECT_EQ(mining->getCrazyNeedEnergy(), 30);
    }
}

TEST_F(ManualTest, ACrazyHitStrikesTheWholeFaceRowOnce) {
    MinerInfo* own = manualReady();
    own->setScoopState(MinerScoopState_Crazy);
    const std::vector<MineralInfo*> face = mining->getMineralMatrix().back();
    for (MineralInfo* m : face) m->setHP(50);
    const int deep = mining->getDeep();
    mining->scoopWholeRowMinerals(own);
    for (MineralInfo* m : face) EXPECT_EQ(m->getHP(), 49);
    // Crazy hits that clear the row keep walking on the row that moves into its place.
    for (MineralInfo* m : face) m->setHP(1);
    // Remembered before the hit, since row 4 becomes the face as soon as the row breaks.
    const MineralCfg* next = mining->getMineralMatrix()[4][0]->getCfg();
    own->startScoop();
    tick(0.1f);
    // The whole row breaks in one hit but counts as a single step in depth.
    EXPECT_EQ(mining->getDeep(), deep + 1);
    EXPECT_EQ(mining->getMineralMatrix().back()[0]->getCfg(), next);
    EXPECT_EQ(own->getWorkState(), MinerWorkState_Idel);
}

TEST_F(ManualTest, ThePeriodEndingDuringCrazyModeStopsBothClocks) {
    MinerInfo* own = manualReady();
    // Leaves three seconds of the period. The crazy run is asserted to be longer, so the period is
    // what ends first.
    tick(1.0f, static_cast<int>(mining->getManualLeftSecond()) - 3);
    mining->startCrazyScoop();
    ASSERT_GT(mining->getCrazyScoopTime(), 3);
    ASSERT_NE(mining->getCrazyTimerId(), 0);
    gamedata::PostLog<MiningStatus> log({MiningStatus_ManualEnded});
    tick(1.0f, 3);
    EXPECT_EQ(log.count(MiningStatus_ManualEnded), 1);
    EXPECT_EQ(mining->getManualTimerId(), 0);
    EXPECT_EQ(mining->getCrazyTimerId(), 0);
    EXPECT_EQ(mining->getManualLeftSecond(), 0);
    EXPECT_EQ(own->getWorkState(), MinerWorkState_Idel);
    // More time must not end the period a second time.
    tick(1.0f, 3);
    EXPECT_EQ(log.count(MiningStatus_ManualEnded), 1);
}

TEST_F(ManualTest, CancellingKeepsTheRewardsUntilTheyAreCleared) {
    MinerInfo* own = manualReady();
    breakWith(own, 1001, 2);
    mining->stopManualScoop();
    EXPECT_EQ(mining->getManualTimerId(), 0);
    EXPECT_EQ(own->getWorkState(), MinerWorkState_Idel);
    EXPECT_EQ(mining->getManualBoxCount(), 0);
    // The two entries are the gold stone entry present from the start, still at 0, and the box
    // just collected.
    EXPECT_EQ(mining->getManualRewards().size(), 2u);
    mining->clearManualRewards();
    EXPECT_TRUE(mining->getManualRewards().empty());
}

}  // namespace
