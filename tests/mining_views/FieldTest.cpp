/*
 * Drives the pit and its miners through simulated time and checks where the views stand, what they
 * play and what they show. Tests change minerals or miners in the model, run a set number of
 * seconds, then read positions as grid cells. Minerals are hit by storing new hit points and
 * posting the hit, without waiting for a miner to dig. In most miner tests a single mineral of the
 * top row is left free, so the walking target is known beforehand. Auto scooping has to start
 * before the pit is shown, because it creates the field the views are built from.
 */
#include <gtest/gtest.h>

#include "tests/mining_views/MiningViewsFixture.h"

namespace {

// Turns the sprite's state into text, so two pictures can be compared and a frame's file name
// searched for. A null sprite gives an empty string.
std::string frameOf(engine::Sprite* sprite) { return sprite ? engine::test::dumpJson(sprite) : ""; }

// The hit points are stored before the post, so a listener that reads the mineral finds the new
// value; 0 means destroyed.
void hit(MineralInfo* mineral, int hp) {
    mineral->setHP(hp);
    NotificationManager::getInstance()->getImpl(MineralStatus_Hit)->post(MineralStatus_Hit, mineral);
}

}  // namespace

class MinerViewsTest : public MiningViewsTest {
protected:
    // One caught miner in a new field, its view standing in the middle of the top row; every
    // mineral of the face but the one in column `free` is taken by someone else.
    MinerView* oneMiner(int free) {
        MinerInfo* m = caught(5001);
        mining->startAutoScoop();
        // The last row of the matrix is the top of the pit, the face that miners work on.
        for (MineralInfo* mineral : mining->getMineralMatrix().back())
            if (mineral->getColumn() != free) mineral->setMiner(&other);
        // Shown after the other minerals are taken and before any frame runs, so the miner's first
        // search finds one candidate.
        showPit();
        miner = m;
        return minerView(m);
    }
    // Takes column then row, the reverse of the matrix, which is indexed by row and then column.
    MineralInfo* at(int column, int row) { return mining->getMineral({float(column), float(row)}); }

    // Stands for the other owner of the taken minerals. As a member it outlives the test body, so
    // the pointers stored in the minerals stay valid while frames run.
    MinerInfo other;
    MinerInfo* miner = nullptr;
};

TEST_F(MiningViewsTest, MineralsFollowTheirDamageStageAndExplodeOnTheLastHit) {
    mining->startAutoScoop();
    showPit();
    MineralBatchView* layer = pit->getMineralLayer();
    const auto& matrix = mining->getMineralMatrix();
    ASSERT_EQ(layer->getSprites().size(), matrix.size());
    // A stone of more than one damage stage.
    std::size_t r = 0, c = 0;
    // Walks the field five columns to a row, so i = 7 is row 1, column 2, and stops at the first
    // mineral with more than 20 hit points. If none has that many, the assertion after the loop
    // fails.
    for (std::size_t i = 0; i < matrix.size() * 5 && matrix[r][c]->getCfg()->hp <= 20; ++i) {
        r = i / 5;
        c = i % 5;
    }
    MineralInfo* mineral = matrix[r][c];
    const int full = mineral->getCfg()->hp;
    ASSERT_GT(full, 20);
    engine::Sprite* sprite = layer->getSprites()[r][c];
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->position().x, static_cast<float>(c) * cell.width);
    EXPECT_FLOAT_EQ(sprite->position().y, static_cast<float>(r) * cell.height);
    const int section = mineral->getHPSection();
    const std::string before = frameOf(sprite);
    // One point of damage stays within the stage, which the next assertion confirms before the
    // pictures are compared.
    hit(mineral, full - 1);
    ASSERT_EQ(mineral->getHPSection(), section);
    EXPECT_EQ(frameOf(sprite), before) << "same stage, same picture";
    hit(mineral, 20);
    // The frame name is made of the mineral's configured id and its current stage, so it must be
    // built after the hit has changed the stage.
    const std::string expected =
        "mineral_" + std::to_string(mineral->getCfg()->id) + "_" + std::to_string(mineral->getHPSection()) + ".png";
    EXPECT_NE(frameOf(sprite).find(expected), std::string::npos) << frameOf(sprite);

    // Counted before the last hit: the explosion takes the sprite's place, so the number stays the
    // same until it has played and then drops by one.
    const std::size_t children = layer->childCount();
    hit(mineral, 0);
    EXPECT_EQ(layer->getSprites()[r][c], nullptr);
    ASSERT_EQ(layer->childCount(), children) << "the sprite became the explosion";
    engine::Armature* bomb = nullptr;
    for (engine::Node* child : layer->children())
        if (auto* a = dynamic_cast<engine::Armature*>(child)) bomb = a;
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->armatureName(), "miningbom_effect");
    seconds(1);
    EXPECT_EQ(layer->childCount(), children - 1) << "the explosion removed itself";
}

