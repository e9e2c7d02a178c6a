/*
 * Drives the resident controller through recruiting, posting, firing and expelling, and checks the
 * notices, boxes, resources and recorded calls that follow. Recruitment has two stages:
 * clickEmployType pays and fills employingResidents, then clickEmployResidents turns the ticked
 * candidates into residents, who can be given a post with setResidentWork. Notices and questions
 * have to be answered with ok() or cancel() before the next one is read from the top. Replacing a
 * worker and closing a chooser box finish a tick later, so those cases run frames before they look
 * at the result.
 */
#include "TowerControllerFixture.h"
#include "engine/Clock.h"
#include "engine/Settings.h"

using ::testing::ElementsAre;

namespace {

// Starts each case at a fixed time and without stored recruitment counters, so the counts and day
// numbers below are exact.
class ResidentControllerTest : public TowerControllerFixture {
protected:
    void SetUp() override {
        TowerControllerFixture::SetUp();
        clock = std::make_shared<engine::ManualClock>();
        // The value is in milliseconds: 20000 full days plus one hour. The hour keeps the time
        // clear of the day's edge.
        clock->set(int64_t(20000) * 86400 * 1000 + 3600 * 1000);
        engine::Clock::install(clock);
        // The settings are one shared instance, so counters left by an earlier test would
        // otherwise add to this one's.
        auto& settings = engine::Settings::instance();
        for (const char* key :
             {"employ_days_1", "employ_count_1", "employ_days_2", "employ_count_2", "employ_days_3", "employ_count_3"})
            settings.remove(key);
    }
    void TearDown() override {
        engine::Clock::install(nullptr);
        TowerControllerFixture::TearDown();
    }
    HumanResourceInfo& hr() const { return *Models::hr; }
    HouseInfo* house() const { return firstFloor<HouseInfo>(); }
    // Gives the stored number as it stands, or 0 if there is none. It does not compare the stored
    // day with the clock.
    int todayCount(int type) const {
        return engine::Settings::instance().getInt("employ_count_" + std::to_string(type), 0);
    }
    // A paid normal recruitment with enough gold, sinew and beds for its candidates.
    void recruitNormal() {
        // The starting house has two beds and this type brings three candidates. Without more room
        // the controller would stop at its question and no candidates would appear.
        house()->expandCapacity();
        setResource(ResourceId_Gold, 1000000);
        setResource(ResourceId_Sinew, 5);
        Controllers::resident->clickEmployType(nullptr, EmployType(1));
    }

    std::shared_ptr<engine::ManualClock> clock;
};

}  // namespace

TEST_F(ResidentControllerTest, OpeningRecruitmentReportsTheAdAndResumesPendingCandidates) {
    adsAvailable = true;
    Controllers::resident->clickEmploy(nullptr);
    EXPECT_NE(boxOf(1014), nullptr);
    EXPECT_THAT(statsEvents(), ElementsAre("10301 0 1 0 0"));
    // Closed here so that the later check for 1014 cannot find the box of the first tap.
    Controllers::box->closeAllBox();
    // With candidates pending, the same tap shows the result box 1013 instead of the offer 1014,
    // and the event is not reported a second time.
    hr().generateEmployResidents(EmployType(1), 2);
    Controllers::resident->clickEmploy(nullptr);
    EXPECT_NE(boxOf(1013), nullptr);
    EXPECT_EQ(boxOf(1014), nullptr);
    EXPECT_EQ(eventCount("10301"), 1);
}

TEST_F(ResidentControllerTest, FullBedsRefuseEveryType) {
    // Two residents fill the starting house.
    ASSERT_NE(hire(), nullptr);
    ASSERT_NE(hire(), nullptr);
    // The bed check comes before the advertisement: type 2 without one available would otherwise
    // answer with 30003, as a later case shows.
    for (int type : {1, 2, 3}) {
        Controllers::resident->clickEmployType(nullptr, EmployType(type));
        EXPECT_EQ(topText(), infoText(10017));
        ok();
    }
    EXPECT_EQ(eventCount("10302"), 0);
    EXPECT_TRUE(hr().employingResidents.empty());
}

