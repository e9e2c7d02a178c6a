#include <gmock/gmock.h>

#include "engine/Random.h"
#include "engine/Settings.h"
#include "engine/TestHooks.h"
#include "tower/HouseInfo.h"
#include "tests/player/PlayerFixture.h"

using ::testing::ElementsAre;
using gamedata::PostLog;

namespace {

class HumanResourceTest : public PlayerFixture {
protected:
    // Two houses (1 and 3 free beds) above the new-game tower's floors.
    void twoHouses() {
        auto doc = gamedata::readJson(gamedata::dataDir() + "config_default.json");
        auto& floors = (*doc)["building"]["floors"];
        auto& a = doc->GetAllocator();
        floors.PushBack(rapidjson::Value(*gamedata::parse(R"({"number":5,"cfgId":20002,"isActivated":true,"employers":[null]})"), a), a);
        floors.PushBack(rapidjson::Value(*gamedata::parse(R"({"number":6,"cfgId":20003,"isActivated":true,"employers":[null,null,null]})"), a), a);
        for (auto& f : floors.GetArray()) {
            if (f["cfgId"].GetInt() == 20001) f["employers"].SetArray();  // the first house is full: no beds
        }
        loadSave(*doc);
    }
    std::vector<int> randomIds(std::size_t n) {
        std::vector<int> ids;
        for (auto& [id, cfg] : *Configures::residents) {
            if (cfg->random && !dynamic_cast<FasciaResidentCfg*>(cfg) && ids.size() < n) ids.push_back(id);
        }
        return ids;
    }
};

}  // namespace

TEST_F(HumanResourceTest, HiredResidentsFillHousesInFloorOrderFromTheListsEnd) {
    twoHouses();
    auto ids = randomIds(3);
    ASSERT_EQ(ids.size(), 3u);
    std::vector<ResidentInfo*> list;
    for (int id : ids) {
        auto* r = new ResidentInfo();
        r->initWithConfigure(Configures::residents->at(id));
        list.push_back(r);
    }
    ResidentInfo* a = list[0];
    ResidentInfo* b = list[1];
    ResidentInfo* c = list[2];
    PostLog<HRStatus> log({1});
    Models::hr->employResidents(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(c->houseNumber, 5);
    EXPECT_EQ(c->houseIndex, 0);
    EXPECT_EQ(b->houseNumber, 6);
    EXPECT_EQ(b->houseIndex, 0);
    EXPECT_EQ(a->houseIndex, 1);
    EXPECT_EQ(log.count(1), 1);
    EXPECT_EQ(Models::hr->residents.size(), 3u);
    EXPECT_EQ(Models::hr->getResidentCapacity(), 4u);

    // Expelling packs the beds and gives a random configuration back to the pool.
    ResidentInfo* out = Models::hr->expelResident(b);
    EXPECT_EQ(a->houseIndex, 0);
    EXPECT_FALSE(Models::hr->getIsEmployedResident(out->getCfgId()));
    EXPECT_TRUE(Models::hr->hirePool[out->getResidentCfg()->level].count(out->getCfgId()));
    delete out;

    rapidjson::Document doc;
    auto saved = Models::hr->getJsonValue(doc.GetAllocator());
    HumanResourceInfo back;
    back.initWithJson(*saved);
    EXPECT_EQ(back.residents.size(), 2u);
    EXPECT_EQ(back.getResident(a->getCfgId())->houseNumber, 6);
    EXPECT_FALSE(back.hirePool[a->getResidentCfg()->level].count(a->getCfgId()));
}

TEST_F(HumanResourceTest, CandidatesAreDrawnByLevelAndSavedPending) {
    EmployCfg* employ = Configures::employs->at(EmployType(1));
    ASSERT_FALSE(employ->probability.empty());
    // Level 1 for every pass: draw 1 picks level 1, then index 0 of that level.
    engine::Random::install(std::make_shared<engine::ScriptedRandom>(std::vector<int64_t>{1, 0, 1, 0}));
    const std::size_t levelOne = Models::hr->hirePool[1].size();
    Models::hr->generateEmployResidents(EmployType(1), 2);
    ASSERT_EQ(Models::hr->employingResidents.size(), std::min<std::size_t>(2, levelOne));
    EXPECT_EQ(Models::hr->hirePool[1].size(), levelOne - Models::hr->employingResidents.size());
    for (ResidentInfo* r : Models::hr->employingResidents) EXPECT_EQ(r->houseIndex, -1);

    rapidjson::Document doc;
    auto saved = Models::hr->getJsonValue(doc.GetAllocator());
    EXPECT_EQ((*saved)["employingResidents"][0].MemberCount(), 1u);  // a candidate is its cfgId alone
    HumanResourceInfo back;
    back.initWithJson(*saved);
    const int pending = back.employingResidents[0]->getCfgId();
    EXPECT_FALSE(back.hirePool[1].count(pending));
    back.cancelEmploy();
    EXPECT_TRUE(back.hirePool[1].count(pending));
    EXPECT_TRUE(back.employingResidents.empty());
}

TEST_F(HumanResourceTest, AResidentRewardTakesABedOnce) {
    auto ids = randomIds(1);
    ResidentCfg* cfg = Configures::residents->at(ids[0]);
    ResidentInfo* r = Models::hr->employTargetCfgResident(cfg);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->houseNumber, 3);
    EXPECT_FALSE(Models::hr->hirePool[cfg->level].count(cfg->id));
    EXPECT_EQ(Models::hr->employTargetCfgResident(cfg), r);  // already hired: kept, not doubled
    EXPECT_EQ(Models::hr->residents.size(), 1u);
}