TEST_F(MiningViewsTest, OneBoomStandsForEveryMineralDestroyedWithinATick) {
    // The counter is shared by all pits and would carry over from an earlier test; -1 is the value
    // at which the next destroyed mineral counts as the first.
    MineralBatchView::breakCounter() = -1;
    mining->startAutoScoop();
    showPit();
    const auto& matrix = mining->getMineralMatrix();
    hit(matrix[0][0], 0);
    seconds(0.25);
    EXPECT_EQ(plays("boom"), 0) << "the first mineral of the run plays no sound";
    // Three minerals go without a frame between them, so they fall into one tick and share one
    // sound. The single mineral after the next wait gets its own, which makes two.
    for (int c = 1; c <= 3; ++c) hit(matrix[0][static_cast<std::size_t>(c)], 0);
    seconds(0.25);
    EXPECT_EQ(plays("boom"), 1);
    hit(matrix[1][0], 0);
    seconds(0.25);
    EXPECT_EQ(plays("boom"), 2);
}

TEST_F(MinerViewsTest, MinersWithoutTargetsStandSideBySideInTheMiddleOfTheTopRow) {
    MinerInfo* a = caught(5001);
    MinerInfo* b = caught(5002);
    mining->startAutoScoop();
    showPit();
    ASSERT_EQ(mining->getMineralMatrixSize().width, 5);
    ASSERT_NE(minerView(a), nullptr);
    ASSERT_NE(minerView(b), nullptr);
    // Two miners take columns 1 and 2 of the columns 0 to 4; a single one stands in column 2, as
    // the tests using oneMiner expect.
    EXPECT_EQ(standing(minerView(a)), (engine::Vec2{1, 5}));
    EXPECT_EQ(standing(minerView(b)), (engine::Vec2{2, 5}));
    // Copied first, because the release destroys the miner and its uid can't be read afterwards.
    const int uid = a->uid;
    mining->releaseMiner(a);
    EXPECT_EQ(minerView(uid), nullptr) << "gone with the next change of the working miners";
    EXPECT_NE(minerView(b), nullptr);
}

TEST_F(MinerViewsTest, AMinerWalksOneColumnASecondToItsMineralThenScoops) {
    MinerView* view = oneMiner(4);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(standing(view), (engine::Vec2{2, 5}));
    // A short run is enough for the search to choose the mineral in column 4, two steps from the
    // start in column 2.
    seconds(0.05);
    ASSERT_EQ(miner->getWorkState(), MinerWorkState_Walking);
    EXPECT_EQ(view->getCurrentAction(), ResidentView::ACTION_WALK);
    seconds(0.9);
    // About 0.95 s have passed, so the first step is nearly done. At 1.55 s the miner is halfway
    // through the second, and at 2.15 s the two seconds of walking are over.
    EXPECT_GT(standing(view).x, 2.5f);
    EXPECT_LT(standing(view).x, 3.0f);
    seconds(0.6);
    EXPECT_GT(standing(view).x, 3.0f) << "the second step";
    EXPECT_LT(standing(view).x, 4.0f);
    EXPECT_EQ(miner->getWorkState(), MinerWorkState_Walking);
    seconds(0.6);
    EXPECT_EQ(standing(view), (engine::Vec2{4, 5})) << "on its target";
    EXPECT_EQ(miner->getWorkState(), MinerWorkState_Scooping);
    ASSERT_NE(view->getEffectNode(), nullptr);
    EXPECT_EQ(static_cast<engine::Armature*>(view->getEffectNode())->armatureName(), "mining_effect");
    EXPECT_EQ(view->getCurrentAction(), ResidentView::ACTION_MINING_D) << "the mineral is under its feet";

    // Asleep: a tap on the figure wakes it through the controller; crazy mode adds the aura behind.
    miner->setSleep();
    EXPECT_EQ(view->getCurrentAction(), ResidentView::ACTION_SLEEP);
    // The touch area is found by its tag and tapped at its centre, so waking goes through the real
    // input path and not through a direct model call.
    press(view->childByTag(MinerView::kTouchAreaTag));
    EXPECT_EQ(miner->getWorkState(), MinerWorkState_Scooping);
    miner->setScoopState(MinerScoopState_Crazy);
    // Called by hand so that the view takes up the new scoop state at once, without running
    // frames.
    view->updateMinerState();
    ASSERT_NE(view->getCrazyArmature(), nullptr);
    EXPECT_EQ(view->getCrazyArmature()->z(), -1);
    miner->setScoopState(MinerScoopState_Auto);
    view->updateMinerState();
    EXPECT_EQ(view->getCrazyArmature(), nullptr);
}

