/*
 * Drives the daily reward box with a seeded claim history, a scripted ad player and simulated
 * time. A test calls claimed() first and opens the box afterwards, so that the box shows the
 * seeded state. With the box open, a claim has two stages: the plain button, or the end of an ad
 * for the doubled claim, starts a light effect, and the payment and the closing of the box follow
 * when the effect ends. Balances are therefore read before the click and again after runFor().
 */
#include "BoxesFixture.h"
#include "config/CommerceCfg.h"
#include "framework/LightEffectView.h"

namespace {

class DailyRewardBoxTest : public BoxesTest {
protected:
    void SetUp() override {
        BoxesTest::SetUp();
        growTo(6);
        ASSERT_EQ(Configures::dailyReward->size(), 7u);
    }
    // Earlier claims, the last of them yesterday or today.
    void claimed(int count, bool today) {
        rapidjson::Document doc(rapidjson::kObjectType);
        // The clock counts seconds, so taking off 86400 puts the last claim one day back and
        // leaves today's reward due.
        const int64_t last = today ? now() : now() - 86400;
        doc.AddMember("dailyRewardCounts", count, doc.GetAllocator());
        doc.AddMember("dailyRewardLast", static_cast<int64_t>(last), doc.GetAllocator());
        // Count and time are loaded together because both matter: the count picks the day in the
        // cycle, the time decides whether that day is still to be claimed.
        user().initWithJson(doc);
    }
    DailyRewardBoxView* openDaily() {
        Controllers::user->clickDailyReward();
        return openBox<DailyRewardBoxView>(GameView::BOX_DAILY_REWARD);
    }
    // Searches by the day in the record, so the order of the cells does not matter. Gives null
    // when no record has that day; visible() accepts a null root and answers false.
    static engine::ui::Widget* cell(DailyRewardBoxView* box, int day) {
        for (auto& [record, widget] : box->getCells())
            if (record->day == day) return widget;
        return nullptr;
    }
    // The first reward of a day as the resource it pays.
    static std::pair<int, long> rewardOf(int day) {
        // Days are keyed from 1, as on the cells. Just the front reward is read, so the payment
        // tests follow the balance of that one resource.
        const RewardCfg* r = Configures::dailyReward->at(day)->rewards.front();
        return {static_cast<int>(r->cfgid), static_cast<long>(r->count)};
    }
};

}  // namespace

TEST_F(DailyRewardBoxTest, CellsCoverTheClaimedDaysAndMarkToday) {
    claimed(9, false);
    // Nine claims are a full cycle of seven and two more, so days 1 and 2 are covered and day 3 is
    // due: 9 % 7 + 1 = 3.
    ASSERT_EQ(user().getCurDailyRewardDayIndex(), 3);
    DailyRewardBoxView* box = openDaily();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->getCells().size(), 7u);
    for (int day = 1; day <= 7; ++day) {
        engine::ui::Widget* c = cell(box, day);
        ASSERT_NE(c, nullptr) << day;
        EXPECT_EQ(visible(c, "img_cover"), day < 3) << day;
        EXPECT_EQ(visible(c, "img_border"), day == 3) << day;
        EXPECT_EQ(textOf(c, "lb_name"), Configures::dailyReward->at(day)->desc);
        const std::string count = std::to_string(rewardOf(day).second);
        EXPECT_EQ(textOf(c, "lb_num"), "x" + count);
        EXPECT_EQ(seek(c, "icon_point")->treeChildren().size(), 1u);
    }
    EXPECT_TRUE(box->getGetButton()->isTouchEnabled());
    EXPECT_TRUE(box->getGetButton()->isBright());
    EXPECT_TRUE(box->getAdsButton()->isTouchEnabled());

    // Without an ad the doubled claim is off; an ad event refreshes the button.
    ads->available[2] = false;
    box->updateView();
    EXPECT_FALSE(box->getAdsButton()->isTouchEnabled());
    EXPECT_FALSE(box->getAdsButton()->isBright());
    ads->available[2] = true;
    // This ad is started outside the box, and updateView() is not called again below, so the
    // button can change only through the ad events that reach the box.
    Controllers::ads->showAds(
        110, [](int, int, AdsEvent) {}, true);
    ads->report(1);
    EXPECT_FALSE(box->getAdsButton()->isTouchEnabled()) << "another ad is playing";
    ads->report(3);
    ads->report(2);
    EXPECT_TRUE(box->getAdsButton()->isTouchEnabled());
    EXPECT_TRUE(box->getAdsButton()->isBright());
}

