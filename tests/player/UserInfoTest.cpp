/*
 * Checks the player's own record: resource counts, goods, sinew, daily rewards, slot games, friend
 * rewards, the profile and the save text. Most tests work on the fixture's user and the other
 * shared Models objects, since the user's rules draw on them: the warehouse caps the goods and the
 * floor count opens the daily reward. Time moves through a hand-set clock for the rules that go by
 * the day, and through run seconds or direct timer calls for the countdowns. Posts are counted by
 * PostLog, and ModelBaseInfo::_bDirty shows whether a change is to be stored.
 */
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <locale>
#include <ostream>
#include <random>
#include <sstream>
#include <vector>

#include <gmock/gmock.h>

#include "kit/JsonLoader.h"
#include "PlayerFixture.h"
#include "engine/Clock.h"
#include "kit/Base64.h"
#include "player/PlayerStatus.h"
#include "player/StateReport.h"

using gamedata::PostLog;
using ::testing::ElementsAre;

namespace {

using UserTest = PlayerFixture;

// Installs a new clock that stands at the given second, which it takes in milliseconds. Time moves
// only with the next call, so a test can jump from day to day.
void setNow(int64_t seconds) { engine::Clock::install(std::make_shared<engine::ManualClock>(seconds * 1000)); }

// One change applied to a user whose save holds just the start counts. Only the count of id is
// checked against after; codes and data list the expected posts in order, one data entry for each
// code. Empty codes also mean that the save must not be marked.
struct ChangeCase {
    const char* name;
    std::map<int, long> start;
    std::map<int, long> change;
    int id;
    long after;
    std::vector<int> codes;
    std::vector<long> data;
};
// Printed in test names and failures instead of the bytes of the case.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

// Joins the fixture with the case parameter, so each case runs with models of its own.
class ResourceChanges : public PlayerFixture, public ::testing::WithParamInterface<ChangeCase> {};

}  // namespace

TEST_P(ResourceChanges, ApplyWithinTheirRules) {
    const auto& c = GetParam();
    auto doc = gamedata::parse("{}");
    rapidjson::Value resources(rapidjson::kObjectType);
    for (auto& [id, n] : c.start) {
        // The id's text is a temporary, so the name is copied into the document's allocator. The
        // count is cast because RapidJSON has constructors for int64_t and not for long as such.
        resources.AddMember(rapidjson::Value(std::to_string(id), doc->GetAllocator()),
                            rapidjson::Value(static_cast<int64_t>(n)), doc->GetAllocator());
    }
    // AddMember moves the value into the document and leaves resources null, so it can't be used
    // after this.
    doc->AddMember("resources", resources, doc->GetAllocator());
    delete Models::user;
    // A new user read from the case's save replaces the fixture's, so an id missing from start
    // really has no entry.
    Models::user = new UserInfo();
    Models::user->initWithJson(*doc);
    // Made after the load, so posts from reading the save don't count. Codes outside this list
    // would go unnoticed.
    PostLog<UserStatus> log({0, 1, 3, 7, 9});
    // Cleared last, so that only the change below can set it.
    ModelBaseInfo::_bDirty = false;
    user().updateResourceCount(c.change);
    EXPECT_EQ(user().getResourceCount(c.id), c.after);
    EXPECT_EQ(log.codes(), c.codes);
    std::vector<long> data;
    for (auto& e : log.entries) data.push_back(e.data.change);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(ModelBaseInfo::_bDirty, !c.codes.empty());
}

