/*
 * Drives the achievement controller's hooks and reads the outcome from the achievement records.
 * Small chains built here replace the achievement configuration, so a counter shows directly what
 * a hook reported, and the claim tests swap in a two-level chain with known rewards. A hook's
 * value goes into Models::achievements, while a claim that needs an ad goes through the ad service
 * to a stored call-back that the test fires itself. The chains must be swapped in before a game is
 * loaded, and any change to the save must also come before that.
 */
#include <gtest/gtest.h>

#include <optional>

#include "ProgressFixture.h"
#include "TowerSave.h"
#include "framework/AdsService.h"
#include "player/UserController.h"
#include "progress/AchievementController.h"
#include "residents/HumanResourceInfo.h"
#include "tower/ResidentInfo.h"
#include "tower/ShopInfo.h"

using namespace progresstest;

namespace {

// Every point offers an ad or none; the points asked and the last show's call-back are recorded.
class StubAds final : public AdsService {
public:
    // The vector and the function belong to the test and must outlive the stub. They stay readable
    // after the stub itself has been handed over to the ad service port.
    StubAds(bool enabled, std::vector<int>& asked, std::function<void(AdsEvent)>& answer)
        : enabled_(enabled), asked_(asked), answer_(answer) {}
    bool enabled(AdPoint point, bool) override {
        // Recorded even when the answer is no, so a test can see which point was asked.
        asked_.push_back(static_cast<int>(point));
        return enabled_;
    }
    // Nothing is answered here. The test later calls the stored function to play a closed,
    // completed or repeated ad; another show replaces it.
    void show(AdPoint, const std::function<void(AdsEvent)>& onEvent) override { answer_ = onEvent; }
    void showReportingPoint(AdPoint, const std::function<void(AdPoint, AdsEvent)>&) override {}
    void listen(void*, const std::function<void(AdsEvent)>&) override {}
    void stopListening(void*) override {}

private:
    bool enabled_;
    std::vector<int>& asked_;
    std::function<void(AdsEvent)>& answer_;
};

// One chain per event: a kind-2 condition adds up every value reported, kind 4 keeps the last.
std::string eventChains() {
    std::string json = "{";
    // The target of 1000000 is far above what the tests report, so a chain stays on its first
    // level and its counter can be read as a running result.
    for (int event : {10, 15, 25, 30, 40, 45, 50, 55, 60, 65, 70, 75, 80, 86, 87}) {
        json += "\"";
        json += std::to_string(event) + "\": [" + level(event * 10, event, event == 50 ? 1 : 2, 1000000) + "],";
    }
    json += "\"35\": [" + level(350, 35, 4, 1000000) + "],";
    // The entries before this one end in a comma, so the last one, for event 20 and design 10001,
    // closes the object without one.
    json += "\"20\": [" + staffedShopLevel(200, 10001) + "]}";
    return json;
}

}  // namespace

class AchievementControllerTest : public ProgressFixture {
protected:
    // No game is loaded here, so a test can still change newGame before it calls loadNewGame().
    void SetUp() override {
        ProgressFixture::SetUp();
        chains = std::make_unique<Chains>(eventChains());
        swap = std::make_unique<ChainSwap>(Configures::achievements, &chains->map);
        controllers.create(Controllers::achievement);
        controllers.create(Controllers::user);
    }
    // The controllers, ad service and models go before the configuration they worked with, and the
    // swap goes before the chains whose map it was given.
    void TearDown() override {
        controllers.clear();
        ads.reset();
        Models::clear();
        swap.reset();
        chains.reset();
        ProgressFixture::TearDown();
    }
    AchievementController& controller() { return *Controllers::achievement; }
    // Works because eventChains() uses the event number as the chain's key too. In the claim tests
    // the key is 5 and the event 45, so they read the record directly.
    int counter(int event) { return Models::achievements->getRecord(event)->values[0]; }
    std::map<int, int> counters(std::initializer_list<int> events) {
        std::map<int, int> out;
        for (int e : events) out[e] = counter(e);
        return out;
    }
    // ResidentInfo is given a raw pointer, so cfgs keeps the object alive, and the unique_ptr
    // keeps its address fixed while the vector grows.
    ResidentCfg* cfgOfLevel(int level) {
        auto cfg = std::make_unique<ResidentCfg>();
        cfg->level = level;
        cfgs.push_back(std::move(cfg));
        return cfgs.back().get();
    }
    // Ads that answer when the test says so.
    void stubAds(bool enabled) { ads.emplace(std::make_unique<StubAds>(enabled, askedPoints, adAnswer)); }
    long gold() { return Models::user->getResourceCount(ResourceId_Gold); }

