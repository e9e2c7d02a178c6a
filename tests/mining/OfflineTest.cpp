/*
 * Checks what updateOfflineRewards settles when a player comes back to the pit: gold and boxes for
 * caught miners, the stamina and the leave time. A test catches a miner with an expiry set against
 * the leave time, moves the manual clock, scripts the random draws and then settles. A miner wins
 * when its draw is not above its whole worked minutes times its speed, and the gold is that draw
 * times autogold.
 */
#include <gtest/gtest.h>

#include <optional>

#include "MiningFixture.h"
#include "framework/Controllers.h"
#include "player/UserController.h"

namespace {

// Answers the draws with the given values (then the low end) and records the ranges asked for.
class RangeRandom : public engine::Random {
public:
    explicit RangeRandom(std::vector<std::int64_t> values) : values_(std::move(values)) {}
    std::uint32_t bits32() override { return 0; }
    // The scripted value is returned even when it lies outside lo to hi, so a test can force a
    // loss with a draw such as 100000.
    std::int64_t uniform(std::int64_t lo, std::int64_t hi) override {
        ranges.emplace_back(lo, hi);
        return at_ < values_.size() ? values_[at_++] : lo;
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;

private:
    std::vector<std::int64_t> values_;
    std::size_t at_ = 0;
};

class OfflineTest : public MiningFixture {
protected:
    // The snapshot is taken before autogold changes, or the teardown would put back the test's
    // value. With autogold at 10, a winning draw of 45 pays 450 gold.
    void SetUp() override {
        MiningFixture::SetUp();
        restore.emplace();
        controllers.create(Controllers::user);
        Configures::system->autogold = 10;
    }
    void TearDown() override {
        // The snapshot writes back through the config pointers when it is destroyed, so it goes
        // before the base fixture is taken down.
        restore.reset();
        controllers.clear();
        MiningFixture::TearDown();
    }
    // A miner of depth band 0 (speed 2 in the data set) caught for `worked` seconds after the pit closed.
    MinerInfo* minerWorking(int uid, std::int64_t worked) {
        MinerInfo* miner = caught(uid);
        // The expiry counts from the leave time, which a settlement moves to now, so call this
        // before settling. A negative count gives a catch that ran out before the pit closed.
        miner->setExpire(mining->getLeaveTime() + worked);
        return miner;
    }
    RangeRandom* draws(std::vector<std::int64_t> values) {
        auto random = std::make_shared<RangeRandom>(std::move(values));
        engine::Random::install(random);
        return random.get();
    }
    // Taken once the tables are loaded, given back before the next test.
    std::optional<miningtest::CfgRestore> restore;
};

TEST_F(OfflineTest, EachMinerDrawsAgainstItsWholeMinutesTimesItsSpeed) {
    ASSERT_EQ(Configures::mining->minerAutoSpeed[0], 2);
    struct Case {
        std::int64_t worked;
        std::int64_t draw;
        bool lucky;
    };
    // Seconds are cut to whole minutes before the speed of 2 applies: 600 gives a limit of 20, 119
    // gives 1 minute and a limit of 2, and 59 gives no minute, so even a draw of 1 loses. A draw
    // equal to the limit wins.
    const Case cases[] = {
        {600, 20, true}, {600, 21, false}, {119, 2, true}, {119, 3, false}, {59, 1, false}, {-300, 1, false},
    };
    for (const Case& c : cases) {
        MinerInfo* miner = minerWorking(500001, c.worked);
        miningtest::advanceClock(7200);
        const long gold = user().getResourceCount(ResourceId_Gold);
        draws({c.draw, 1000});
        mining->updateOfflineRewards();
        EXPECT_EQ(miner->getWaitingReward() != nullptr, c.lucky) << c.worked << " " << c.draw;
        EXPECT_EQ(user().getResourceCount(ResourceId_Gold) - gold, c.lucky ? c.draw * 10 : 0) << c.worked;
        // The slot is freed and the leave time set to now, so the next case again has exactly 7200
        // seconds away.
        mining->releaseMiner(miner);
        mining->setLeaveTime(miningtest::now());
    }
}

TEST_F(OfflineTest, TheWorkedTimeEndsAtTheExpiryOrTheReturn) {
    // Caught half an hour before the pit closed, expiring ten minutes after: 10 minutes of 120.
    minerWorking(500002, 600);
    miningtest::advanceClock(7200);
    // Ten minutes at speed 2 give a limit of 20, so 21 loses. If all 120 minutes counted, the
    // limit would be 240 and it would win.
    draws({21});
    mining->updateOfflineRewards();
    EXPECT_EQ(mining->getMiners()[0]->getWaitingReward(), nullptr);
    // Caught for longer than the time away: the time away counts.
    mining->setLeaveTime(miningtest::now() - 7200);
    mining->getMiners()[0]->setExpire(mining->getLeaveTime() + 100000);
    draws({240, 1000});
    mining->updateOfflineRewards();
    EXPECT_NE(mining->getMiners()[0]->getWaitingReward(), nullptr);
}

TEST_F(OfflineTest, TheDrawRangeIsTheDeepestKeyNotAboveTheDepthOrTheFirst) {
    minerWorking(500003, 3600);
    miningtest::advanceClock(3600);
    struct Case {
        std::map<int, std::vector<int>> pbox;
        int deep;
        std::pair<std::int64_t, std::int64_t> range;
    };
    // Depth 30 falls back to the row of key 1, and depth 50 takes its own row. Depth 19 lies under
    // the only key, 20, and still gets that row.
    const Case cases[] = {
        {{{1, {1, 100}}, {50, {50, 500}}}, 30, {1, 100}},
        {{{1, {1, 100}}, {50, {50, 500}}}, 50, {50, 500}},
        {{{20, {1, 100}}}, 19, {1, 100}},
    };
    for (const Case& c : cases) {
        Configures::mining->p_box = c.pbox;
        mining->setDeep(c.deep);
        // The draw is far over the limit, so nothing is won. After the first case no more time has
        // passed, yet the range is still asked for.
        RangeRandom* random = draws({100000});
        mining->updateOfflineRewards();
        ASSERT_FALSE(random->ranges.empty());
        EXPECT_EQ(random->ranges.front(), c.range) << c.deep;
    }
    Configures::mining->p_box = {{0, {5}}};
    EXPECT_THROW(mining->updateOfflineRewards(), std::out_of_range);
}

TEST_F(OfflineTest, ALuckyDrawPaysItsGoldAndABoxOfTheDepthRecord) {
    minerWorking(500004, 1800);
    miningtest::advanceClock(1800);
    const long gold = user().getResourceCount(ResourceId_Gold);
    // 30 minutes at speed 2: every draw up to 60 wins; box weights 50, 100, 150, 200: 400 is the fourth.
    draws({45, 400});
    mining->updateOfflineRewards();
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), gold + 450);
    ASSERT_NE(mining->getMiners()[0]->getWaitingReward(), nullptr);
    EXPECT_EQ(mining->getMiners()[0]->getWaitingReward()->cfgid, 1001);
}