TEST_F(ResidentControllerTest, MoreCandidatesThanBedsAsksFirstThenPaysGoldAndSinew) {
    setResource(ResourceId_Gold, 1000000);
    setResource(ResourceId_Sinew, 3);
    const long cost = hr().getEmployCost(EmployType(1));
    Controllers::resident->clickEmployType(nullptr, EmployType(1));
    EXPECT_EQ(topText(), infoText(10016));
    // Until the question is answered there are no candidates yet.
    EXPECT_TRUE(hr().employingResidents.empty());
    ok();
    // Three candidates for two beds is what raised the question; the player may accept it and
    // later pick fewer.
    EXPECT_EQ(hr().employingResidents.size(), 3u);
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), 1000000 - cost);
    // One sinew goes with the gold price: 3 - 1 = 2.
    EXPECT_EQ(user().getResourceCount(ResourceId_Sinew), 2);
    EXPECT_TRUE(calls.empty()) << "candidates are not hired until the player picks them";
    EXPECT_EQ(todayCount(1), 1);
    EXPECT_THAT(statsEvents(), ElementsAre("10302 0 1 0 0"));
}

TEST_F(ResidentControllerTest, NoSinewNoCandidates) {
    house()->expandCapacity();
    setResource(ResourceId_Gold, 1000000);
    // Gold and beds are sufficient, so the missing sinew is the one reason for the refusal. The
    // refused attempt must not count towards the day either.
    setResource(ResourceId_Sinew, 0);
    Controllers::resident->clickEmployType(nullptr, EmployType(1));
    EXPECT_TRUE(hr().employingResidents.empty());
    EXPECT_EQ(todayCount(1), 0);
}

TEST_F(ResidentControllerTest, AdRecruitmentSkipsTheBedQuestionAndGrantsOncePerShow) {
    // No advertisement is available yet, so this tap ends in a notice.
    Controllers::resident->clickEmployType(nullptr, EmployType(2));
    EXPECT_EQ(topText(), infoText(30003));
    ok();
    adsAvailable = true;
    Controllers::resident->clickEmployType(nullptr, EmployType(2));
    ASSERT_THAT(adsShown, ElementsAre(104));
    EXPECT_EQ(openBoxes(), 0u);
    // Closing the advertisement grants nothing; the reward waits for the completion event.
    adsCallback(AdsEvent_Close);
    EXPECT_TRUE(hr().employingResidents.empty());
    adsCallback(AdsEvent_Complete);
    // The second completion of the same show must be ignored: two candidates rather than four, and
    // a day count of 1.
    adsCallback(AdsEvent_Complete);
    EXPECT_EQ(hr().employingResidents.size(), 2u);
    EXPECT_EQ(todayCount(2), 1);
    EXPECT_EQ(eventCount("10303"), 2);
    EXPECT_EQ(eventCount("10304"), 1);
}

TEST_F(ResidentControllerTest, RecruitmentCountersStartAgainOnANewDay) {
    recruitNormal();
    EXPECT_EQ(todayCount(1), 1);
    // The candidates are dropped between rounds, so each recruitment starts from an empty list.
    hr().cancelEmploy();
    Controllers::resident->clickEmployType(nullptr, EmployType(1));
    EXPECT_EQ(todayCount(1), 2);
    hr().cancelEmploy();
    // One day in seconds, unlike the milliseconds given to set(). The clock now stands one hour
    // into day 20001.
    clock->advance(86400);
    Controllers::resident->clickEmployType(nullptr, EmployType(1));
    // The count of 2 belonged to the day before; it restarts and this recruitment makes it 1.
    EXPECT_EQ(todayCount(1), 1);
    // The default of -1 cannot be mistaken for a stored day.
    EXPECT_EQ(engine::Settings::instance().getInt("employ_days_1", -1), 20001);
}