TEST_F(MinerViewsTest, AMinerFallsOntoTheHighestSolidMineralBelowOrStaysOverAnEmptyColumn) {
    MinerView* view = oneMiner(2);
    ASSERT_NE(view, nullptr);
    // Made idle so that the miner doesn't choose a target and the hits below are what moves it.
    miner->setIdel();
    hit(at(2, 5), 0);
    hit(at(2, 4), 0);
    ASSERT_NE(view->getRunningMove(), nullptr);
    // The fall onto (2, 4), then, finding that gone as well, on to (2, 3): 0.3 s each.
    seconds(0.2);
    // Standing on row r puts the view at (r + 1) * cell.height, so row 4 is at 5 cells. Still
    // being above that after 0.2 s shows the first fall is unfinished.
    EXPECT_GT(view->position().y, 5 * cell.height);
    seconds(0.5);
    // 0.7 s have passed, more than the 0.6 s of the two falls.
    EXPECT_EQ(standing(view), (engine::Vec2{2, 3}));
    for (int row = 0; row <= 3; ++row) hit(at(2, row), 0);
    seconds(0.5);
    EXPECT_EQ(standing(view), (engine::Vec2{2, 3})) << "nothing below to stand on";
}

TEST_F(MinerViewsTest, ARewardBoxOpensOnATapJustAboveAndPaysWhenItsOpeningHasPlayed) {
    MinerView* view = oneMiner(2);
    ASSERT_NE(view, nullptr);
    miner->setIdel();
    auto reward = std::make_unique<RewardCfg>();
    reward->type = 0;
    reward->cfgid = ResourceId_Diamond;
    reward->count = 5;
    // The miner takes ownership here, so the reward must be filled in before the move.
    miner->setWaitingReward(std::move(reward));
    miner->showWaitingReward();
    ASSERT_NE(view->getEffectNode(), nullptr);
    EXPECT_EQ(view->getEffectNode()->tag(), MinerView::kRewardBoxTag);
    EXPECT_EQ(view->getCurrentAction(), ResidentView::ACTION_CHEER);

    engine::Node* area = view->childByTag(MinerView::kTouchAreaTag);
    const engine::Rect box = area->boundingBox();
    // The box is in the view's own coordinates, whereas taps need world coordinates, so its origin
    // is converted first.
    const engine::Vec2 origin = view->toWorld(box.origin);
    const float x = origin.x + box.size.width / 2;
    const float top = origin.y + box.size.height;
    const long diamonds = Models::user->getResourceCount(ResourceId_Diamond);
    engine::Input::tap(x, top + 60);
    EXPECT_EQ(view->getEffectNode()->tag(), MinerView::kRewardBoxTag) << "too far above";
    // The area reaches somewhat above the figure to cover the box: 40 over its top still counts,
    // 60 does not.
    engine::Input::tap(x, top + 40);
    EXPECT_EQ(view->getEffectNode(), nullptr) << "opened";
    EXPECT_EQ(plays("reward"), 1);
    EXPECT_EQ(Models::user->getResourceCount(ResourceId_Diamond), diamonds) << "paid only once the box has opened";
    // Gives the opening animation time to finish, since the payment waits for its end.
    seconds(1);
    EXPECT_EQ(Models::user->getResourceCount(ResourceId_Diamond), diamonds + 5);
    EXPECT_EQ(miner->getWaitingReward(), nullptr);
}

TEST_F(MinerViewsTest, AMinerClimbsAMineralBesideItsBodyWithAJump) {
    MinerView* view = oneMiner(4);
    ASSERT_NE(view, nullptr);
    miner->setIdel();
    // Removing the mineral under its feet drops the miner one row, so the mineral in column 3
    // becomes a step beside its body.
    hit(at(2, 5), 0);
    seconds(0.4);
    ASSERT_EQ(standing(view), (engine::Vec2{2, 4})) << "down in the hole it dug";
    miner->searchMineral();
    seconds(0.05);
    ASSERT_EQ(miner->getWorkState(), MinerWorkState_Walking);
    seconds(0.35);
    // On row 4 the view is at 5 * cell.height, so a greater height after 0.4 s means that it has
    // left the hole.
    EXPECT_GT(view->position().y, 5 * cell.height) << "in the air, above the step";
    seconds(0.4);
    EXPECT_FLOAT_EQ(standing(view).y, 5) << "up after 0.7 s";
    EXPECT_GE(standing(view).x, 3.0f) << "and on to the last step";
    // The jump took 0.7 of the 0.8 s so far; the remaining 0.1 s at one column a second brings it
    // to about 3.1.
    EXPECT_LT(standing(view).x, 3.2f);
    // Brings the total to 1.85 s, past the 1.7 s needed for the jump and the last column.
    seconds(1.05);
    EXPECT_EQ(standing(view), (engine::Vec2{4, 5}));
    EXPECT_EQ(miner->getWorkState(), MinerWorkState_Scooping);
}