// A post carries the change asked for, not the one that took effect: 30 gold less 50 ends at 0 and
// still posts -50. A change of 0 posts nothing, nor does taking stuff that isn't held. Changes run
// in id order, whatever order the case lists them in: diamonds come first in the text, yet gold
// posts first, giving codes 0, 1 with 7, -1. Ids outside the known groups are stored without a
// post or the flag.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResourceChanges,
    ::testing::Values(
        ChangeCase{
            "goldFloorsAtZero", {{ResourceId_Gold, 30}}, {{ResourceId_Gold, -50}}, ResourceId_Gold, 0, {0}, {-50}},
        ChangeCase{"absentStuffTaken", {}, {{1005, -3}}, 1005, 0, {}, {}},
        ChangeCase{"absentStuffGiven", {}, {{1005, 3}}, 1005, 3, {3}, {3}},
        ChangeCase{"zeroTickets",
                   {{ResourceId_SlotsTicket, 1}},
                   {{ResourceId_SlotsTicket, 0}},
                   ResourceId_SlotsTicket,
                   1,
                   {},
                   {}},
        ChangeCase{"tickets",
                   {{ResourceId_SlotsTicket, 1}},
                   {{ResourceId_SlotsTicket, 2}},
                   ResourceId_SlotsTicket,
                   3,
                   {9},
                   {2}},
        ChangeCase{"diamondsAndGoldInIdOrder",
                   {{ResourceId_Gold, 5}, {ResourceId_Diamond, 5}},
                   {{ResourceId_Diamond, -1}, {ResourceId_Gold, 7}},
                   ResourceId_Diamond,
                   4,
                   {0, 1},
                   {7, -1}},
        ChangeCase{"sinew", {{ResourceId_Sinew, 1}}, {{ResourceId_Sinew, 2}}, ResourceId_Sinew, 3, {7}, {2}},
        ChangeCase{"otherIdsAreStoredWithoutAPostOrTheDirtyFlag", {}, {{900001, 2}}, 900001, 2, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserTest, GoodsStayWithinTheWarehouse) {
    WarehouseCfg* level = Models::building->getWarehouse()->getLevel();
    // The level is a shared table entry, so its storage is put back before the test goes on.
    const int64_t saved = level->storage;
    level->storage = 100;
    // Goods can only be changed by a difference, so this brings them to exactly 90.
    user().updateGoodsCount(90.0f - user().getGoods());
    PostLog<UserStatus> log({2});
    // 90 + 25.5 is 115.5, which the warehouse cuts to 100. The post still carries the whole change
    // asked for, 25.5 as 26, and not the 10 that fitted in.
    user().updateGoodsCount(25.5f);
    EXPECT_FLOAT_EQ(user().getGoods(), 100.0f);
    ASSERT_EQ(log.count(2), 1);
    EXPECT_EQ(log.entries[0].data.change, 26);
    EXPECT_TRUE(ModelBaseInfo::_bDirty);
    // Taking more than is held stops at 0, as with the other resources.
    user().updateGoodsCount(-200.0f);
    EXPECT_FLOAT_EQ(user().getGoods(), 0.0f);
    level->storage = saved;

    // Starts from 0 goods. The count drops the fraction, so 12.9 reads as 12, and taking 2 leaves
    // 10.
    user().updateGoodsCount(12.9f);
    EXPECT_EQ(user().getResourceCount(ResourceId_Goods), 12);
    user().updateResourceCount({{ResourceId_Goods, -2}});
    EXPECT_EQ(user().getResourceCount(ResourceId_Goods), 10);
}

// A tower without a warehouse leaves saved goods unbounded: their count holds at the largest.
TEST_F(UserTest, GoodsBeyondACountWithoutAWarehouseReadAsTheLargestCount) {
    BuildingInfo* building = Models::building;
    // The cap comes from the building's warehouse, so the building is hidden during the load only
    // and put back before anything else needs it.
    Models::building = nullptr;
    UserInfo loaded;
    loaded.initWithJson(*gamedata::parse(R"({"goods":1e308})"));
    Models::building = building;
    // Converting a floating value beyond the range of long is undefined in C++, so the getter has
    // to clamp it.
    EXPECT_EQ(loaded.getResourceCount(ResourceId_Goods), std::numeric_limits<long>::max());
}

TEST_F(UserTest, WarehouseProductionReachesTheGoods) {
    const float before = user().getGoods();
    // 3600 seconds yield exactly one income, so the income is an amount per hour. It goes straight
    // to the user's goods.
    Models::building->getWarehouse()->updateWithLeftTime(3600);
    EXPECT_FLOAT_EQ(user().getGoods(), before + Models::building->getWarehouse()->getLevel()->income);
}

TEST_F(UserTest, LargeGoodsSurviveTheSave) {
    // Makes room for 123456.7 goods, which the cap could otherwise cut. The same amount is taken
    // off again below.
    Models::building->getWarehouse()->getLevel()->storage += 1000000;
    user().updateGoodsCount(123456.7f - user().getGoods());
    rapidjson::Document doc;
    auto written = user().getJsonValue(doc.GetAllocator());
    UserInfo back;
    back.initWithJson(*written);
    EXPECT_EQ(back.getGoods(), user().getGoods());
    // Six digits would have saved this as 123457, so the equality holds only if the text keeps
    // more of them.
    EXPECT_EQ(back.getGoods(), 123456.7f);
    Models::building->getWarehouse()->getLevel()->storage -= 1000000;

    EXPECT_EQ(Utils::translate<float>(std::string("1.23457e+06")), 1234570.0f);  // old six-digit texts still read
    // Whole counts are kept as plain decimal text too.
    EncryptionData<long> count(42);
    EXPECT_EQ(count.text(), "42");
    EXPECT_EQ(count.get(), 42);
}

// The goods' text is what a C-locale stream writes at nine digits, for every kind of float: the
// save's bytes depend on it. The goods read back are what such a stream reads from the text.
TEST(GoodsText, IsWhatAStreamWritesAtNineDigits) {
    // The edges of float: both zeros, the largest, smallest and denormal values, the infinities
    // and NaN with either sign. 16777217 is 2^24 + 1, the first whole number a float can't hold,
    // so it becomes 16777216.
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 0.1f,
                                 123456.7f,
                                 1e9f,
                                 1e-9f,
                                 16777217.0f,
                                 std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::lowest(),
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(),
                                 -std::numeric_limits<float>::quiet_NaN()};
    // The fixed seed gives the same values in each run, so a failure can be repeated.
    std::mt19937 random(3);
    for (int i = 0; i < 20000; ++i) {
        const std::uint32_t bits = static_cast<std::uint32_t>(random());
        float f;
        // Random bits reach floats of every size and sign, NaN included, which a range of numbers
        // would not.
        std::memcpy(&f, &bits, sizeof f);
        values.push_back(f);
        // Amounts like those of real goods, from 0 to 999999.99: 12345678 becomes 123456.78,
        // rounded to the nearest float.
        values.push_back(static_cast<float>(random() % 100000000) / 100.0f);
    }
    for (float f : values) {
        std::ostringstream stream;
        // Without this the stream would follow the global locale, which may write a decimal comma.
        stream.imbue(std::locale::classic());
        // Nine significant digits are enough to tell any two floats apart, so a finite value comes
        // back unchanged.
        stream << std::setprecision(9) << f;
        EncryptionData<float> goods(f);
        ASSERT_EQ(goods.text(), stream.str());
        // The constructor and set must give the same text, so both are checked.
        goods.set(f);
        ASSERT_EQ(goods.text(), stream.str());
        std::istringstream in(goods.text());
        in.imbue(std::locale::classic());
        // What a stream makes of "inf" or "nan" is up to the library, so the expected value is
        // read by one here instead of being written down.
        float read = 0.0f;
        in >> read;
        const float got = goods.get();
        // Compares bytes, because NaN is not equal to itself and == would take -0 for 0.
        ASSERT_EQ(std::memcmp(&got, &read, sizeof got), 0) << goods.text() << " reads as " << got << ", not " << read;
    }
}

