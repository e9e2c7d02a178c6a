/*
 * Runs the ads controller and its model against the fake ad service. A test asks for a show, plays
 * the service by reporting action codes, and finds the resulting events in received. Time moves
 * only by hand, which makes grace periods, deadlines and limits testable to the second. Counts are
 * read from the model, and statistics from the messages sent to the Java bridge. Each test first
 * defines its own ad points, and teardown takes them out of the table again.
 */
#include "CommerceFixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The number is also written out in the expected event lines and JSON texts, as is 9902 for kPoint
// + 1, so those must change with it.
constexpr int kPoint = 9901;

// Ad points of the test's own, removed again afterwards.
class AdsTest : public CommerceFixture {
protected:
    // The base setup creates the controller, so init can only come after it.
    void SetUp() override {
        CommerceFixture::SetUp();
        Controllers::ads->init([](int) {});
    }
    // The table holds plain pointers, so each config is deleted before its entry is erased.
    void TearDown() override {
        for (int id : added) {
            delete (*Configures::adsPoint)[id];
            Configures::adsPoint->erase(id);
        }
        CommerceFixture::TearDown();
    }
    // A limit of -1 means no limit, and interval is in seconds. With the rate test on, a drawn
    // number up to and including rate lets the show through.
    void point(int id, int type, int perGame = -1, int perDay = -1, int interval = 0, int rate = 100) {
        auto* cfg = new AdsPointCfg();
        cfg->id = id;
        cfg->type = type;
        cfg->maxTimesPerGame = perGame;
        cfg->maxTimes = perDay;
        cfg->interval = interval;
        cfg->rate = rate;
        (*Configures::adsPoint)[id] = cfg;
        added.push_back(id);
    }
    // Returns the id of the show's record, which is also the tag passed to the service. Events do
    // not arrive here but in received, once a report or a timeout settles the show.
    int show(int id) {
        return Controllers::ads->showAds(
            id,
            [this](int p, int record, AdsEvent e) {
            received.push_back({p, record, e});
            },
            true);
    }
    // Shows one rewarded ad and reports it watched and closed.
    void watch(int id) {
        show(id);
        ads->report(3);
        ads->report(2);
    }
    // Drops point and record, so a test can compare just the order of events.
    std::vector<int> receivedEvents() const {
        std::vector<int> out;
        for (const auto& r : received) out.push_back(r.event);
        return out;
    }
    // A new run: the models read back from what was saved.
    void restart() {
        // Counts per run are not part of the save and start again at zero, while day and total
        // counts carry over. A failed assertion leaves only this helper, not the test.
        auto doc = Models::getSaveDoc();
        ASSERT_TRUE(Models::init(*doc));
    }
    // The clock jumps first and the scheduled work runs after it, so timeouts are judged at the
    // new time. Advancing the clock alone, as the limit tests do, runs no scheduled work.
    void tick(double seconds) {
        clock().advance(seconds);
        gamedata::runSeconds(1);
    }

    struct Received {
        int point;
        int record;
        AdsEvent event;
    };
    std::vector<Received> received;
    std::vector<int> added;
};

}  // namespace