TEST_F(DailyRewardBoxTest, AfterTodaysClaimTodayIsCoveredAndBothButtonsAreOff) {
    // Three claims with the last one today keep the marker on day 3, the day just claimed; it does
    // not move on to day 4.
    claimed(3, true);
    DailyRewardBoxView* box = openDaily();
    ASSERT_NE(box, nullptr);
    engine::ui::Widget* today = cell(box, 3);
    EXPECT_TRUE(visible(today, "img_border"));
    EXPECT_TRUE(visible(today, "img_cover"));
    EXPECT_FALSE(visible(cell(box, 4), "img_cover"));
    EXPECT_FALSE(box->getGetButton()->isTouchEnabled());
    EXPECT_FALSE(box->getGetButton()->isBright());
    EXPECT_FALSE(box->getAdsButton()->isTouchEnabled());
}

TEST_F(DailyRewardBoxTest, ClaimPlaysTheEffectOnceThenPaysOnceAndCloses) {
    claimed(9, false);
    const auto [resource, count] = rewardOf(3);
    const long before = user().getResourceCount(resource);
    DailyRewardBoxView* box = openDaily();
    ASSERT_NE(box, nullptr);
    box->onButtonClick(box->getGetButton());
    EXPECT_TRUE(box->isClaiming());
    EXPECT_NE(box->childByTag(DailyRewardBoxView::kEffectTag), nullptr);
    EXPECT_EQ(user().getResourceCount(resource), before) << "paid at the effect's end";
    // More taps during the effect start nothing.
    box->onButtonClick(box->getGetButton());
    // The ad button has to be refused as well, or an ad would start for a reward that is already
    // being claimed.
    box->onButtonClick(box->getAdsButton());
    EXPECT_EQ(engine::Object::liveCount("LightEffectView"), 1u);
    EXPECT_TRUE(ads->shows.empty());

    engine::test::runFor(2);
    EXPECT_EQ(user().getResourceCount(resource), before + count);
    EXPECT_EQ(user().getDailyRewardCounts(), 10);
    EXPECT_FALSE(user().hasDailyReward());
    EXPECT_EQ(openBox<DailyRewardBoxView>(GameView::BOX_DAILY_REWARD), nullptr);
    EXPECT_THAT(events("10502"), ::testing::ElementsAre("0,3,0,0"));
}

TEST_F(DailyRewardBoxTest, DoubledClaimWaitsForTheAdAndPaysTwice) {
    claimed(9, false);
    const auto [resource, count] = rewardOf(3);
    const long before = user().getResourceCount(resource);
    DailyRewardBoxView* box = openDaily();
    ASSERT_NE(box, nullptr);
    box->onButtonClick(box->getAdsButton());
    ASSERT_EQ(ads->shows.size(), 1u);
    // Asking for the ad must not start the claim, or the doubled reward would be paid before the
    // ad was watched.
    EXPECT_FALSE(box->isClaiming());
    ads->report(3);  // the reward earned
    ads->report(2);  // then closed
    EXPECT_TRUE(box->isClaiming());
    engine::test::runFor(2);
    EXPECT_EQ(user().getResourceCount(resource), before + 2 * count);
    EXPECT_EQ(openBox<DailyRewardBoxView>(GameView::BOX_DAILY_REWARD), nullptr);
    EXPECT_THAT(events("10503"), ::testing::ElementsAre("0,3,0,0"));
}

TEST_F(DailyRewardBoxTest, AdEndingAfterTheBoxClosedStillPaysOnce) {
    claimed(9, false);
    const auto [resource, count] = rewardOf(3);
    const long before = user().getResourceCount(resource);
    DailyRewardBoxView* box = openDaily();
    ASSERT_NE(box, nullptr);
    box->onButtonClick(box->getAdsButton());
    ASSERT_EQ(ads->shows.size(), 1u);
    // The box is gone before the ad reports, so its pointer is not used after this point and the
    // payment has to arrive without the box or its effect.
    box->onCloseClick(nullptr);
    engine::test::runFrames(2);
    ASSERT_EQ(openBox<DailyRewardBoxView>(GameView::BOX_DAILY_REWARD), nullptr);
    ads->report(3);
    ads->report(2);
    engine::test::runFor(2);
    EXPECT_EQ(user().getResourceCount(resource), before + 2 * count);
    EXPECT_FALSE(user().hasDailyReward());
}

TEST_F(DailyRewardBoxTest, ClosingWithoutAClaimLeavesTheRewardDue) {
    claimed(9, false);
    DailyRewardBoxView* box = openDaily();
    ASSERT_NE(box, nullptr);
    press(box->getCloseBtn());
    EXPECT_EQ(openBox<DailyRewardBoxView>(GameView::BOX_DAILY_REWARD), nullptr);
    EXPECT_TRUE(user().hasDailyReward());
    EXPECT_EQ(user().getDailyRewardCounts(), 9);
}