TEST_F(ResidentControllerTest, HiringTheTickedCandidates) {
    // Generating on the model skips payment and the bed question, leaving just the choice to be
    // tested.
    hr().generateEmployResidents(EmployType(1), 3);
    BoxViewBase* box = Controllers::box->showBox(GameView::BOX_EMPLOY_RESULT);
    // Three ticked candidates do not fit into two beds. The refusal keeps them and the box, which
    // the next call still uses.
    Controllers::resident->clickEmployResidents(box, {0, 1, 2});
    EXPECT_EQ(topText(), infoText(10031));
    ok();
    EXPECT_EQ(hr().employingResidents.size(), 3u);
    // An empty choice closes the result box but keeps the candidates, so the player can come back
    // to them through clickEmploy.
    Controllers::resident->clickEmployResidents(box, {});
    EXPECT_EQ(topText(), infoText(10022));
    ok();
    EXPECT_EQ(boxOf(1013), nullptr);
    EXPECT_EQ(hr().employingResidents.size(), 3u);
    Controllers::resident->clickEmploy(nullptr);
    // The former box is gone, so the pointer must be fetched again before it is passed on.
    box = boxOf(1013);
    ASSERT_NE(box, nullptr);
    // Positions 0 and 2 are hired and the unticked candidate 1 is dropped, which leaves the list
    // empty. The hiring is recorded as one call for two residents.
    Controllers::resident->clickEmployResidents(box, {0, 2});
    EXPECT_EQ(hr().residents.size(), 2u);
    EXPECT_TRUE(hr().employingResidents.empty());
    EXPECT_THAT(calls, ElementsAre("employResidents 2"));
    EXPECT_EQ(boxOf(1013), nullptr);
}

TEST_F(ResidentControllerTest, CancellingDropsTheCandidatesAfterAsking) {
    hr().generateEmployResidents(EmployType(1), 3);
    BoxViewBase* box = Controllers::box->showBox(GameView::BOX_EMPLOY_RESULT);
    Controllers::resident->clickCancelEmploy(box);
    EXPECT_EQ(topText(), infoText(10029));
    // Declining leaves both the candidates and the box in place, so the same pointer serves for
    // the second attempt.
    cancel();
    EXPECT_EQ(hr().employingResidents.size(), 3u);
    Controllers::resident->clickCancelEmploy(box);
    ok();
    EXPECT_TRUE(hr().employingResidents.empty());
    EXPECT_EQ(boxOf(1013), nullptr);
}

// Adds a shop and two hired residents without posts, a and b, to the recruitment setup. Together
// they fill the starting house.
class ResidentPostTest : public ResidentControllerTest {
protected:
    void SetUp() override {
        ResidentControllerTest::SetUp();
        shop = makeShop();
        a = hire();
        b = hire();
        ASSERT_TRUE(shop && a && b);
    }
    // A worker must already have a post in the shop, since a shop without one refuses to start and
    // the order would stay null.
    void sell() {
        setResource(ResourceId_Goods, shop->getSellCostGoodsCount());
        Controllers::shop->clickStartSell(nullptr, shop);
        ASSERT_NE(shop->getOrder(), nullptr);
    }
    ShopInfo* shop = nullptr;
    ResidentInfo* a = nullptr;
    ResidentInfo* b = nullptr;
};

TEST_F(ResidentPostTest, ShopPostBoxPlacesTheChosenResident) {
    // Tapping the empty post makes the shop controller remember shop and post.
    // clickSelectResidentToPostion is given neither, so without this tap it would not know where
    // to place the resident.
    Controllers::shop->clickResident(nullptr, shop, ShopWorkerPostion_Seller);
    Controllers::box->closeAllBox();
    int uid = shop->getUid();
    BoxViewBase* box = Controllers::box->showBox(GameView::BOX_SHOP_EMPLOY, &uid);
    gamedata::PostLog<HouseStatus> house({3});
    Controllers::shop->clickSelectResidentToPostion(box, a);
    EXPECT_EQ(shop->getWorker(ShopWorkerPostion_Seller), a);
    EXPECT_EQ(house.count(3), 1);
    EXPECT_THAT(calls, ElementsAre("hireResident"));
    // The box is still open right after the choice and closes within the next frames.
    EXPECT_NE(boxOf(1008), nullptr);
    engine::test::runFrames(2);
    EXPECT_EQ(boxOf(1008), nullptr);
}