TEST_F(AdsTest, RewardedShowCompletesOnceWhicheverReportComesFirst) {
    point(kPoint, AdsStyles_Video);
    struct Case {
        const char* name;
        std::vector<int> actions;
        // Zero means both reports come without any scheduled work between them. Half a second
        // stays inside the grace period that follows a close.
        double secondsBetween;
    };
    const Case cases[] = {
        {"completed then closed", {3, 2}, 0},
        {"closed then completed within the grace second", {2, 3}, 0.5},
        {"the reward reported twice", {3, 3, 2}, 0},
    };
    // The model is not reset between the cases, so the total climbs from 1 to 3 over the loop.
    int counted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        const int record = show(kPoint);
        // Show types and styles are numbered the other way round: a video point has style 1 but
        // asks the service for type 2, an interstitial has style 2 and asks for type 1.
        EXPECT_EQ(ads->shows.back().type, 2);
        EXPECT_EQ(ads->shows.back().tag, record);
        EXPECT_EQ(waiting(), 1);
        for (std::size_t i = 0; i < c.actions.size(); ++i) {
            if (i && c.secondsBetween > 0) tick(c.secondsBetween);
            ads->report(c.actions[i]);
        }
        EXPECT_EQ(waiting(), 0);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].event, AdsEvent_Complete);
        EXPECT_EQ(received[0].point, kPoint);
        EXPECT_EQ(received[0].record, record);
        EXPECT_EQ(Models::ads->getTotalCountWithId(kPoint), ++counted);
        // Late reports for a finished show reach nobody.
        ads->report(3);
        ads->report(2);
        EXPECT_EQ(received.size(), 1u);
    }
    EXPECT_EQ(events("20003").size(), 3u);
    // One event for each completed show; the reward reported twice must not add a fourth.
    EXPECT_EQ(events("20004"), (std::vector<std::string>(3, "0,9901,0,0")));
}

TEST_F(AdsTest, RewardedShowClosedWithoutRewardFailsAfterTheGraceSecond) {
    point(kPoint, AdsStyles_Video);
    show(kPoint);
    ads->report(1);
    ads->report(4);
    ads->report(2);
    EXPECT_THAT(received, IsEmpty());  // open, further and close reports of a video pass nothing on
    // One second after the close the show is still open to a late reward; the failure comes at the
    // next tick. A failed show is not counted.
    tick(1);
    EXPECT_THAT(received, IsEmpty());
    tick(1);
    EXPECT_THAT(receivedEvents(), ElementsAre(AdsEvent_Fail));
    EXPECT_EQ(Models::ads->getTotalCountWithId(kPoint), 0);
    EXPECT_TRUE(events("20004").empty());
}

TEST_F(AdsTest, InterstitialPassesEveryReportAndCountsAtClose) {
    point(kPoint, AdsStyles_Interstitial);
    show(kPoint);
    EXPECT_EQ(ads->shows.back().type, 1);
    EXPECT_EQ(waiting(), 0);  // only rewarded shows wait
    // There is no reward to wait for: action 1 passes on as open, 4 as other, and the close,
    // action 2, is what completes and counts the show.
    ads->report(1);
    ads->report(4);
    EXPECT_EQ(Models::ads->getTotalCountWithId(kPoint), 0);
    ads->report(2);
    EXPECT_THAT(receivedEvents(), ElementsAre(AdsEvent_Open, AdsEvent_Other, AdsEvent_Complete));
    EXPECT_EQ(Models::ads->getTotalCountWithId(kPoint), 1);
    EXPECT_THAT(events("20001"), ElementsAre("0,9901,0,0"));
    EXPECT_THAT(events("20002"), ElementsAre("0,9901,0,0"));
    // An unknown action fails the show at once.
    received.clear();
    show(kPoint);
    ads->report(7);
    // The show has already failed, so this close must not add a completion.
    ads->report(2);
    EXPECT_THAT(receivedEvents(), ElementsAre(AdsEvent_Fail));
}

TEST_F(AdsTest, WaitingBoxClosesAtTheDeadlineWithoutAReport) {
    point(kPoint, AdsStyles_Video);
    show(kPoint);
    EXPECT_EQ(waiting(), 1);
    // Five seconds in, the box is still up; it closes at the next tick.
    tick(5);
    EXPECT_EQ(waiting(), 1);
    tick(1);
    EXPECT_EQ(waiting(), 0);
    // The deadline ends only the waiting box. The show itself is still pending, so a reward that
    // comes later completes it.
    ads->report(3);
    ads->report(2);
    EXPECT_EQ(waiting(), 0);  // closed once only
    EXPECT_THAT(receivedEvents(), ElementsAre(AdsEvent_Complete));
}

