/*
 * Checks how daily play counters are gathered, reported to Java and saved, with a manual clock
 * moving between days. Each simulated start uses a new StatsController, so what carries over
 * between starts lives in Models::stats. A start reports the stored days first and then counts its
 * own entry, and the tests compare the events of the latest start with the model it leaves behind.
 */
#include "PlayerViewsFixture.h"

#include <gmock/gmock.h>

#include "engine/Clock.h"
#include "player/StatsController.h"
#include "player/StatsInfo.h"

using testing::ElementsAre;
using testing::Pair;

namespace {

// In seconds. Rounding by it makes kFirst 19675 * 86400 + 3600 = 1699923600, so 600 seconds more
// is still the same day.
constexpr int64_t kDay = 86400;
// A day boundary of the test clock's epoch, plus an hour.
constexpr int64_t kFirst = (1'700'000'000LL / kDay) * kDay + 3600;

class StatsTest : public PlayerViewsTest {
protected:
    void SetUp() override {
        PlayerViewsTest::SetUp();
        clock = std::make_shared<engine::ManualClock>(kFirst * 1000);
        engine::Clock::install(clock);
        Models::stats = new StatsInfo();
    }
    void TearDown() override {
        // The registry owns the model once a save was loaded through it.
        Models::clear();
        // Deleting null does nothing, so this also covers a test that has already dropped the
        // model.
        delete Models::stats;
        Models::stats = nullptr;
        PlayerViewsTest::TearDown();
    }
    void startUp() {
        // Earlier messages are forgotten, so statsEvents() shows this start alone. The -1 below
        // makes the check fail if init() returns without having called back.
        java->clear();
        StatsController controller;
        int ready = -1;
        controller.init([&](int code) { ready = code; });
        EXPECT_EQ(ready, 0);
    }
    void at(int64_t seconds) { clock->set(seconds * 1000); }
    std::string level() const { return std::to_string(Models::building->getFloorCount()); }
    // The payload is compared as one string, so the member order counts: counts(1, 2, "7", 0, 0)
    // gives "elevator=1;enter=2;level=7;push=0;video=0;".
    static std::string counts(int elevator, int enter, const std::string& level, int push, int video) {
        return "elevator=" + std::to_string(elevator) + ";enter=" + std::to_string(enter) + ";level=" + level +
               ";push=" + std::to_string(push) + ";video=" + std::to_string(video) + ";";
    }
    StatsInfo& stats() { return *Models::stats; }

    std::shared_ptr<engine::ManualClock> clock;
};

TEST_F(StatsTest, FirstStartReportsTheFreshDayAndCountsThisEntry) {
    startUp();
    EXPECT_EQ(stats().getFirstTs(), kFirst);
    // Day n is reported under 30101 + n, before this entry is counted: enter is 0 in the event and
    // 1 in the model afterwards.
    EXPECT_THAT(statsEvents(), ElementsAre(Pair("30101", counts(0, 0, level(), 0, 0)),
                                           Pair("30001", "action=0;arg=0;arg2=0;arg3=0;")));
    ASSERT_EQ(stats().getDays().size(), 1u);
    EXPECT_EQ(stats().getDays().at(0)->enter, 1);
    EXPECT_TRUE(ModelBaseInfo::_bDirty);
}

TEST_F(StatsTest, SecondStartTheSameDayReportsThePreviousRun) {
    startUp();
    stats().incCount(StatsCount_Enter);
    stats().incCount(StatsCount_Elevator);
    stats().incCount(StatsCount_Video);
    stats().incCount(StatsCount_Push);
    // A number that matches none of the four counters must leave them unchanged.
    stats().incCount(9);
    at(kFirst + 600);
    startUp();
    // The first start and the call above make enter 2. Reporting begins the record again, so the
    // model then holds this start's entry alone, and 30001 is not repeated within the day.
    EXPECT_THAT(statsEvents(), ElementsAre(Pair("30101", counts(1, 2, level(), 1, 1))));
    EXPECT_EQ(stats().getDays().at(0)->enter, 1);
}

TEST_F(StatsTest, LaterDayReportsEveryStoredDayInOrder) {
    startUp();
    // A saved record of day 1 comes back without its level.
    rapidjson::Document doc;
    doc.Parse(
        R"({"first_ts": 0, "last_ts": 0, "data": [{"days": 1, "enter": 4, "elevator": 2, "push": 0, "video": 1}]})");
    delete Models::stats;
    Models::stats = new StatsInfo();
    ASSERT_TRUE(stats().initWithJson(doc));
    // The loaded first_ts is 0, so the first day is put back; day 1 of the record and day 3 of the
    // clock count from it.
    stats().setFirstTs(kFirst);
    at(kFirst + 3 * kDay);
    startUp();
    // Day 1 goes out as 30102 and day 3 as 30104. Day 2 has no record and so no event.
    EXPECT_THAT(statsEvents(),
                ElementsAre(Pair("30102", counts(2, 4, "0", 0, 1)), Pair("30104", counts(0, 0, level(), 0, 0)),
                            Pair("30001", "action=0;arg=3;arg2=0;arg3=0;")));
    ASSERT_EQ(stats().getDays().size(), 1u);
    EXPECT_EQ(stats().getDays().at(3)->enter, 1);
}

TEST_F(StatsTest, FromTheThirtiethDayNothingIsRecorded) {
    startUp();
    stats().incCount(StatsCount_Elevator);
    at(kFirst + 30 * kDay);
    startUp();
    // The day 0 record is sent with level 0, because the floor count goes with the current day's
    // report. Day 30 gets no record, which leaves the start a minute later with nothing to send.
    EXPECT_THAT(statsEvents(),
                ElementsAre(Pair("30101", counts(1, 1, "0", 0, 0)), Pair("30001", "action=0;arg=30;arg2=0;arg3=0;")));
    EXPECT_TRUE(stats().getDays().empty());
    at(kFirst + 30 * kDay + 60);
    startUp();
    EXPECT_TRUE(statsEvents().empty());
}

TEST_F(StatsTest, SavedDaysRoundTripAndARepeatedDayKeepsTheFirst) {
    rapidjson::Document doc;
    doc.Parse(
        R"({"first_ts": 1700000000, "last_ts": 19675, "data": [{"days": 2, "enter": 5}, {"days": 2, "enter": 9}, {"days": 0, "video": 3}]})");
    ASSERT_TRUE(stats().initWithJson(doc));
    // Three entries make two days: the second one for day 2 is dropped, keeping enter 5 and not 9.
    ASSERT_EQ(stats().getDays().size(), 2u);
    EXPECT_EQ(stats().getDays().at(2)->enter, 5);
    rapidjson::Document out;
    auto value = stats().getJsonValue(out.GetAllocator());
    std::string keys;
    for (auto& m : value->GetObject()) keys += std::string(m.name.GetString()) + ",";
    EXPECT_EQ(keys, "first_ts,last_ts,data,");
    std::string dayKeys;
    for (auto& m : (*value)["data"][0].GetObject()) dayKeys += std::string(m.name.GetString()) + ",";
    EXPECT_EQ(dayKeys, "days,elevator,enter,push,video,");
    // Days are written in ascending order, so day 0, last in the input, comes out first with its 3
    // videos.
    EXPECT_EQ((*value)["data"][0]["video"].GetInt(), 3);

    StatsInfo empty;
    auto bare = empty.getJsonValue(out.GetAllocator());
    EXPECT_FALSE(bare->HasMember("data"));
}

TEST_F(StatsTest, AnUnreadableMemberDoesNotCostTheSave) {
    auto save = gamedata::readJson(gamedata::dataDir() + "config_default.json");
    ASSERT_TRUE(save);
    save->RemoveMember("stats");
    // A number stands where an object is expected; loading must still succeed and leave a default
    // model.
    save->AddMember("stats", 5, save->GetAllocator());
    // The test still owns this model, so it is deleted before init() puts another in the same
    // pointer.
    delete Models::stats;
    Models::stats = nullptr;
    ASSERT_TRUE(Models::init(*save));
    ASSERT_NE(Models::stats, nullptr);
    EXPECT_EQ(Models::stats->getFirstTs(), 0);
    EXPECT_TRUE(Models::stats->getDays().empty());

    save->RemoveMember("stats");
    save->AddMember("stats", rapidjson::Value(rapidjson::kObjectType), save->GetAllocator());
    (*save)["stats"].AddMember("first_ts", kFirst, save->GetAllocator());
    ASSERT_TRUE(Models::init(*save));
    EXPECT_EQ(Models::stats->getFirstTs(), kFirst);
}

TEST_F(StatsTest, ForegroundCountsAnEntryOnlyWithAModel) {
    StatsController controller;
    controller.incEnterGameCount();
    EXPECT_EQ(stats().getDays().at(0)->enter, 1);
    delete Models::stats;
    Models::stats = nullptr;
    // There is nothing to compare: the call passes by returning without touching the null model.
    controller.incEnterGameCount();
}

}  // namespace