TEST_F(UserTest, SaveMemberRoundTrips) {
    // Each of these three moves a member off its starting value, so one lost on the way to the
    // save and back would show.
    user().toggleNotice();
    user().addPayCount(3);
    user().setUId(77);
    rapidjson::Document doc;
    auto written = user().getJsonValue(doc.GetAllocator());
    std::vector<std::string> names;
    for (auto& m : written->GetObject()) names.emplace_back(m.name.GetString());
    // Pins both the set of members and their order, since the save is compared as text.
    EXPECT_THAT(names, ElementsAre("latestPlayTime", "playedTime", "goods", "isEnableNotice", "uid", "miningGuidFished",
                                   "resources", "payCount", "dailyRewardLast", "dailyRewardCounts"));
    UserInfo back;
    back.initWithJson(*written);
    rapidjson::Document again;
    // The same text, member order included (RapidJSON's == ignores the order of members).
    EXPECT_EQ(JsonLoader::jsonToStr(*back.getJsonValue(again.GetAllocator())), JsonLoader::jsonToStr(*written));
    EXPECT_FALSE(back.getIsEnableNotice());
    // The argument of addPayCount names what was paid for and is not an amount: one call with 3
    // gives a count of 1 for 3.
    EXPECT_EQ(back.getPayCount(3), 1);
    EXPECT_EQ(back.getUId(), 77);
}

TEST_F(UserTest, NewServerIdMarksTheSave) {
    user().setUId(5);
    EXPECT_TRUE(ModelBaseInfo::_bDirty);
    // Cleared again, so that the flag shows whether setting the same id a second time marks the
    // save.
    ModelBaseInfo::_bDirty = false;
    user().setUId(5);
    EXPECT_FALSE(ModelBaseInfo::_bDirty);
}

