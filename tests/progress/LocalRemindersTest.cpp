/*
 * Checks which local notifications LocalReminders builds, with what delay and text, and which
 * lists it hands over when the game goes to the background. Tests write selling shops or
 * decorating floors into the new-game JSON, load the models from it and script the random values
 * that are added to sale delays. Expected texts are looked up in the same info table, so wording
 * can change freely. A sink set by the fixture collects each list handed over.
 */
#include <gtest/gtest.h>

#include "ProgressFixture.h"
#include "TowerSave.h"
#include "framework/TextFormat.h"
#include "progress/LocalReminders.h"
#include "tower/WarehouseInfo.h"

class LocalRemindersTest : public ProgressFixture {
protected:
    void SetUp() override {
        ProgressFixture::SetUp();
        // The sink captures the fixture, so TearDown replaces it with an empty one before the
        // fixture is destroyed.
        LocalReminders::setSink([this](const std::vector<LocalNotificationData>& list) { handed.push_back(list); });
    }
    void TearDown() override {
        LocalReminders::setSink({});
        ProgressFixture::TearDown();
    }
    static std::string text(int id) { return cfgAt(Configures::infos, static_cast<InfoKey>(id)); }
    // ManualClock takes milliseconds, while the tests count in seconds.
    void setClock(int64_t seconds) { engine::Clock::install(std::make_shared<engine::ManualClock>(seconds * 1000)); }
    void setGoods(long goods) {
        // updateResourceCount takes a change, not a total, so the difference is passed: with 300
        // held and 1000 wanted, it adds 700.
        Models::user->updateResourceCount(
            {{ResourceId_Goods, goods - Models::user->getResourceCount(ResourceId_Goods)}});
    }

    std::vector<std::vector<LocalNotificationData>> handed;
};

TEST_F(LocalRemindersTest, MorningReminderIsForEightOClockOfTheNextDay) {
    // At 23:30 there are 1800 seconds to midnight plus eight hours, 30600 in all. At 2:00 the
    // target is still the next day's morning, 22 + 8 = 30 hours away, not the one six hours ahead.
    EXPECT_EQ(LocalReminders::secondsToNextMorning(23, 30), 8 * 3600 + 1800);
    EXPECT_EQ(LocalReminders::secondsToNextMorning(2, 0), 30 * 3600);
    const int64_t midnight = 1'700'006'400;  // a UTC midnight
    ASSERT_EQ(midnight % 86400, 0);
    // The extra 42 seconds must not show in the delay, which is worked out from hours and minutes
    // alone.
    setClock(midnight + 23 * 3600 + 30 * 60 + 42);
    auto list = LocalReminders::buildFixedReminders();
    const auto& intervals = Configures::system->localPushIntervals;
    // One reminder for each configured interval, in table order, and the morning one at the end.
    ASSERT_EQ(list.size(), intervals.size() + 1);
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        EXPECT_EQ(list[i].delay, intervals[i]);
        EXPECT_EQ(list[i].firstText, text(10067));
        EXPECT_EQ(list[i].secondText, text(10066));
        EXPECT_EQ(list[i].thirdText, text(10068));
        EXPECT_EQ(list[i].largeIcon, "ic_notice_large");
        EXPECT_EQ(list[i].smallIcon, "ic_notice_small");
    }
    EXPECT_EQ(list.back().delay, 8 * 3600 + 1800);
    EXPECT_EQ(list.back().secondText, text(12006));
    EXPECT_EQ(list.back().thirdText, text(12006));
}

TEST_F(LocalRemindersTest, SalesEndingSoonAreOneReminderWithTheirSummedGold) {
    // The save has to be edited before loadNewGame, which builds the models from it.
    addSellingShops(*newGame, 600, 1200, 6000, 5000);
    loadNewGame();
    script({150, 150});
    auto list = LocalReminders::buildTowerReminders();
    ASSERT_GE(list.size(), 1u);
    // The delay follows the later sale, 1200 seconds, plus the drawn 150; the gold in the text is
    // 6000 + 5000 = 11000.
    EXPECT_EQ(list[0].delay, 1200 + 150);
    const std::string body = formatText(text(12000), {11000, text(12004)});
    EXPECT_EQ(list[0].secondText, body);
    EXPECT_EQ(list[0].thirdText, body);
}