TEST_F(AdsTest, ShowWithoutAnyResultFailsAfterADay) {
    point(kPoint, AdsStyles_Video);
    show(kPoint);
    // Exactly a day is still within the limit; the failure comes with the next second.
    tick(86400);
    EXPECT_THAT(received, IsEmpty());
    tick(1);
    EXPECT_THAT(receivedEvents(), ElementsAre(AdsEvent_Fail));
}

TEST_F(AdsTest, RecordsAreReusedWithNewIdsAndOldReportsAreIgnored) {
    point(kPoint, AdsStyles_Video);
    const int first = show(kPoint);
    // A copy, so the old callback and tag can still be used once the record serves another show.
    const FakeAds::Show oldShow = ads->shows.back();
    ads->report(3);
    ads->report(2);
    const int second = show(kPoint);
    // One record serves both shows, so only the changed id lets the controller tell a report for
    // the first from one for the second, which is still unanswered here.
    EXPECT_GT(second, first);
    EXPECT_EQ(Controllers::ads->getRecordCount(), 1u);
    oldShow.callback(3, oldShow.tag);
    oldShow.callback(2, oldShow.tag);
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(Models::ads->getTotalCountWithId(kPoint), 1);
}

TEST_F(AdsTest, LimitsPerRunPerDayAndInterval) {
    point(kPoint, AdsStyles_Video, /*perGame*/ 2, /*perDay*/ 3);
    point(kPoint + 1, AdsStyles_Video, -1, -1, /*interval*/ 300);
    auto enabled = [](int id) { return Controllers::ads->checkEnable(id, true); };

    // Two shows use up the run limit. After the restart the run count is 0 and the day count 2, so
    // one more show fits and brings the day to 3. A day later the day count no longer blocks.
    EXPECT_TRUE(enabled(kPoint));
    watch(kPoint);
    watch(kPoint);
    EXPECT_FALSE(enabled(kPoint)) << "a third show in one run";
    restart();
    EXPECT_TRUE(enabled(kPoint)) << "a new run starts its own count";
    watch(kPoint);
    EXPECT_FALSE(enabled(kPoint)) << "the fourth show of the day";
    clock().advance(86400);
    restart();
    EXPECT_TRUE(enabled(kPoint)) << "a new day";

    watch(kPoint + 1);
    // The interval runs from the last show: 299 seconds is too soon, 300 is enough.
    clock().advance(299);
    EXPECT_FALSE(enabled(kPoint + 1));
    clock().advance(1);
    EXPECT_TRUE(enabled(kPoint + 1));
}

TEST_F(AdsTest, DayLimitRestartsAtMidnightWithinOneRun) {
    point(kPoint, AdsStyles_Video, -1, /*perDay*/ 1);
    watch(kPoint);
    EXPECT_FALSE(Controllers::ads->checkEnable(kPoint, true));
    // The seconds left until midnight UTC. At 01:00 the remainder is 3600, so the clock moves on
    // by 82800.
    clock().advance(static_cast<double>(86400 - now() % 86400));
    EXPECT_TRUE(Controllers::ads->checkEnable(kPoint, true));
    watch(kPoint);
    // It is 1 and not 2 because the first show after midnight starts the new day's count from
    // zero.
    EXPECT_EQ(Models::ads->getDayCountWithId(kPoint), 1);
    EXPECT_FALSE(Controllers::ads->checkEnable(kPoint, true));
}

TEST_F(AdsTest, RateItemsAndServiceDecide) {
    point(kPoint, AdsStyles_Video, -1, -1, 0, /*rate*/ 30);
    script({30, 31});
    EXPECT_TRUE(Controllers::ads->checkEnable(kPoint, true));   // r = 30 passes
    EXPECT_FALSE(Controllers::ads->checkEnable(kPoint, true));  // r = 31 is refused
    EXPECT_TRUE(Controllers::ads->checkEnable(kPoint, false));  // nothing drawn without the rate test
    ads->available[2] = false;
    EXPECT_FALSE(Controllers::ads->checkEnable(kPoint, false));
    // Put back, so that the next refusal can only come from the item.
    ads->available[2] = true;
    // Holding an item of a style stops ads of that style from being offered, even with the service
    // available.
    Models::ads->addItem(AdsStyles_Video);
    EXPECT_FALSE(Controllers::ads->checkEnable(kPoint, false));
    point(kPoint + 1, 3);
    EXPECT_FALSE(Controllers::ads->checkEnable(kPoint + 1, false));
    EXPECT_THROW(Controllers::ads->checkEnable(4242, false), std::out_of_range);
    EXPECT_THROW(show(4242), std::out_of_range);
}

