/*
 * Checks how the pit builds, shifts and refills its mineral matrix, and how a single mineral takes
 * hits and gives up its reward. The matrix is a vector of rows: the last row is the face being
 * worked and row 0 is the deep end, so new rows enter at the front and broken ones leave at the
 * back. Tests set hit points, depth or random draws by hand, so that the next call has one known
 * outcome. Breaking the last face mineral removes the row either way, but destroyMineral leaves
 * the field one row short while scoopMineral fills it up again.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "MiningFixture.h"

namespace {

using miningtest::script;

class FieldTest : public MiningFixture {
protected:
    const std::vector<MineralInfo*>& row(int i) const {
        return mining->getMineralMatrix().at(static_cast<std::size_t>(i));
    }
    // Returns a reference into the matrix, so it names a different row once the face has been
    // cleared. Copy the row before breaking several of its minerals.
    const std::vector<MineralInfo*>& face() const { return mining->getMineralMatrix().back(); }
    // Breaks every mineral of the face row, which removes it.
    void clearFace() {
        // The copy is needed because breaking the last mineral takes this row out of the matrix
        // while the loop still runs.
        const std::vector<MineralInfo*> cells = face();
        for (MineralInfo* m : cells)
            if (m) mining->destroyMineral(m);
    }
};

TEST_F(FieldTest, ANewPitHasItsStartingState) {
    EXPECT_EQ(mining->getDeep(), 19);
    // The miner list is a fixed set of slots, sized by capacity and holding null where nobody
    // works. Its size is therefore not the number of miners caught.
    EXPECT_EQ(mining->getMiners().size(), static_cast<std::size_t>(Configures::miningCapCfg->capacity_init));
    EXPECT_TRUE(std::all_of(mining->getMiners().begin(), mining->getMiners().end(), [](auto& m) { return !m; }));
    EXPECT_EQ(mining->getSinew(), Configures::system->miningManualSinewMax);
    EXPECT_EQ(mining->getManualSinewRecoverLeftTime(), 0);
    EXPECT_EQ(mining->getLeaveTime(), miningtest::now());
    ASSERT_EQ(mining->getFriendsMiners().size(), 1u);
    EXPECT_EQ(mining->getFriendsMiners()[0], mining->getDefaultMiner());
    EXPECT_EQ(mining->getDefaultMiner()->uid, 19910424);
    ASSERT_NE(mining->getDefaultMiner()->profile, nullptr);
    // The own miner is the player's snapshot.
    EXPECT_EQ(mining->getOwnMiner()->score, Models::building->getFloorCount());
    EXPECT_EQ(mining->getMineralMatrixSize().height, 0);
}

TEST_F(FieldTest, TheFirstGenerationFillsSixRowsOfTheTable) {
    EXPECT_EQ(mining->generateMinerals(MiningInfo::specialTable()), 6);
    const engine::Size size = mining->getMineralMatrixSize();
    EXPECT_EQ(size.height, 6);
    // Despite its name, mineralRowCount is the number of cells in one row, the width of the
    // matrix.
    EXPECT_EQ(size.width, Configures::mining->mineralRowCount);
    for (int i = 0; i < 6; ++i) {
        for (std::size_t j = 0; j < row(i).size(); ++j) {
            MineralInfo* m = row(i)[j];
            ASSERT_NE(m, nullptr);
            // In a position x is the column and y the row, the reverse of the row(i)[j] order used
            // to reach the cell.
            EXPECT_EQ(m->getPosition(), (engine::Vec2{static_cast<float>(j), static_cast<float>(i)}));
            EXPECT_TRUE(MiningInfo::specialTable().count(m->getCfg()->id));
            EXPECT_EQ(m->getHP(), m->getCfg()->hp);
        }
    }
}

TEST_F(FieldTest, ClearingTheFaceMovesTheRowsDownAndBringsOneNewRowAtTheDeepEnd) {
    mining->generateMinerals(MiningInfo::normalTable());
    const std::vector<MineralInfo*> oldRow4 = row(4);
    const std::vector<MineralInfo*> oldRow0 = row(0);
    MinerInfo* miner = caught(200001);
    miner->searchMineral();
    ASSERT_EQ(miner->getWorkState(), MinerWorkState_Searching);
    miningtest::DataLog<MiningStatus, int> log(MiningStatus_RowsGenerated, miningtest::readInt);
    const std::vector<MineralInfo*> cells = face();
    // Stops one short of the end, so the face row survives with a single mineral and the depth
    // must still be 19.
    for (std::size_t j = 0; j + 1 < cells.size(); ++j) mining->destroyMineral(cells[j]);
    EXPECT_EQ(mining->getDeep(), 19);
    // The last one breaks through scooping, as a miner's hit would.
    MineralInfo* last = cells.back();
    last->setHP(1);
    mining->scoopMineral(miner, last);
    EXPECT_EQ(mining->getDeep(), 20);
    // The event carries the number of rows generated: one row left, so one came in.
    EXPECT_EQ(log.values, std::vector<int>{1});
    EXPECT_TRUE(ModelBaseInfo::_bDirty);
    // The miner was searching when the rows moved, and the shift sets it idle.
    EXPECT_EQ(miner->getWorkState(), MinerWorkState_Idel);
    EXPECT_EQ(row(5), oldRow4);
    EXPECT_EQ(row(1), oldRow0);
    // A mineral stores its own row, which has to follow the shift along with its place in the
    // matrix.
    for (MineralInfo* m : row(5)) EXPECT_EQ(m->getRow(), 5);
    for (MineralInfo* m : row(0)) {
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->getRow(), 0);
        EXPECT_EQ(std::count(oldRow4.begin(), oldRow4.end(), m), 0);
    }
}

TEST_F(FieldTest, FourRemainingRowsBecomeRowsTwoToFive) {
    mining->generateMinerals(MiningInfo::normalTable());
    std::vector<std::vector<MineralInfo*>> kept = {row(0), row(1), row(2), row(3)};
    // Two rows go without being replaced, since destroyMineral does not refill. The height drops
    // from 6 to 4 and the depth rises from 19 to 21.
    clearFace();
    clearFace();
    ASSERT_EQ(mining->getMineralMatrixSize().height, 4);
    EXPECT_EQ(mining->getDeep(), 21);
    // Generation tops the field up to six rows, so it returns 2 here. The new rows take indexes 0
    // and 1 and push old row 0 to 2 and old row 3 to 5.
    EXPECT_EQ(mining->generateMinerals(MiningInfo::normalTable()), 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(row(i + 2), kept[static_cast<std::size_t>(i)]);
        for (MineralInfo* m : row(i + 2)) EXPECT_EQ(m->getRow(), i + 2);
    }
    for (int i = 0; i < 2; ++i)
        for (MineralInfo* m : row(i)) {
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->getRow(), i);
        }
}

TEST_F(FieldTest, AMineralYieldsOnTheHitThatTakesItsLastPoint) {
    mining->generateMinerals(MiningInfo::normalTable());
    MineralInfo* m = face()[1];
    m->setHP(3);
    ASSERT_NE(m->getReward(), nullptr);
    gamedata::PostLog<MineralStatus> hits({MineralStatus_Hit});
    // With 3 hit points the first two hits return nothing and leave the mineral in its cell. The
    // third returns the reward and empties the cell.
    EXPECT_EQ(mining->scoopMineral(nullptr, m), nullptr);
    EXPECT_EQ(mining->scoopMineral(nullptr, m), nullptr);
    EXPECT_EQ(face()[1], m);
    auto reward = mining->scoopMineral(nullptr, m);
    EXPECT_NE(reward, nullptr);
    EXPECT_EQ(face()[1], nullptr);
    // The broken mineral has lost its configuration but the object still exists, which is why the
    // pointer can be read here.
    EXPECT_EQ(m->getCfg(), nullptr);
    EXPECT_EQ(hits.count(MineralStatus_Hit), 3);
    EXPECT_EQ(hits.entries[0].sender, m);
}

// Without a reward to hand over a broken mineral still goes, or its face row could never clear.
TEST_F(FieldTest, AMineralBrokenWithoutARewardIsRemovedToo) {
    mining->generateMinerals(MiningInfo::normalTable());
    const std::vector<MineralInfo*> cells = face();
    for (std::size_t j = 0; j + 1 < cells.size(); ++j) mining->destroyMineral(cells[j]);
    MineralInfo* last = cells.back();
    last->setHP(1);
    // Hitting the mineral directly takes its reward but leaves it in the matrix, as only the pit
    // removes cells. Its hit points are then set again so that the pit's own hit breaks it.
    ASSERT_NE(last->scoop(), nullptr) << "its reward taken past the field";
    ASSERT_EQ(last->getReward(), nullptr);
    last->setHP(1);
    const int deep = mining->getDeep();
    EXPECT_EQ(mining->scoopMineral(nullptr, last), nullptr);
    EXPECT_EQ(mining->getDeep(), deep + 1) << "the face row cleared";
    EXPECT_EQ(mining->getMineralMatrixSize().height, 6) << "and a new row came in";
}

TEST_F(FieldTest, RewardsFollowTheDepthRecord) {
    mining->generateMinerals(MiningInfo::normalTable());
    MineralInfo* m = face()[0];
    // Pins the mineral to id 101, so that the threshold read from box_auto applies whatever the
    // field generated.
    m->initWithCfg(m->getPosition(), Configures::mineralCfgs[0]->at(101), false);
    const int threshold = Configures::miningRewards->at(0)->box_auto.at(101);
    const long exhibition = static_cast<long>(Configures::exhibitions->size()) - 1;
    struct Case {
        int deep;
        std::vector<std::int64_t> draws;
        std::int64_t cfgid;
        std::int64_t count;
    };
    const MiningRewardCfg* deepest = Configures::miningRewards->rbegin()->second;
    // The first draw chooses between gold and a box: up to the threshold it is a box, above it
    // gold. A second draw picks the box content by running weight. With 50, 100, 150 and 200 the
    // sums are 50, 150, 300 and 500, so 1 hits the first, 151 the third and 400 the fourth. The
    // third entry takes one more draw as an index into the exhibitions.
    const Case cases[] = {
        {19, {threshold + 1}, ResourceId_Gold, 20},  // the first gold value at least the depth (value 20)
        {0, {1000}, ResourceId_Gold, 5},
        {19, {threshold, 400}, 1001, 2},  // weights 50, 100, 150, 200: the fourth
        {19, {threshold, 1}, ResourceId_SlotsTicket, 1},
        {19, {threshold, 1000}, ResourceId_Gold, 200},
        {19, {threshold, 151, exhibition}, Configures::exhibitions->back()->id, 1},
        // No gold value reaches the depth: the last one.
        {100000, {1000}, ResourceId_Gold, deepest->gold.rbegin()->second},
    };
    for (const Case& c : cases) {
        mining->setDeep(c.deep);
        script(c.draws);
        m->generateReward(false);
        ASSERT_NE(m->getReward(), nullptr) << c.deep;
        EXPECT_EQ(m->getReward()->type, 0);
        EXPECT_EQ(m->getReward()->cfgid, c.cfgid) << c.draws[0];
        EXPECT_EQ(m->getReward()->count, c.count) << c.draws[0];
    }
    // No reward exists for a negative depth, and the reward left by the last case must be gone
    // too.
    mining->setDeep(-1);
    m->generateReward(false);
    EXPECT_EQ(m->getReward(), nullptr);
}

TEST_F(FieldTest, AMineralMissingFromTheBoxTableIsADataError) {
    mining->generateMinerals(MiningInfo::normalTable());
    MineralInfo* m = face()[0];
    m->initWithCfg(m->getPosition(), Configures::mineralCfgs[0]->at(101), false);
    // The flag selects a different lookup from the one above, where 101 was found. A missing id
    // throws instead of giving an empty reward.
    EXPECT_THROW(m->generateReward(true), std::out_of_range);
}

TEST_F(FieldTest, MinersChooseFromTheFaceByTheirScoopState) {
    mining->generateMinerals(MiningInfo::normalTable());
    MinerInfo* own = mining->getOwnMiner();
    own->setScoopState(MinerScoopState_Crazy);
    // Crazy mode aims at the fixed column 3, manual mode at the first mineral without a miner, and
    // auto mode at one not yet taken.
    EXPECT_EQ(mining->getValidMineral(own), face()[3]);
    face()[0]->setMiner(own);
    own->setScoopState(MinerScoopState_Manual);
    EXPECT_EQ(mining->getValidMineral(own), face()[1]);
    own->setScoopState(MinerScoopState_Auto);
    MineralInfo* pick = mining->getValidMineral(own);
    ASSERT_NE(pick, nullptr);
    EXPECT_NE(pick, face()[0]);
    mining->destroyMineral(face()[3]);
    own->setScoopState(MinerScoopState_Crazy);
    // Crazy mode has no second choice: with column 3 empty it finds nothing, although other face
    // minerals remain.
    EXPECT_EQ(mining->getValidMineral(own), nullptr);
}

TEST_F(FieldTest, CellsOutsideTheMatrixAreNone) {
    EXPECT_EQ(mining->getValidMineral(mining->getOwnMiner()), nullptr);
    mining->generateMinerals(MiningInfo::normalTable());
    EXPECT_EQ(mining->getMineral({0, 0}), row(0)[0]);
    // Covers one step outside each edge: negative column, negative row, row 6 of a six-row field,
    // and the column equal to the width.
    for (engine::Vec2 p : {engine::Vec2{-1, 0}, engine::Vec2{0, -1}, engine::Vec2{0, 6}, engine::Vec2{0, 7},
                           engine::Vec2{static_cast<float>(Configures::mining->mineralRowCount), 0}})
        EXPECT_EQ(mining->getMineral(p), nullptr) << p.x << "," << p.y;
}

TEST_F(FieldTest, DamageStagesRoundUp) {
    mining->generateMinerals(MiningInfo::normalTable());
    MineralInfo* m = face()[0];
    const int section = Configures::system->mineralHPSection;
    // Hit points are divided by the section size and rounded up. With a section of 10, 20 points
    // give stage 2, 21 give 3, 1 gives 1, and only 0 gives 0.
    for (auto [hp, stage] : {std::pair{section * 2, 2}, {section * 2 + 1, 3}, {1, 1}, {0, 0}}) {
        m->setHP(hp);
        EXPECT_EQ(m->getHPSection(), stage) << hp;
    }
}

TEST_F(FieldTest, DestroyingTheFieldSetsItsMinersIdleAndKeepsThePool) {
    mining->generateMinerals(MiningInfo::normalTable());
    MinerInfo* miner = caught(200002);
    // A tick of no length is enough to run the pending search and give the miner a target.
    miningtest::tick(0.0f);
    ASSERT_NE(miner->getTarget(), nullptr);
    MineralInfo* pooled = miner->getTarget();
    mining->destroyMinerals();
    EXPECT_EQ(mining->getMineralMatrixSize().height, 0);
    EXPECT_EQ(miner->getWorkState(), MinerWorkState_Idel);
    EXPECT_EQ(miner->getTarget(), nullptr);
    mining->generateMinerals(MiningInfo::normalTable());
    bool reused = false;
    // Only the address is compared: finding it again shows that the new field took its minerals
    // from the pool.
    for (auto& r : mining->getMineralMatrix()) reused |= std::count(r.begin(), r.end(), pooled) > 0;
    EXPECT_TRUE(reused);
}

}  // namespace