    std::unique_ptr<Chains> chains;
    std::unique_ptr<ChainSwap> swap;
    std::vector<std::unique_ptr<ResidentCfg>> cfgs;
    std::vector<int> askedPoints;
    std::function<void(AdsEvent)> adAnswer;
    // Empty until stubAds() is called, so a test begins without an ad service.
    std::optional<AdsServicePort::Scoped> ads;
};

TEST_F(AchievementControllerTest, HiringCountsLevelsResidentsAndTheRecruitment) {
    loadNewGame();
    ResidentInfo a(cfgOfLevel(3)), b(cfgOfLevel(5)), c(cfgOfLevel(7));
    controller().employResidents({&a, &b, &c});
    // Event 30 counts people (3) and event 86 counts calls (1), while 65 and 70 each take one of
    // the three by level.
    EXPECT_EQ(counters({65, 70, 30, 86}), (std::map<int, int>{{65, 1}, {70, 1}, {30, 3}, {86, 1}}));
    ResidentInfo low(cfgOfLevel(2));
    controller().employResidents({&low});
    // Level 2 belongs to neither level group, so only 30 and 86 rise.
    EXPECT_EQ(counters({65, 70, 30, 86}), (std::map<int, int>{{65, 1}, {70, 1}, {30, 4}, {86, 2}}));
}

TEST_F(AchievementControllerTest, ExpellingTakesOneFromItsLevelGroupAndTheResidents) {
    struct Case {
        int level;
        std::map<int, int> counters;
    };
    for (const Case& c : std::vector<Case>{{6, {{65, 0}, {70, -1}, {30, -1}}},
                                           {4, {{65, -1}, {70, 0}, {30, -1}}},
                                           {2, {{65, 0}, {70, 0}, {30, -1}}}}) {
        SCOPED_TRACE(c.level);
        // Loading again for each case starts the counters afresh, so one resident leaving shows as
        // -1: these counters are not held at 0.
        loadNewGame();
        ResidentInfo r(cfgOfLevel(c.level));
        controller().expelResidents(&r);
        EXPECT_EQ(counters({65, 70, 30}), c.counters);
    }
}

// Event 20 carries the shop's design and whether both its posts are held: the kind-3 counter
// takes the design when they are, falls to 0 when a post is free, and other shops leave it alone.
TEST_F(AchievementControllerTest, SettingToWorkAndFiringReportTheShopsStaffing) {
    // The shops go into the save before it is loaded, because the building is made from it.
    addSellingShops(*newGame, 600, 1200, 100, 100);
    loadNewGame();
    ShopInfo* bakery = Models::building->getShop(5);
    ShopInfo* other = Models::building->getShop(6);
    // Shop 5 must have the design named in the chain and shop 6 another, or the checks below would
    // prove nothing.
    ASSERT_EQ(bakery->getFloorCfg()->id, 10001);
    ASSERT_NE(other->getFloorCfg()->id, 10001);
    ResidentInfo a(cfgOfLevel(1)), b(cfgOfLevel(1)), c(cfgOfLevel(1));
    auto staffed = [&] { return counter(20); };

    // The post is filled before the hook is called, since the hook reports the shop's staffing as
    // it stands.
    bakery->hireWorker(&a, ShopWorkerPostion_Buyer);
    controller().hireResident(&a, nullptr);
    EXPECT_EQ(staffed(), 0) << "one post of two";
    bakery->hireWorker(&b, ShopWorkerPostion_Seller);
    controller().hireResident(&b, &a);
    EXPECT_EQ(staffed(), 10001);
    other->hireWorker(&c, ShopWorkerPostion_Buyer);
    controller().hireResident(&c, nullptr);
    EXPECT_EQ(staffed(), 10001) << "another shop's design";
    // A null resident is accepted and leaves the counter as it was.
    controller().hireResident(nullptr, nullptr);
    EXPECT_EQ(staffed(), 10001);

    // Reported while the fired still hold their posts; one without a post reports nothing.
    ResidentInfo idle(cfgOfLevel(1));
    // c does hold a post, but in the other shop, so its report does not touch this counter either.
    controller().fireResidents({&idle, &c});
    EXPECT_EQ(staffed(), 10001);
    // b is still the seller at this point, so the hook has to treat the post as free already;
    // fireWorker() comes only after the report.
    controller().fireResidents({&b});
    EXPECT_EQ(staffed(), 0);
    bakery->fireWorker(ShopWorkerPostion_Seller);
    bakery->hireWorker(&b, ShopWorkerPostion_Seller);
    controller().hireResident(&b, nullptr);
    EXPECT_EQ(staffed(), 10001) << "staffed again";
}