TEST_F(AdsTest, ListenersHearAvailabilityChangesAndShowResults) {
    point(kPoint, AdsStyles_Interstitial);
    std::vector<std::pair<int, int>> heard;
    std::vector<std::pair<int, int>> ignored;
    // Only its address is used, as the key under which the listener is added and removed.
    int owner = 0;
    Controllers::ads->addEventListener(&owner, [&](AdsStyles s, AdsEvent e) { heard.push_back({s, e}); });
    // A second listener for the same owner is not taken on; the first one stays, as the empty list
    // at the end shows.
    Controllers::ads->addEventListener(&owner, [&](AdsStyles s, AdsEvent e) { ignored.push_back({s, e}); });
    ads->available = {{1, true}, {2, false}};
    gamedata::runSeconds(1);
    // Each pair is style and event: 5 when a style becomes available, 6 when it stops, 4 for a
    // completed show. Service type 1 is on, which is style 2. A second with no change reports
    // nothing.
    EXPECT_THAT(heard, ElementsAre(std::pair{2, 5}));
    gamedata::runSeconds(1);
    EXPECT_EQ(heard.size(), 1u);
    ads->available = {{1, false}, {2, true}};
    gamedata::runSeconds(1);
    EXPECT_THAT(heard, ElementsAre(std::pair{2, 5}, std::pair{2, 6}, std::pair{1, 5}));
    heard.clear();
    show(kPoint);
    ads->report(2);
    EXPECT_THAT(heard, ElementsAre(std::pair{2, 4}));
    EXPECT_THAT(ignored, IsEmpty());
    Controllers::ads->removeEventListener(&owner);
    show(kPoint);
    ads->report(2);
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(AdsTest, SaveMemberRoundTripAndDayCountsOfAnEarlierDay) {
    point(kPoint, AdsStyles_Video);
    watch(kPoint);
    watch(kPoint);
    Models::ads->addItem(AdsStyles_Interstitial);
    rapidjson::Document doc;
    auto value = Models::ads->getJsonValue(doc.GetAllocator());
    doc.CopyFrom(*value, doc.GetAllocator());
    const std::string t = std::to_string(now());
    const std::string expected = "{\"last_day\":" + t + ",\"total\":{\"9901\":2},\"last_ts\":{\"9901\":" + t +
                                 "},\"day_count\":{\"9901\":2},\"item\":{\"2\":1}}";
    // Compared as text, so the order of the members counts as well.
    EXPECT_EQ(JsonLoader::jsonToStr(doc), expected);

    AdsInfo same;
    ASSERT_TRUE(same.initWithJson(*gamedata::parse(expected)));
    EXPECT_EQ(same.getDayCountWithId(kPoint), 2);
    EXPECT_EQ(same.getTotalCountWithId(kPoint), 2);
    EXPECT_EQ(same.getCountWithId(kPoint), 0);  // run counts are not saved
    EXPECT_EQ(same.getItemCount(AdsStyles_Interstitial), 1);
    EXPECT_EQ(same.getLastTsWithId(kPoint), now());

    // The saved last_day now lies on an earlier day, so reading the same text drops the day counts
    // but keeps the totals.
    clock().advance(86400);
    AdsInfo later;
    ASSERT_TRUE(later.initWithJson(*gamedata::parse(expected)));
    EXPECT_EQ(later.getDayCountWithId(kPoint), 0);
    EXPECT_EQ(later.getTotalCountWithId(kPoint), 2);
}

// Counts at the top of their type stay there when a show adds one, and sums over points hold at
// the top instead of wrapping to a negative count that every limit would let through.
TEST_F(AdsTest, CountsAtTheirTopStayThereWhenShowsAddUp) {
    point(kPoint, AdsStyles_Video);
    point(kPoint + 1, AdsStyles_Video);
    const std::string t = std::to_string(now());
    // Hides the fixture's fake service of the same name; the test works on the model alone.
    AdsInfo ads;
    ASSERT_TRUE(
        ads.initWithJson(*gamedata::parse("{\"last_day\":" + t +
                                          ",\"total\":{\"9901\":1e308,\"9902\":2147483647},"
                                          "\"day_count\":{\"9901\":2147483647,\"9902\":5},\"item\":{\"1\":-3}}")));
    // 1e308 does not fit an int and is read as the highest one, and the negative item count below
    // is read as 0.
    EXPECT_EQ(ads.getTotalCountWithId(kPoint), 2147483647);
    EXPECT_EQ(ads.getItemCount(AdsStyles_Video), 0);
    ads.incCount(kPoint);
    ads.addItem(AdsStyles_Video);
    EXPECT_EQ(ads.getTotalCountWithId(kPoint), 2147483647);
    EXPECT_EQ(ads.getDayCountWithId(kPoint), 2147483647);
    EXPECT_EQ(ads.getItemCount(AdsStyles_Video), 1);
    // Both points stand at the top, so their sum would overflow; the day counts below add 5 to a
    // count already there.
    EXPECT_EQ(ads.getTotalCountWithStyle(AdsStyles_Video), 2147483647);
    EXPECT_EQ(ads.getDayCountWithStyle(AdsStyles_Video), 2147483647);
}

TEST_F(AdsTest, TheLowerLibrariesServiceReachesTheController) {
    point(kPoint, AdsStyles_Video);
    ASSERT_TRUE(AdsServicePort::installed());
    AdsService& service = AdsServicePort::get();
    EXPECT_TRUE(service.enabled(AdPoint{kPoint}, true));
    EXPECT_TRUE(service.enabled(AdPoint{kPoint}, false));
    // A listener hears every ad event while it listens, and nothing once it stopped.
    int owner = 0;
    std::vector<int> heard;
    service.listen(&owner, [&](int e) { heard.push_back(e); });
    std::vector<int> reported;
    service.show(AdPoint{kPoint}, [&](int e) { reported.push_back(e); });
    ads->report(3);
    ads->report(2);
    EXPECT_THAT(reported, ElementsAre(AdsEvent_Complete));
    // The next show completes after this, so heard must still hold just the one event at the end.
    service.stopListening(&owner);
    std::vector<std::pair<AdPoint, int>> named;
    service.showReportingPoint(AdPoint{kPoint}, [&](AdPoint p, int e) { named.push_back({p, e}); });
    ads->report(3);
    ads->report(2);
    EXPECT_THAT(named, ElementsAre(std::pair{AdPoint{kPoint}, 4}));
    EXPECT_THAT(heard, ElementsAre(AdsEvent_Complete));
}

TEST_F(AdsTest, LateReportOfAShowBeforeALogoutReachesNoShowOfTheNextController) {
    point(kPoint, AdsStyles_Video);
    show(kPoint);
    const FakeAds::Show old = ads->shows.back();
    EXPECT_EQ(waiting(), 1);
    // Dropping the controller with a show pending must also take down its waiting box, or the box
    // would stay with nobody to close it.
    OwnedControllers::drop(Controllers::ads);
    EXPECT_EQ(waiting(), 0);
    commerceControllers.make(Controllers::ads);
    // The new controller needs a pending show of its own when the old reports arrive; a mix-up
    // would complete and count it.
    show(kPoint);
    old.callback(3, old.tag);
    old.callback(2, old.tag);
    EXPECT_THAT(received, IsEmpty());
    EXPECT_EQ(Models::ads->getTotalCountWithId(kPoint), 0);
}