TEST_F(UserTest, SinewRegeneratesAfterTheCountdown) {
    const int64_t recover = Configures::system->employSinewRecoverSec;
    // Takes more than is held to bring sinew to 0, well below the maximum, so the countdown can
    // run.
    user().updateResourceCount({{ResourceId_Sinew, -100}});
    user().startGameTimer();
    const int64_t played = user().getPlayedTime();
    PostLog<UserStatus> log({7});
    // A point takes recover + 1 seconds: the countdown uses up recover seconds and the point comes
    // with the next one. Two points therefore add 2 * (recover + 1) to the played time.
    gamedata::runSeconds(static_cast<int>(recover));
    EXPECT_EQ(user().getResourceCount(ResourceId_Sinew), 0);
    gamedata::runSeconds(1);
    EXPECT_EQ(user().getResourceCount(ResourceId_Sinew), 1);
    gamedata::runSeconds(static_cast<int>(recover));
    EXPECT_EQ(user().getResourceCount(ResourceId_Sinew), 1);
    gamedata::runSeconds(1);
    EXPECT_EQ(user().getResourceCount(ResourceId_Sinew), 2);
    EXPECT_EQ(log.count(7), 2);
    EXPECT_EQ(user().getPlayedTime(), played + 2 * (recover + 1));
}

TEST_F(UserTest, SinewAtTheMaximumKeepsItsCountdown) {
    // Gives 105 from a start of 5, above the maximum: the maximum holds back the timer, not a
    // direct change.
    user().updateResourceCount({{ResourceId_Sinew, 100}});
    for (int i = 0; i < 10; ++i) user().sinewUpdateTimer(1);
    // At or past the maximum the ticks neither move the countdown nor add a point.
    EXPECT_EQ(user().getSinewCountdown(), 0);
    EXPECT_EQ(user().getResourceCount(ResourceId_Sinew), 105);
}

TEST_F(UserTest, MissingSinewEntryCountsAsNone) {
    // The save has resources but no sinew entry, which must count as 0 and not stop the timer.
    auto doc = gamedata::parse(R"({"resources":{"2001":5}})");
    UserInfo fresh;
    fresh.initWithJson(*doc);
    EXPECT_NO_THROW(fresh.sinewUpdateTimer(1));
    // With the tick above this makes recover + 1 ticks, just enough for the first point.
    for (int64_t i = 0; i < Configures::system->employSinewRecoverSec; ++i) fresh.sinewUpdateTimer(1);
    EXPECT_EQ(fresh.getResourceCount(ResourceId_Sinew), 1);
}

TEST_F(UserTest, DailyRewardNeedsSixFloorsAndCyclesThroughTheDays) {
    // A whole number of days since the epoch. Each day is 86400 seconds long, and the 100 added
    // keeps the time clear of its start.
    const int64_t day = 20000;
    setNow(day * 86400 + 100);
    EXPECT_EQ(Models::building->getFloorCount(), 4);
    EXPECT_FALSE(user().hasDailyReward());
    // Two more floors take the tower from 4 to the 6 that the reward needs.
    Models::building->createRough();
    Models::building->createRough();
    EXPECT_TRUE(user().hasDailyReward());
    const int days = static_cast<int>(Configures::dailyReward->size());
    for (int i = 0; i < days; ++i) {
        setNow((day + i) * 86400 + 100);
        EXPECT_EQ(user().getCurDailyRewardDayIndex(), i + 1);
        // Claiming uses up today's reward. The index moves on only when the clock reaches the next
        // day.
        user().addDailyRewardDays();
        EXPECT_EQ(user().getCurDailyRewardDayIndex(), i + 1);  // names the day claimed today
        EXPECT_FALSE(user().hasDailyReward());
    }
    // The first second of the new day already counts as that day. With all days claimed, the index
    // starts over at 1.
    setNow((day + days) * 86400);
    EXPECT_TRUE(user().hasDailyReward());
    EXPECT_EQ(user().getCurDailyRewardDayIndex(), 1);
}

TEST_F(UserTest, SlotGamesCountPerDay) {
    setNow(86400 * 100 + 5);
    EXPECT_EQ(user().getTodayPlaySlotsGameCount(), 0);
    user().setPlaySlotsGameCount(2);
    // The setter adds to today's count instead of replacing it: 2 and 1 make 3.
    user().setPlaySlotsGameCount(1);
    EXPECT_EQ(user().getTodayPlaySlotsGameCount(), 3);
    setNow(86400 * 101 + 5);
    EXPECT_EQ(user().getTodayPlaySlotsGameCount(), 0);
    // The old day's 3 must not carry over, so the count is 4 and not 7.
    user().setPlaySlotsGameCount(4);
    EXPECT_EQ(user().getTodayPlaySlotsGameCount(), 4);
}

