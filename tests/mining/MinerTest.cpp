/*
 * Follows a single miner through its work states: searching, walking or flashing, scooping, and
 * then resting, sleeping or waiting with a reward. An auto miner draws a number on its scoop tick
 * that decides whether it rests, sleeps or hits, so tests script that draw. A manual miner hits
 * once per tap and returns to ready. The later tests cover how a caught miner leaves its slot, by
 * release or by expiry. Configuration changes are undone after each test through a snapshot.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "MiningFixture.h"

namespace {

using miningtest::script;
using miningtest::tick;

class MinerTest : public MiningFixture {
protected:
    void SetUp() override {
        MiningFixture::SetUp();
        restore.emplace();
        mining->generateMinerals(MiningInfo::normalTable());
    }
    // A caught auto miner walking to its mineral, then scooping.
    MinerInfo* scooping(int uid, int deep = 0) {
        // Seeded by uid before the catch, so that the choice of mineral is the same on each run.
        engine::Random::install(std::make_shared<engine::SeededRandom>(uid));
        MinerInfo* miner = caught(uid, deep);
        // The tick completes the search. An auto miner then walks, and startScoop stands in for
        // its arrival.
        tick(0.0f);
        EXPECT_EQ(miner->getWorkState(), MinerWorkState_Walking);
        miner->startScoop();
        EXPECT_EQ(miner->getWorkState(), MinerWorkState_Scooping);
        return miner;
    }
    // The miner's target yields on the next hit, holding this reward.
    void nextHitYields(MinerInfo* miner, std::int64_t cfgid, std::int64_t count) {
        MineralInfo* target = miner->getTarget();
        ASSERT_NE(target, nullptr);
        target->setHP(1);
        ASSERT_NE(target->getReward(), nullptr);
        RewardCfg reward;
        reward.cfgid = cfgid;
        reward.count = count;
        *target->getReward() = reward;
    }
    void TearDown() override {
        restore.reset();
        MiningFixture::TearDown();
    }
    // Taken once the tables are loaded, given back before the next test.
    std::optional<miningtest::CfgRestore> restore;
};

TEST_F(MinerTest, RestAndSleepDrawsDecideEachAutoTick) {
    Configures::mining->minerRestProbability[0] = 100;
    Configures::mining->minerSleepProbability[0] = 50;
    struct Case {
        std::int64_t draw;
        MinerWorkState state;
        int hpLost;
    };
    // The two chances share one draw: 1 to 100 rests, 101 to 150 sleeps, and from 151 the miner
    // hits. The cases sit on both sides of each limit.
    for (const Case& c :
         {Case{1, MinerWorkState_Resting, 0}, Case{100, MinerWorkState_Resting, 0}, Case{101, MinerWorkState_Sleep, 0},
          Case{150, MinerWorkState_Sleep, 0}, Case{151, MinerWorkState_Scooping, 1}}) {
        MinerInfo* miner = scooping(300000 + static_cast<int>(c.draw));
        // Enough hit points that one hit does not break the mineral, so the target can still be
        // read afterwards.
        miner->getTarget()->setHP(50);
        script({c.draw});
        tick(1.0f);
        EXPECT_EQ(miner->getWorkState(), c.state) << c.draw;
        EXPECT_EQ(50 - miner->getTarget()->getHP(), c.hpLost) << c.draw;
        if (c.state == MinerWorkState_Sleep) {
            // A sleeping miner has no timer left, so time alone does not wake it.
            EXPECT_EQ(miner->getTimerId(), 0);
        }
        // Frees the slot and the mineral for the next case.
        mining->releaseMiner(miner);
    }
}

TEST_F(MinerTest, ARestingMinerScoopsOnAfterTheRestTime) {
    Configures::mining->minerRestProbability[0] = 1000;
    MinerInfo* miner = scooping(300001);
    gamedata::PostLog<MinerStatus> log({MinerStatus_Rest, MinerStatus_Scoop});
    // Frames of the real game.
    const int rest = static_cast<int>(Configures::mining->minerRestTime * 60);
    // 62 frames are just over a second, enough for the first scoop tick, which here leads to a
    // rest.
    tick(1.0f / 60, 62);
    EXPECT_EQ(miner->getWorkState(), MinerWorkState_Resting);
    // The two checks fall some frames before and after the expected end, which leaves room for
    // rounding in summed frame times. The second still comes before another scoop tick could start
    // a new rest.
    tick(1.0f / 60, rest - 10);
    EXPECT_EQ(miner->getWorkState(), MinerWorkState_Resting);
    tick(1.0f / 60, 15);
    EXPECT_EQ(miner->getWorkState(), MinerWorkState_Scooping);
    EXPECT_EQ(log.codes(), (std::vector<int>{MinerStatus_Rest, MinerStatus_Scoop}));
}

TEST_F(MinerTest, TheMinersOwnDepthPicksItsBand) {
    // Depth 50 is the last of band 0 and 51 the first of band 1. Depths beyond the table stay in
    // band 3.
    for (auto [deep, band] : {std::pair{0, 0}, {50, 0}, {51, 1}, {2000, 3}, {99999, 3}}) {
        MinerInfo m;
        m.deep = deep;
        EXPECT_EQ(m.getScoopValue(), band) << deep;
    }
    // With one entry left, the lookup for band 3 fails. The pit itself is only at depth 19, so the
    // throw also shows that the miner's own depth is used.
    Configures::mining->minerRestProbability.resize(1);
    MinerInfo* deepMiner = scooping(300002, 99999);
    script({1000});
    EXPECT_THROW(deepMiner->scoop(), std::out_of_range);
}

TEST_F(MinerTest, GoldIsPaidAtOnceAndABoxWaitsForTheTap) {
    // With both chances at 0, a draw of 1000 is a hit.
    Configures::mining->minerRestProbability[0] = 0;
    Configures::mining->minerSleepProbability[0] = 0;
    MinerInfo* miner = scooping(300003);
    nextHitYields(miner, ResourceId_Gold, 37);
    const long gold = user().getResourceCount(ResourceId_Gold);
    MineralInfo* first = miner->getTarget();
    script({1000, 0});  // the hit, then the next search's choice
    tick(1.0f);
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), gold + 37);
    EXPECT_EQ(miner->getWaitingReward(), nullptr);
    // It searched on and, the search running every tick, is on its way to another mineral.
    EXPECT_EQ(miner->getWorkState(), MinerWorkState_Walking);
    EXPECT_NE(miner->getTarget(), first);

    tick(0.0f);
    miner->startScoop();
    nextHitYields(miner, 1001, 2);
    gamedata::PostLog<MinerStatus> log({MinerStatus_RewardWaiting});
    script({1000});
    tick(1.0f);
    EXPECT_EQ(miner->getWorkState(), MinerWorkState_RewardWaiting);
    ASSERT_NE(miner->getWaitingReward(), nullptr);
    EXPECT_EQ(miner->getWaitingReward()->cfgid, 1001);
    // Waiting stops the timer, so the miner stays put through the next three seconds until the
    // reward is taken.
    EXPECT_EQ(miner->getTimerId(), 0);
    EXPECT_EQ(log.count(MinerStatus_RewardWaiting), 1);
    tick(1.0f, 3);
    EXPECT_EQ(miner->getWorkState(), MinerWorkState_RewardWaiting);
    miner->setReceivedReward();
    EXPECT_EQ(miner->getWaitingReward(), nullptr);
    EXPECT_EQ(miner->getWorkState(), MinerWorkState_Searching);
}

TEST_F(MinerTest, ReadyOnlyFromFlashingOrScooping) {
    MinerInfo* own = mining->getOwnMiner();
    mining->resetMiners({own}, MinerScoopState_Manual);
    // Idle and searching miners ignore setReady. It takes effect once the search has ended in
    // flashing, the manual counterpart of walking.
    own->setReady();
    EXPECT_EQ(own->getWorkState(), MinerWorkState_Idel);
    own->searchMineral();
    own->setReady();
    EXPECT_EQ(own->getWorkState(), MinerWorkState_Searching);
    tick(0.0f);
    EXPECT_EQ(own->getWorkState(), MinerWorkState_Flashing);
    own->setReady();
    EXPECT_EQ(own->getWorkState(), MinerWorkState_Ready);
}

TEST_F(MinerTest, AManualTapGivesOneHitAfterATenthOfASecond) {
    MinerInfo* own = mining->getOwnMiner();
    mining->prepareForManualScoop();
    mining->startManualScoop();
    tick(0.0f);
    own->setReady();
    MineralInfo* target = own->getTarget();
    ASSERT_NE(target, nullptr);
    target->setHP(10);
    own->startScoop();
    EXPECT_EQ(own->getScoopInterval(), 0.1f);
    // Half the interval must not hit yet. The next step brings the total to 0.11 seconds, just
    // past it.
    tick(0.05f);
    EXPECT_EQ(target->getHP(), 10);
    tick(0.06f);
    EXPECT_EQ(target->getHP(), 9);
    EXPECT_EQ(own->getWorkState(), MinerWorkState_Ready);
    // Without another tap no further hit follows, however much time passes.
    tick(0.1f, 5);
    EXPECT_EQ(target->getHP(), 9);
}

TEST_F(MinerTest, ExpiredMinersLeaveAtTheMainTick) {
    MinerInfo* staying = caught(300004);
    MinerInfo* leaving = caught(300005);
    EXPECT_EQ(leaving->getExpire(), miningtest::now() + Configures::system->minerExpireTime);
    staying->setExpire(miningtest::now() + 10);
    // An expiry equal to the current time is already over at the next main tick.
    leaving->setExpire(miningtest::now());
    gamedata::PostLog<MiningStatus> log({MiningStatus_MinersChanged});
    mining->startTimer();
    tick(1.0f);
    // Slots keep their places: the leaving miner's slot turns null and the other one is not moved.
    EXPECT_EQ(mining->getMiners()[0].get(), staying);
    EXPECT_EQ(mining->getMiners()[1], nullptr);
    EXPECT_FALSE(mining->getMinerIsWorking(300005));
    EXPECT_TRUE(mining->getMinerIsWorking(300004));
    EXPECT_EQ(log.count(MiningStatus_MinersChanged), 1);
    EXPECT_EQ(mining->getLeaveTime(), miningtest::now());
}

// A friend let go, by the player or by its expiry, must not come back with the next start.
TEST_F(MinerTest, AReleaseIsSaved) {
    struct Case {
        const char* way;
        // Both ways of leaving run through the same checks below.
        std::function<void(MiningInfo*, MinerInfo*)> release;
    };
    const std::vector<Case> cases =
        {
            {"released", [](MiningInfo* pit, MinerInfo* miner) { pit->releaseMiner(miner); }},
            {"expired",
             [](MiningInfo* pit, MinerInfo* miner) {
        miner->setExpire(miningtest::now());
        pit->startTimer();
        tick(1.0f);
        pit->stopTimer();
             }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        MinerInfo* miner = caught(300010);
        ASSERT_NE(miner, nullptr);
        // Cleared after the catch, so that a set flag can only come from the departure. The same
        // uid can be caught in the next round because this one has released it.
        ModelBaseInfo::_bDirty = false;
        c.release(mining, miner);
        EXPECT_EQ(mining->getMiners()[0], nullptr);
        EXPECT_TRUE(ModelBaseInfo::_bDirty);
    }
}

}  // namespace