TEST_F(LocalRemindersTest, ShortSalesWaitAtLeastFiveHundredSecondsAndMiddleOnesGetNone) {
    addSellingShops(*newGame, 300, 2400, 100, 100);
    loadNewGame();
    script({100, 100});
    auto list = LocalReminders::buildTowerReminders();
    ASSERT_GE(list.size(), 1u);
    // The sale of 300 seconds is raised to 500 before the drawn 100 is added. The one of 2400
    // seconds is left out, so the text names only 100 gold, not 200.
    EXPECT_EQ(list[0].delay, 600);
    EXPECT_EQ(list[0].secondText, formatText(text(12000), {100, std::string()}));
    // rfind with position 0 tests for a prefix: no later reminder may begin like the sale text,
    // which would mean that the middle sale got one of its own.
    for (std::size_t i = 1; i < list.size(); ++i) EXPECT_NE(list[i].secondText.rfind(text(12000).substr(0, 10), 0), 0u);
}

TEST_F(LocalRemindersTest, WarehouseReminderAtHalfAnHourWhenNearlyFullAndNoneWhenFull) {
    loadNewGame();
    WarehouseInfo* warehouse = Models::building->getWarehouse();
    ASSERT_NE(warehouse, nullptr);
    const auto* level = warehouse->getLevel();
    // Rebuilds the list at each call, so it sees the goods set just before; the delay stays -1
    // when no warehouse reminder is found.
    auto warehouseReminders = [&] {
        int n = 0;
        int delay = -1;
        for (const auto& r : LocalReminders::buildTowerReminders())
            if (r.secondText == text(12001)) {
                ++n;
                delay = r.delay;
            }
        return std::make_pair(n, delay);
    };
    setGoods(static_cast<long>(level->storage - level->income / 3));  // twenty minutes from full
    // Filling up takes 1200 seconds here, but the reminder is expected no earlier than 1800.
    EXPECT_EQ(warehouseReminders(), std::make_pair(1, 1800));
    setGoods(static_cast<long>(level->storage));
    EXPECT_EQ(warehouseReminders().first, 0);
}

TEST_F(LocalRemindersTest, DecorationReminderTellsAShopFromOtherFloors) {
    addDecoratingFloor(*newGame, 10003, 900);
    loadNewGame();
    auto list = LocalReminders::buildTowerReminders();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.back().secondText, text(12002));
    EXPECT_EQ(list.back().delay, 900);
}

TEST_F(LocalRemindersTest, NoticeSwitchOffHandsOverOnlyTheFixedReminders) {
    loadNewGame();
    LocalReminders::enterBackground();
    // With notices on there are two hand-overs, the fixed reminders and those of the tower; with
    // them off, the size checked below shows that the fixed list is the one left.
    EXPECT_EQ(handed.size(), 2u);
    handed.clear();
    Models::user->toggleNotice();
    ASSERT_FALSE(Models::user->getIsEnableNotice());
    LocalReminders::enterBackground();
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].size(), Configures::system->localPushIntervals.size() + 1);
}

// Sales of more than an hour get their own reminder; their gold is summed past what 32 bits hold.
TEST_F(LocalRemindersTest, LongSalesAreOneReminderWithTheirWholeGold) {
    addSellingShops(*newGame, 4000, 7200, 3'000'000'000LL, 2'000'000'000LL);
    loadNewGame();
    script({300});
    auto list = LocalReminders::buildTowerReminders();
    ASSERT_GE(list.size(), 1u);
    EXPECT_EQ(list[0].delay, 7200 + 300);
    // 3,000,000,000 + 2,000,000,000 is more than even an unsigned 32-bit number can hold, so a
    // narrower sum would change the text.
    const std::string body = formatText(text(12000), {5'000'000'000LL, text(12004)});
    EXPECT_EQ(list[0].secondText, body);
    EXPECT_EQ(list[0].thirdText, body);
}

// A visit holds the friend's tower in the models: no reminder may be built from it.
TEST_F(LocalRemindersTest, NothingIsBuiltFromAVisitedTower) {
    addSellingShops(*newGame, 600, 7200, 100, 100);
    addDecoratingFloor(*newGame, 10003, 900);
    loadNewGame();
    // Shows that this save does yield reminders, so the empty list below can come only from the
    // visiting flag.
    ASSERT_FALSE(LocalReminders::buildTowerReminders().empty());
    Models::isVisiting = true;
    EXPECT_TRUE(LocalReminders::buildTowerReminders().empty());
    LocalReminders::enterBackground();
    ASSERT_EQ(handed.size(), 1u) << "only the fixed reminders";
    EXPECT_EQ(handed[0].size(), Configures::system->localPushIntervals.size() + 1);
}