TEST_F(UserTest, RewardTextRoundTripsAndRefusesBadText) {
    // No rewards give an empty text, not an encoded empty list, and the empty text reads back as
    // no rewards.
    EXPECT_EQ(UserInfo::rewardMapToStr({}), "");
    EXPECT_TRUE(UserInfo::rewardStrToMap("").empty());
    const std::map<int, long> rewards{{ResourceId_Gold, 50}, {900001, 2}, {1003, 7}};
    EXPECT_EQ(UserInfo::rewardStrToMap(UserInfo::rewardMapToStr(rewards)), rewards);

    std::map<int, long> many;
    for (int i = 0; i < 200; ++i) many[900000 + i] = i + 1;  // well past a kilobyte of JSON
    EXPECT_GT(UserInfo::rewardMapToStr(many).size(), 1024u);
    EXPECT_EQ(UserInfo::rewardStrToMap(UserInfo::rewardMapToStr(many)), many);

    // Text that can't be read as a list of rewards gives an empty map and no exception.
    for (const std::string bad : {"abc", "!!!!", "bm90IGpzb24=", "e30=", "W3siaWQiOjF9XQ=="}) {
        auto got = UserInfo::rewardStrToMap(bad);
        if (bad == "W3siaWQiOjF9XQ==") {
            EXPECT_EQ(got, (std::map<int, long>{{1, 0}}));  // [{"id":1}]: a missing count is 0
        } else {
            EXPECT_TRUE(got.empty()) << bad;
        }
    }
}

TEST_F(UserTest, FriendRewardsMoveIntoTheBagUnlessVisiting) {
    auto& settings = engine::Settings::instance();
    const std::string text = UserInfo::rewardMapToStr({{900001, 3}});
    settings.setString("FriendReward", text);
    Models::isVisiting = true;
    // While visiting, the update must leave the text in the settings, so the reward waits until
    // the player is home.
    user().updateWithLeftTime(100);
    EXPECT_EQ(settings.getString("FriendReward"), text);
    EXPECT_EQ(Models::bag->getCount(900001), 0);
    Models::isVisiting = false;
    // The text is cleared as the reward moves into the bag, otherwise each later update would give
    // it again.
    user().updateWithLeftTime(100);
    EXPECT_EQ(settings.getString("FriendReward"), "");
    EXPECT_EQ(Models::bag->getCount(900001), 3);
}

TEST_F(UserTest, ProfileCreationChangeAndRename) {
    auto& choices = Configures::system->userInitResidentIds.begin()->second;
    ASSERT_GE(choices.size(), 2u);
    PostLog<UserStatus> log({4, 5, 6});
    user().setProfile("Ann", choices[0]);
    ASSERT_NE(user().getProfile(), nullptr);
    EXPECT_EQ(user().getProfile()->getResidentCfg(), choices[0]->resident);
    DecorateCfg* extra = nullptr;
    // Looks for a decoration outside the first choice's starting set, since one of those would be
    // in the collection without being added.
    for (auto& [id, d] : *Configures::decorates) {
        bool initial = false;
        for (auto& [t, c] : choices[0]->decorations) initial = initial || c == d;
        if (!initial) {
            extra = d;
            break;
        }
    }
    ASSERT_NE(extra, nullptr);
    user().getProfile()->addDecorate(extra, true);
    // A new choice changes the look but keeps what was collected. It also clears the new mark that
    // addDecorate has set.
    user().changeProfile("Bea", choices[1]);
    EXPECT_EQ(user().getProfile()->getName(), "Bea");
    EXPECT_TRUE(user().getProfile()->getIsCollectedDecoration(extra->id));
    EXPECT_FALSE(user().getProfile()->getCollected().at(extra->id)->isNew);
    ModelBaseInfo::_bDirty = false;
    // A null choice changes only the name. It has a post code of its own, 6 instead of 5, and
    // still marks the save.
    user().changeProfile("Cy", nullptr);
    EXPECT_EQ(user().getProfile()->getName(), "Cy");
    EXPECT_TRUE(ModelBaseInfo::_bDirty);
    EXPECT_THAT(log.codes(), ElementsAre(4, 5, 6));
}

TEST_F(UserTest, StateReportShowsThePlayerAndEveryFloor) {
    const std::string text = StateReport::describe();
    // Looks for single pieces, so the rest of the report can change freely. Only the report
    // without models is compared as a whole.
    EXPECT_NE(text.find("gold " + std::to_string(user().getResourceCount(ResourceId_Gold))), std::string::npos) << text;
    EXPECT_NE(text.find("tower: 4 floors"), std::string::npos) << text;
    EXPECT_NE(text.find("  floor_4: rough 40001"), std::string::npos) << text;
    EXPECT_NE(text.find("  floor_1: warehouse 60001, level 1"), std::string::npos) << text;
    // With the models gone the report must say so for player and tower instead of following null
    // pointers.
    Models::clear();
    EXPECT_EQ(StateReport::describe(), "player: none\ntower: none\n");
}