TEST_F(HumanResourceTest, ShopBonusesFollowDreamJobAndIndustry) {
    ResidentCfg cfg;
    cfg.id = 99;
    cfg.seller = 3;
    cfg.buyer = 2;
    cfg.dream_job = 10005;
    cfg.dream_industry = 1;
    const int income = Configures::system->residentIncomeAddition;
    ResidentInfo r;
    r.initWithConfigure(&cfg);
    EXPECT_EQ(r.getReceiveGoldAddition(), 3 * income);  // no shop
    auto doc = gamedata::readJson(gamedata::dataDir() + "config_default.json");
    auto& floors = (*doc)["building"]["floors"];
    floors.PushBack(rapidjson::Value(*gamedata::parse(R"({"number":5,"cfgId":10005,"isActivated":true})"), doc->GetAllocator()), doc->GetAllocator());
    floors.PushBack(rapidjson::Value(*gamedata::parse(R"({"number":6,"cfgId":10001,"isActivated":true})"), doc->GetAllocator()), doc->GetAllocator());
    loadSave(*doc);
    auto expected = [](int base, int raise) {
        return static_cast<int>(static_cast<float>(base * raise) / 100.0f + static_cast<float>(base));
    };
    Models::building->getShop(5)->hireWorker(&r, ShopWorkerPostion_Seller);
    EXPECT_TRUE(r.getIsDreamJob());
    EXPECT_EQ(r.getReceiveGoldAddition(), expected(3 * income, Configures::system->residentDreamJobAddition));
    Models::building->getShop(5)->fireWorker(ShopWorkerPostion_Seller);
    Models::building->getShop(6)->hireWorker(&r, ShopWorkerPostion_Buyer);
    EXPECT_FALSE(r.getIsDreamJob());
    EXPECT_TRUE(r.getIsDreamIndustry());
    EXPECT_EQ(r.getReduceGoodsAddition(),
              expected(2 * Configures::system->residentGoodsReduceAddition, Configures::system->residentDreamIndustryAddition));
    Models::building->getShop(6)->fireWorker(ShopWorkerPostion_Buyer);
    // 3 stars at 5 % in the dream job at 50 %: 22.5, cut to 22
    EXPECT_EQ(expected(15, 50), 22);
}

TEST_F(HumanResourceTest, DailyRecruitmentCounters) {
    auto& settings = engine::Settings::instance();
    settings.remove("employ_days_1");
    settings.remove("employ_count_1");
    Models::hr->incTodayEmployCount(EmployType(1));
    Models::hr->incTodayEmployCount(EmployType(1));
    EXPECT_EQ(settings.getInt("employ_count_1"), 2);
    engine::Clock::install(std::make_shared<engine::ManualClock>((1'700'000'000LL + 86400) * 1000));
    Models::hr->incTodayEmployCount(EmployType(1));
    EXPECT_EQ(settings.getInt("employ_count_1"), 1);
    EXPECT_EQ(settings.getInt("employ_days_1"), static_cast<int>((1'700'000'000LL + 86400) / 86400));
}

// Four beds in all: a second record of a hired configuration takes no bed, what is left when
// the beds run out goes back to the pool, and a rewarded resident without a bed is skipped.
TEST_F(HumanResourceTest, NoResidentIsPlacedTwiceOrLeftWithoutAnOwner) {
    twoHouses();
    auto ids = randomIds(6);
    ASSERT_EQ(ids.size(), 6u);
    auto make = [](int id) {
        auto* r = new ResidentInfo();
        r->initWithConfigure(Configures::residents->at(id));
        return r;
    };
    ResidentCfg* first = Configures::residents->at(ids[0]);
    ASSERT_NE(Models::hr->employTargetCfgResident(first), nullptr);
    for (int id : ids) Models::hr->hirePool[Configures::residents->at(id)->level].erase(id);

    // The list's end is placed first: the duplicate of ids[0] comes right away.
    std::vector<ResidentInfo*> list{make(ids[1]), make(ids[2]), make(ids[3]), make(ids[4]), make(ids[0])};
    engine::test::LogCapture log;
    Models::hr->employResidents(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(Models::hr->residents.size(), 4u) << "the first reward and three more fill the four beds";
    EXPECT_EQ(log.count("already hired"), 1u);
    EXPECT_EQ(log.count("released"), 1u);
    const int released = ids[1];
    EXPECT_FALSE(Models::hr->getIsEmployedResident(released));
    EXPECT_TRUE(Models::hr->hirePool[Configures::residents->at(released)->level].count(released))
        << "the one without a bed can be drawn again";
    int placedBeds = 0;
    for (FloorInfoBase* f : Models::building->getFloorList()) {
        if (auto* house = dynamic_cast<HouseInfo*>(f)) {
            for (ResidentInfo* r : house->getBeds()) {
                if (!r) continue;
                ++placedBeds;
                EXPECT_EQ(Models::hr->residents.at(r->getCfgId()), r) << "every bed points into the register";
            }
        }
    }
    EXPECT_EQ(placedBeds, 4);

    EXPECT_EQ(Models::hr->employTargetCfgResident(Configures::residents->at(ids[5])), nullptr);
    EXPECT_EQ(log.count("skipped"), 1u);
    EXPECT_FALSE(Models::hr->getIsEmployedResident(ids[5]));
}