TEST_F(ResidentPostTest, MovingToTheOtherPostOfItsShop) {
    Controllers::resident->setResidentWork(nullptr, a, shop, ShopWorkerPostion_Buyer);
    // The same post again changes nothing and just brings a notice.
    Controllers::resident->setResidentWork(nullptr, a, shop, ShopWorkerPostion_Buyer);
    EXPECT_EQ(topText(), infoText(10018));
    ok();
    Controllers::resident->setResidentWork(nullptr, a, shop, ShopWorkerPostion_Seller);
    // The move frees the old post, so one resident does not hold both.
    EXPECT_EQ(shop->getWorker(ShopWorkerPostion_Buyer), nullptr);
    EXPECT_EQ(shop->getWorker(ShopWorkerPostion_Seller), a);
    EXPECT_EQ(a->shopIndex, ShopWorkerPostion_Seller);
}

TEST_F(ResidentPostTest, ReplacingAWorkerSendsTheFormerHome) {
    Controllers::resident->setResidentWork(nullptr, a, shop, ShopWorkerPostion_Buyer);
    // Drops the call recorded for the first posting, so the last check sees the replacement alone.
    calls.clear();
    gamedata::PostLog<HouseStatus> house({3, 4});
    Controllers::resident->setResidentWork(nullptr, b, shop, ShopWorkerPostion_Buyer);
    EXPECT_EQ(topText(), infoText(10020));
    ok();
    EXPECT_EQ(shop->getWorker(ShopWorkerPostion_Buyer), a);  // one tick later
    engine::test::runFrames(2);
    EXPECT_EQ(shop->getWorker(ShopWorkerPostion_Buyer), b);
    EXPECT_EQ(a->getShop(), nullptr);
    // Asserted first because the next line reads entry 0. That entry must be about the former
    // worker, ahead of what is posted for the new one.
    ASSERT_EQ(house.count(4), 1);
    EXPECT_EQ(house.entries[0].data.resident, a);
    // The exchange is recorded as a single call, with no separate firing of the former worker.
    EXPECT_THAT(calls, ElementsAre("hireResident replacing"));
}

TEST_F(ResidentPostTest, ASellingShopKeepsItsWorkers) {
    Controllers::resident->setResidentWork(nullptr, a, shop, ShopWorkerPostion_Buyer);
    // The sale starts after the posting, as it needs a worker; from here on each staff change
    // below has to be refused.
    sell();
    struct Case {
        std::function<void()> act;
        int text;
    } cases[] = {
        {[&] { Controllers::resident->setResidentWork(nullptr, a, shop, ShopWorkerPostion_Seller); }, 10021},
        {[&] { Controllers::resident->clickFireResident(nullptr, a); }, 10026},
        {[&] { Controllers::resident->clickExpelResident(nullptr, a); }, 10015},
        {[&] { Controllers::resident->setResidentWork(nullptr, b, shop, ShopWorkerPostion_Buyer); }, 10019},
    };
    for (auto& c : cases) {
        c.act();
        EXPECT_EQ(topText(), infoText(c.text));
        // Each notice is dismissed before the next action, since topText() reads the one on top.
        ok();
    }
    EXPECT_EQ(shop->getWorker(ShopWorkerPostion_Buyer), a);
    EXPECT_EQ(hr().residents.size(), 2u);
}

TEST_F(ResidentPostTest, FiringAsksAndReports) {
    // A resident without a post cannot be fired and gets a notice instead of the question.
    Controllers::resident->clickFireResident(nullptr, a);
    EXPECT_EQ(topText(), infoText(10037));
    ok();
    Controllers::resident->setResidentWork(nullptr, a, shop, ShopWorkerPostion_Buyer);
    calls.clear();
    Controllers::resident->clickFireResident(nullptr, a);
    EXPECT_EQ(topText(), infoText(10027));
    ok();
    EXPECT_EQ(a->getShop(), nullptr);
    EXPECT_THAT(calls, ElementsAre("fireResidents 1"));
}