TEST_F(OfflineTest, EmptySlotsAndTheOwnMinerGetNothing) {
    miningtest::advanceClock(7200);
    const long gold = user().getResourceCount(ResourceId_Gold);
    RangeRandom* random = draws({});
    mining->updateOfflineRewards();
    // No recorded range means that no draw was made, neither for the empty slots nor for the own
    // miner.
    EXPECT_TRUE(random->ranges.empty());
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), gold);
    EXPECT_EQ(mining->getOwnMiner()->getWaitingReward(), nullptr);
}

// Entering, going home and entering again before the first tick must not pay the same hour twice.
TEST_F(OfflineTest, SettlingMovesTheLeaveTimeToNowAndIsSaved) {
    minerWorking(500006, 100000);
    miningtest::advanceClock(3600);
    const long gold = user().getResourceCount(ResourceId_Gold);
    draws({45});
    ModelBaseInfo::_bDirty = false;
    mining->updateOfflineRewards();
    EXPECT_EQ(mining->getLeaveTime(), miningtest::now());
    EXPECT_TRUE(ModelBaseInfo::_bDirty);
    const long paid = user().getResourceCount(ResourceId_Gold) - gold;
    EXPECT_EQ(paid, 450);
    // A draw of 1 would win after a single worked minute. It loses here because the leave time has
    // moved up and the limit is 0.
    draws({1});
    mining->updateOfflineRewards();
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold) - gold, paid) << "no time has passed since";
}

// A clock set back counts as no time away: nothing is paid and the stamina countdown stays.
TEST_F(OfflineTest, TimeAwayBelowZeroCountsAsNone) {
    Configures::system->miningManualSinewRecoverSec = 600;
    minerWorking(500007, 100000);
    mining->setSinew(1);
    mining->setSinewRecoverLeftSecond(300);
    // Now lies 7200 seconds before the leave time. The draw of 1 below would win at any positive
    // limit.
    miningtest::advanceClock(-7200);
    const long gold = user().getResourceCount(ResourceId_Gold);
    draws({1});
    mining->updateOfflineRewards();
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), gold);
    EXPECT_EQ(mining->getMiners()[0]->getWaitingReward(), nullptr);
    EXPECT_EQ(mining->getSinew(), 1);
    EXPECT_EQ(mining->getManualSinewRecoverLeftTime(), 300);
}

TEST_F(OfflineTest, TheStaminaCatchesUpForTheTimeAway) {
    Configures::system->miningManualSinewRecoverSec = 600;
    mining->setSinew(1);
    // 1300 seconds hold two whole periods of 600, which takes the stamina from 1 to 3, and the
    // countdown is expected at 100.
    miningtest::advanceClock(1300);
    draws({});
    mining->updateOfflineRewards();
    EXPECT_EQ(mining->getSinew(), 3);
    EXPECT_EQ(mining->getManualSinewRecoverLeftTime(), 100);
}

TEST_F(OfflineTest, AFoundBoxWaitsForTheTapThroughTheStartOfAutoMining) {
    MinerInfo* miner = minerWorking(500005, 3600);
    miningtest::advanceClock(3600);
    draws({1, 400});
    mining->updateOfflineRewards();
    ASSERT_NE(miner->getWaitingReward(), nullptr);
    // The scripted values are used up, so a seeded generator gives the steps that follow
    // repeatable numbers.
    engine::Random::install(std::make_shared<engine::SeededRandom>(3));
    gamedata::PostLog<MinerStatus> log({MinerStatus_RewardWaiting});
    mining->destroyMinerals();
    mining->startAutoScoop();
    EXPECT_EQ(miner->getWorkState(), MinerWorkState_RewardWaiting);
    ASSERT_NE(miner->getWaitingReward(), nullptr);
    EXPECT_EQ(log.count(MinerStatus_RewardWaiting), 1);
    miningtest::tick(0.0f, 3);
    EXPECT_EQ(miner->getWorkState(), MinerWorkState_RewardWaiting);
    // Switching to a manual period and back keeps it too.
    mining->destroyMinerals();
    mining->prepareForManualScoop();
    mining->stopManualScoop();
    mining->destroyMinerals();
    mining->startAutoScoop();
    EXPECT_EQ(miner->getWorkState(), MinerWorkState_RewardWaiting);
    EXPECT_NE(miner->getWaitingReward(), nullptr);
}

}  // namespace