TEST_F(AchievementControllerTest, DeliveriesCountAsVisitorsOrGuestsByTaskKind) {
    loadNewGame();
    // One call for each of six kinds: three add to event 55 and three to event 60.
    for (int kind = 1; kind <= 6; ++kind) controller().finishElevatorTask(static_cast<ElevatorTaskType>(kind));
    EXPECT_EQ(counters({55, 60}), (std::map<int, int>{{55, 3}, {60, 3}}));
}

TEST_F(AchievementControllerTest, OtherHooksReportTheirEvents) {
    addDecoratingFloor(*newGame, 10003, 900);
    loadNewGame();
    auto* decorating = dynamic_cast<DecoratingFloorInfo*>(Models::building->getFloorList().back());
    ASSERT_NE(decorating, nullptr);
    // Event 10 may already be above 0 after loading, so only the increase is checked.
    const int before = counter(10);
    controller().decorateFloor(decorating);
    EXPECT_EQ(counter(10) - before, 10003);
    EXPECT_EQ(counter(87), 10003) << "the floor being made is a shop";
    // The hooks given null still report, adding 1 each. For friends the sum is 1 + 1 - 1 = 1.
    controller().buildFloor(nullptr);
    controller().startSell(nullptr);
    controller().expandHouse(nullptr);
    controller().activateVIPRoom(nullptr);
    controller().getDecoration();
    controller().addFriend();
    controller().addFriend();
    controller().removeFriend();
    EXPECT_EQ(counters({25, 15, 40, 75, 80, 45}),
              (std::map<int, int>{{25, 1}, {15, 1}, {40, 1}, {75, 1}, {80, 1}, {45, 1}}));
    // This chain is of kind 4, so the counter equals the warehouse's level id and is not a sum.
    controller().upgradeWarehouse(Models::building->getWarehouse());
    EXPECT_EQ(counter(35), Models::building->getWarehouse()->getLevel()->id);
}

TEST_F(AchievementControllerTest, DreamJobResyncReportsOnlyADifference) {
    loadNewGame();
    const int working = Models::hr->getDreamJobCount();
    // The counter is set by hand, first equal to the real count and then 2 above it. With nobody
    // in a dream job the second sync takes it from 2 back to 0.
    Models::achievements->getRecord(50)->values[0] = working;
    controller().syncDreamJob();
    EXPECT_EQ(counter(50), working);
    Models::achievements->getRecord(50)->values[0] = working + 2;
    controller().syncDreamJob();
    EXPECT_EQ(counter(50), working);
    // A VIP room with one guest slot is not counted when the box opens.
    ASSERT_NE(Models::building->getVIPRoom(), nullptr);
    // The 0 expected below holds for a room with fewer than two slots, so that is made certain
    // first.
    ASSERT_LT(Models::building->getVIPRoom()->getSlots().size(), 2u);
    controller().clickShowAchievement();
    EXPECT_EQ(counter(75), 0);
}