TEST_F(ResidentPostTest, ExpellingAsksThenRemovesTheResident) {
    Controllers::resident->setResidentWork(nullptr, a, shop, ShopWorkerPostion_Buyer);
    Controllers::resident->clickResident(nullptr, a);
    BoxViewBase* detail = boxOf(1007);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(Controllers::resident->getCurrentResident(), a);
    // Kept before the expulsion, because the resident must not be read through its pointer
    // afterwards.
    const int id = a->getCfgId();
    Controllers::resident->clickExpelResident(detail, a);
    EXPECT_EQ(topText(), infoText(10014));
    ok();
    EXPECT_EQ(boxOf(1007), nullptr);
    EXPECT_FALSE(hr().getIsEmployedResident(id));
    // Expelling also empties the post the resident held and clears the current resident, so
    // neither refers to someone who has left.
    EXPECT_EQ(shop->getWorker(ShopWorkerPostion_Buyer), nullptr);
    EXPECT_EQ(Controllers::resident->getCurrentResident(), nullptr);
    EXPECT_EQ(calls.back(), "expelResidents");
}

TEST_F(ResidentPostTest, ShopChooserPlacesOrFreesTheCurrentResident) {
    Controllers::resident->clickWorkList(nullptr, a);
    // Checked before the next line follows the pointer. The box is opened with the resident's
    // configuration id.
    ASSERT_NE(standIn(1010), nullptr);
    EXPECT_EQ(std::get<box_args::Resident>(*standIn(1010)->typed).residentId, a->getCfgId());
    Controllers::resident->clickSelectResidentToPostion(boxOf(1010), shop, ShopWorkerPostion_Seller);
    EXPECT_EQ(shop->getWorker(ShopWorkerPostion_Seller), a);
    engine::test::runFrames(2);
    EXPECT_EQ(boxOf(1010), nullptr);
    Controllers::resident->clickWorkList(nullptr, a);
    // No shop together with the None post means taking the current resident off its post.
    Controllers::resident->clickSelectResidentToPostion(boxOf(1010), nullptr, ShopWorkerPostion_None);
    EXPECT_EQ(shop->getWorker(ShopWorkerPostion_Seller), nullptr);
    engine::test::runFrames(2);
    EXPECT_EQ(boxOf(1010), nullptr);
}

TEST_F(ResidentControllerTest, SinewPricedRecruitmentIsNotChargedTwice) {
    EmployCfg* cfg = cfgAt(Configures::employs, EmployType(1));
    const int original = cfg->cost_type;
    // The price is switched to sinew in the shared table and put back straight after the tap,
    // before the checks.
    cfg->cost_type = ResourceId_Sinew;
    house()->expandCapacity();
    const long cost = hr().getEmployCost(EmployType(1));
    setResource(ResourceId_Gold, 1000);
    // One more than the price: if the usual single sinew were taken on top, 0 would remain instead
    // of 1.
    setResource(ResourceId_Sinew, cost + 1);
    Controllers::resident->clickEmployType(nullptr, EmployType(1));
    cfg->cost_type = original;
    EXPECT_EQ(user().getResourceCount(ResourceId_Sinew), 1);
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), 1000);
    EXPECT_EQ(hr().employingResidents.size(), 3u);
}

TEST_F(ResidentPostTest, TheCurrentResidentIsLookedUpAgainAfterEveryLoad) {
    Controllers::resident->clickResident(nullptr, a);
    ASSERT_EQ(Controllers::resident->getCurrentResident(), a);
    // The id is copied because a does not outlive the load below.
    const int id = a->getCfgId();
    // A load replaces every resident: the one remembered is found again by its configuration id.
    auto withResident = Models::getSaveDoc();
    ASSERT_TRUE(Models::init(*withResident));
    ResidentInfo* again = Controllers::resident->getCurrentResident();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getCfgId(), id);
    EXPECT_EQ(again, Models::hr->getResident(id));
    // A save without it leaves no current resident.
    auto withoutResident = gamedata::readJson(gamedata::dataDir() + "config_default.json");
    ASSERT_TRUE(Models::init(*withoutResident));
    EXPECT_EQ(Controllers::resident->getCurrentResident(), nullptr);
}
