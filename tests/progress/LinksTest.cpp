/*
 * Checks that calls made through the tower, player and main UI ports arrive at the achievement
 * records. The fixture replaces the achievement table with six one-level chains, builds the
 * new-game models on it and creates the achievement controller. One test fires events through the
 * ports and compares counters before and after; the other reads task groups and progress through
 * the main UI port while changing a record directly.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ProgressFixture.h"
#include "framework/Tutorial.h"
#include "player/Models.h"
#include "player/PlayerProgress.h"
#include "player/views/MainUiTasks.h"
#include "progress/AchievementController.h"
#include "progress/GuideController.h"
#include "tower/BuildingController.h"
#include "tower/ResidentInfo.h"
#include "tower/TowerEvents.h"

using namespace progresstest;

// The lower folders reach the achievements and the tutorial only through the links filled at
// registration: each one must arrive.
class ProgressLinksTest : public ProgressFixture {
protected:
    void SetUp() override {
        ProgressFixture::SetUp();
        // Each chain's key is also the event type of its only condition, so a counter is found by
        // event number. The target of 99 keeps a single event from finishing a level. Only chain
        // 30 is given a group, 4; the others fall into group 0.
        chains = std::make_unique<Chains>("{\"15\": [" + level(1, 15, 2, 99) + "], \"25\": [" + level(2, 25, 2, 99) +
                                              "], \"30\": [" + level(3, 30, 2, 99) + "], \"55\": [" +
                                              level(4, 55, 2, 99) + "], \"80\": [" + level(5, 80, 2, 99) +
                                              "], \"40\": [" + level(6, 40, 2, 99) + "]}",
                                          std::map<int, int>{{30, 4}});
        // Must come before loadNewGame, so that the records are built from these chains and not
        // from the loaded table.
        swap = std::make_unique<ChainSwap>(Configures::achievements, &chains->map);
        loadNewGame();
        controllers.create(Controllers::achievement);
    }
    // Users go before what they use: controllers and models first, then the swap, which restores
    // the table slot, and last the chains, whose destructor deletes the levels.
    void TearDown() override {
        controllers.clear();
        Models::clear();
        swap.reset();
        chains.reset();
        ProgressFixture::TearDown();
    }
    // Every level here has a single condition, so index 0 holds its whole progress.
    int counter(int key) { return Models::achievements->getRecord(key)->values[0]; }

    std::unique_ptr<Chains> chains;
    std::unique_ptr<ChainSwap> swap;
};

TEST_F(ProgressLinksTest, TowerResidentAndPlayerEventsReachTheAchievements) {
    struct Case {
        const char* link;
        std::function<void()> call;
        int key;
    };
    const std::vector<Case> cases =
        {
            {"startSell", [] { TowerEventsPort::get().startSell(nullptr); }, 15},
            {"buildFloor", [] { TowerEventsPort::get().buildFloor(nullptr); }, 25},
            {"employResidents",
             [] {
        // Both objects live only for the call. One hired resident must raise the counter by
        // exactly one.
        ResidentCfg cfg;
        ResidentInfo hired(&cfg);
        TowerEventsPort::get().employResidents({&hired});
             },
             30},
            {"finishElevatorTask", [] { TowerEventsPort::get().finishElevatorTask(ElevatorTaskType_GoldVisitor); }, 55},
            {"decorationsObtained", [] { PlayerProgressPort::get().decorationsObtained(); }, 80},
            {"expandHouse", [] { TowerEventsPort::get().expandHouse(nullptr); }, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // Read afresh for each case, so the check is on the increase and does not depend on what
        // the new game or earlier cases counted.
        const int before = counter(c.key);
        c.call();
        EXPECT_EQ(counter(c.key), before + 1);
    }
    EXPECT_TRUE(TowerEventsPort::installed() && TutorialPort::installed());
}

TEST_F(ProgressLinksTest, MainUISeesTheTaskGroupsAndTheirProgress) {
    MainUiTasks& main = MainUiTasksPort::get();
    const auto tasks = main.currentTasks();
    // Five chains share group 0, yet two entries are expected: the list holds one task per group,
    // not one per chain.
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].group, 0);
    EXPECT_EQ(tasks[1].group, 4);
    // The id is the chain's key, 30, not the level's cfgid 3 or its taskId 10.
    EXPECT_EQ(tasks[1].id, TaskId{30});
    EXPECT_EQ(tasks[1].icon, "task_icon");
    EXPECT_FALSE(main.describe(TaskId{-1})) << "no record under that key";
    std::vector<AchievementState> codes;
    // Only its address matters, as the identity under which the observer is registered and later
    // removed.
    int observer = 0;
    main.observeProgress(&observer, [&](AchievementState state, TaskId id) {
        if (id == TaskId{30}) codes.push_back(state);
    });
    EXPECT_FALSE(main.anyAchievementFinished(4));
    // 99 is the level's target, so this one update finishes it and the observer must see exactly
    // one Finished state.
    Models::achievements->getRecord(30)->updateProgress(0, 99, true);
    EXPECT_TRUE(main.anyAchievementFinished(4));
    EXPECT_EQ(codes, (std::vector<AchievementState>{AchievementState_Finished}));
    const std::optional<TaskRecord> described = main.describe(TaskId{30});
    ASSERT_TRUE(described);
    EXPECT_EQ(described->state, AchievementState_Finished);
    EXPECT_EQ(described->group, 4);
    // The callback refers to the local codes, so it must be gone before the test returns.
    NotificationManager::getInstance()->removeObserverAll(&observer);
}