class AchievementClaimTest : public AchievementControllerTest {
protected:
    void SetUp() override {
        AchievementControllerTest::SetUp();
        // Level 500 needs one friend and pays 50 gold; level 501 needs nine and pays 70.
        claimChains = std::make_unique<Chains>(
            "{\"5\": [" + level(500, 45, 1, 1, 0, 50) + "," + level(501, 45, 1, 9, 0, 70) + "]}",
            std::map<int, int>{{5, 5}});
        // The old swap is released first. In a plain assignment the new one would be built before
        // the old one was destroyed, so the old one's clean-up would run last.
        swap.reset();
        swap = std::make_unique<ChainSwap>(Configures::achievements, &claimChains->map);
        loadNewGame();
        // Taken after loading, so it follows the new chain. The record belongs to the models, and
        // the pointer is stale once they are replaced.
        record = Models::achievements->getRecord(5);
    }
    void finish() {
        // One friend meets the target of 1, which finishes level 500.
        controller().addFriend();
        ASSERT_EQ(record->state, AchievementState_Finished);
    }
    std::unique_ptr<Chains> claimChains;
    AchievementProgressInfo* record = nullptr;
};

TEST_F(AchievementClaimTest, UnfinishedRecordIsNotClaimed) {
    const long before = gold();
    // Both kinds of claim must refuse here, before any payment and before any statistics event.
    controller().receiveAchievementReward(nullptr, record, true);
    controller().receiveTaskReward(nullptr, record, false);
    EXPECT_EQ(gold(), before);
    EXPECT_TRUE(statsEvents().empty());
}

TEST_F(AchievementClaimTest, AchievementIsPaidOnceWhenItsAdCompletes) {
    finish();
    const long before = gold();
    controller().receiveAchievementReward(nullptr, record, true);
    // The claim is reported as soon as it is made, even when no ad can be shown; the gold waits
    // for a completed ad.
    EXPECT_EQ(eventCount("10103"), 1);
    EXPECT_EQ(gold(), before) << "no ad service: nothing paid";

    stubAds(true);
    controller().receiveAchievementReward(nullptr, record, true);
    ASSERT_TRUE(adAnswer);
    EXPECT_EQ(askedPoints, (std::vector<int>{102}));
    adAnswer(AdsEvent_Close);
    EXPECT_EQ(gold(), before) << "a closed ad pays nothing";
    EXPECT_EQ(record->state, AchievementState_Finished);
    adAnswer(AdsEvent_Complete);
    EXPECT_EQ(gold(), before + 50);
    EXPECT_EQ(record->progress, 1u);
    EXPECT_EQ(eventCount("10104"), 1);
    // The record has moved on to level 501, where 1 friend of 9 is not enough, so the repeated
    // answer must not pay again.
    adAnswer(AdsEvent_Complete);
    EXPECT_EQ(gold(), before + 50) << "a second report of the same ad";
}

TEST_F(AchievementClaimTest, TaskIsPaidPlainlyOrDoubledByAnAd) {
    finish();
    const long before = gold();
    // Without an ad the reward is paid within the call, with no call-back to wait for.
    controller().receiveTaskReward(nullptr, record, false);
    EXPECT_EQ(gold(), before + 50);
    EXPECT_EQ(statsEvents().back(), "10206 0 507 0 0");
    EXPECT_EQ(record->progress, 1u);

    // The 1 friend already counted plus 8 makes 9, the target of level 501.
    record->updateProgress(0, 8, true);
    ASSERT_EQ(record->state, AchievementState_Finished);
    stubAds(true);
    controller().receiveTaskReward(nullptr, record, true);
    EXPECT_EQ(statsEvents().back(), "10204 0 508 0 0");
    EXPECT_EQ(askedPoints, (std::vector<int>{103}));
    EXPECT_EQ(record->state, AchievementState_Finished) << "an ad never completed leaves it claimable";
    adAnswer(AdsEvent_Complete);
    // The plain claim gave 50 and the doubled one gives 2 * 70 = 140, so 190 in all.
    EXPECT_EQ(gold(), before + 50 + 140);
    EXPECT_EQ(eventCount("10205"), 1);
    // Level 501 is the last of the chain, so the record ends as received and does not move on.
    EXPECT_EQ(record->state, AchievementState_Received);
}

TEST_F(AchievementClaimTest, AnAdAnsweringAfterTheModelsWereReplacedPaysNothing) {
    finish();
    stubAds(true);
    controller().receiveAchievementReward(nullptr, record, true);
    // The models are replaced while the ad is still open. The call-back was set up for the old
    // record, and the test does not use that pointer again.
    ASSERT_TRUE(Models::init(*newGame));
    // Read after the reload, because the new user model has its own amount of gold.
    const long before = gold();
    adAnswer(AdsEvent_Complete);
    EXPECT_EQ(gold(), before);
}
