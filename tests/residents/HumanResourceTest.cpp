#include <gmock/gmock.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Clock.h"
#include "engine/Random.h"
#include "engine/Settings.h"
#include "engine/TestHooks.h"
#include "tower/HouseInfo.h"
#include "tests/player/PlayerFixture.h"

using gamedata::PostLog;
using ::testing::ElementsAre;

namespace {

class HumanResourceTest : public PlayerFixture {
protected:
    // Two houses (1 and 3 free beds) above the new-game tower's floors.
    void twoHouses() {
        auto doc = gamedata::readJson(gamedata::dataDir() + "config_default.json");
        auto& floors = (*doc)["building"]["floors"];
        auto& a = doc->GetAllocator();
        floors.PushBack(rapidjson::Value(
                            *gamedata::parse(R"({"number":5,"cfgId":20002,"isActivated":true,"employers":[null]})"), a),
                        a);
        floors.PushBack(
            rapidjson::Value(
                *gamedata::parse(R"({"number":6,"cfgId":20003,"isActivated":true,"employers":[null,null,null]})"), a),
            a);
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

// A draw picks a candidate by its place in its level's list: the list keeps id order, whether a
// load made it or configurations came back to it in any order.
TEST_F(HumanResourceTest, EveryLevelOfThePoolKeepsItsConfigurationsInIdOrder) {
    std::map<int, std::vector<int>> expected;
    for (auto& [id, cfg] : *Configures::residents)
        if (cfg->random && !Models::hr->getIsEmployedResident(id)) expected[cfg->level].push_back(id);
    std::map<int, std::vector<int>> pooled;
    for (auto [level, list] : Models::hr->hirePool)
        for (auto& [id, cfg] : list) {
            pooled[level].push_back(id);
            EXPECT_EQ(cfg, Configures::residents->at(id));
        }
    EXPECT_EQ(pooled, expected) << "as the load made it";

    struct Step {
        const char* name;
        int id;
        bool add;
        std::vector<int> after;
    };
    const Step steps[] = {
        {"into an empty list", 30, true, {30}},
        {"before the first", 10, true, {10, 30}},
        {"after the last", 50, true, {10, 30, 50}},
        {"between two", 20, true, {10, 20, 30, 50}},
        {"filed twice", 20, true, {10, 20, 30, 50}},
        {"taken from the middle", 30, false, {10, 20, 50}},
        {"taken when not filed", 40, false, {10, 20, 50}},
        {"the first taken", 10, false, {20, 50}},
    };
    // The levels share one list: the level before and the one after must keep theirs.
    HirePool pool;
    ResidentCfg* cfg = Configures::residents->begin()->second;
    ResidentCfg* other = std::next(Configures::residents->begin())->second;
    pool[3][5] = other;
    pool[1][60] = other;
    const HireLevel list = pool[2];
    auto idsOf = [](const HireLevel& level) {
        std::vector<int> ids;
        for (auto& [id, c] : level) ids.push_back(id);
        return ids;
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const std::size_t had = list.count(s.id);
        if (s.add) list[s.id] = cfg;
        else EXPECT_EQ(list.erase(s.id), had);
        EXPECT_EQ(idsOf(list), s.after);
        EXPECT_EQ(list.size(), s.after.size());
        EXPECT_EQ(list.count(s.id), s.add ? 1U : 0U);
        for (auto& [id, c] : list) EXPECT_EQ(c, cfg);
        EXPECT_EQ(idsOf(pool[1]), std::vector<int>{60});
        EXPECT_EQ(idsOf(pool[3]), std::vector<int>{5});
        EXPECT_EQ(pool[3].begin()->second, other);
    }

    // A copy is a pool of its own, and a level drawn empty stays listed, as the map of lists did.
    HirePool copy = pool;
    copy[2].erase(20);
    copy[2].erase(50);
    EXPECT_EQ(idsOf(pool[2]), (std::vector<int>{20, 50}));
    EXPECT_TRUE(copy[2].empty());
    std::vector<int> levels;
    for (auto [level, ids] : copy) levels.push_back(level);
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(copy.contains(4));
    EXPECT_TRUE(copy[4].empty());
    EXPECT_TRUE(copy.contains(4)) << "asking for a level files it";
    copy = pool;
    EXPECT_EQ(idsOf(copy[2]), (std::vector<int>{20, 50}));
    EXPECT_FALSE(copy.contains(4));
}

// A load lays the drawable configurations out by level, each level in id order, whether their
// levels are counted by offset or, too far apart for that, sorted; and the pool it gives files and
// takes configurations as one built a configuration at a time.
TEST(HirePoolAssign, LaysTheDrawableOnesOutByLevelInIdOrder) {
    struct Case {
        const char* name;
        std::vector<int> levels;  // of ids 1, 2, 3...
    };
    std::vector<int> many;
    for (int i = 0; i < 150; ++i) many.push_back((i * 7) % 12);  // more than the stack and the pool hold
    const Case cases[] = {
        {"levels close together", {3, 1, 2, 1, 6, 3, 2, 2, 1}},
        {"levels far apart", {1000, -7, 3, -7, 1000, 3, std::numeric_limits<int>::min(), 5}},
        {"the widest span", {std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 0}},
        {"one level", {4, 4, 4, 4}},
        {"nothing drawable", {}},
        {"many levels and configurations", many},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ResidentCfg> cfgs(c.levels.size());
        std::map<int, ResidentCfg*> table;
        for (std::size_t i = 0; i < cfgs.size(); ++i) {
            cfgs[i].id = static_cast<int>(i) + 1;
            cfgs[i].level = c.levels[i];
            table[cfgs[i].id] = &cfgs[i];
        }
        // Every third one is not drawable.
        auto drawable = [](int id, const ResidentCfg*) { return id % 3 != 0; };
        std::map<int, std::vector<int>> expected;
        for (auto& [id, cfg] : table)
            if (drawable(id, cfg)) expected[cfg->level].push_back(id);

        HirePool pool;
        ResidentCfg before;
        before.level = 99;
        pool[99][1] = &before;  // what the pool held before goes
        pool.assign(table, drawable);
        auto layout = [](HirePool& p) {
            std::map<int, std::vector<int>> out;
            // A level drawn empty stays listed.
            for (auto [level, list] : p)
                for (std::vector<int>& ids = out[level]; auto& [id, cfg] : list) {
                    ids.push_back(id);
                    EXPECT_EQ(cfg->id, id);
                    EXPECT_EQ(cfg->level, level);
                }
            return out;
        };
        EXPECT_EQ(layout(pool), expected);
        EXPECT_EQ(pool.empty(), expected.empty());
        if (expected.empty()) continue;

        // Taken from the lowest level and filed back, with the other levels left as they were.
        const int lowest = expected.begin()->first;
        const int first = expected.begin()->second.front();
        EXPECT_EQ(pool[lowest].erase(first), 1U);
        auto without = expected;
        without[lowest].erase(without[lowest].begin());
        HirePool copy = pool;
        EXPECT_EQ(layout(copy), without);
        copy[lowest][first] = &cfgs[static_cast<std::size_t>(first) - 1];
        EXPECT_EQ(layout(copy), expected);
        EXPECT_EQ(layout(pool), without) << "the copy is a pool of its own";
    }
}

TEST_F(HumanResourceTest, HiredResidentsFillHousesInFloorOrderFromTheListsEnd) {
    twoHouses();
    auto ids = randomIds(3);
    ASSERT_EQ(ids.size(), 3u);
    std::vector<std::unique_ptr<ResidentInfo>> list;
    for (int id : ids) {
        list.push_back(std::make_unique<ResidentInfo>());
        list.back()->initWithConfigure(Configures::residents->at(id));
    }
    ResidentInfo* a = list[0].get();
    ResidentInfo* b = list[1].get();
    ResidentInfo* c = list[2].get();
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
    const std::unique_ptr<ResidentInfo> out = Models::hr->expelResident(b);
    EXPECT_EQ(a->houseIndex, 0);
    EXPECT_FALSE(Models::hr->getIsEmployedResident(out->getCfgId()));
    EXPECT_TRUE(Models::hr->hirePool[out->getResidentCfg()->level].count(out->getCfgId()));

    rapidjson::Document doc;
    auto saved = Models::hr->getJsonValue(doc.GetAllocator());
    HumanResourceInfo back;
    back.initWithJson(*saved);
    EXPECT_EQ(back.residents.size(), 2u);
    EXPECT_EQ(back.getResident(a->getCfgId())->houseNumber, 6);
    EXPECT_FALSE(back.hirePool[a->getResidentCfg()->level].count(a->getCfgId()));
}

// Beds, posts and expelling find a resident by its configuration id: a saved register whose key
// says another id still holds the resident under its own, and expelling it takes it out of the
// register (before, it stayed registered under the key while the caller was handed it).
TEST_F(HumanResourceTest, ASavedResidentIsRegisteredUnderItsOwnIdWhateverItsKey) {
    const auto ids = randomIds(2);
    ASSERT_EQ(ids.size(), 2u);
    const int own = ids[0];
    const int key = ids[1];
    auto saved =
        gamedata::parse(R"({"residents":{")" + std::to_string(key) + R"(":{"cfgId":)" + std::to_string(own) + "}}}");
    HumanResourceInfo hr;
    ASSERT_TRUE(hr.initWithJson(*saved));
    ASSERT_EQ(hr.residents.size(), 1u);
    EXPECT_FALSE(hr.getIsEmployedResident(key));
    ResidentInfo* resident = hr.findResident(own);
    ASSERT_NE(resident, nullptr);
    EXPECT_EQ(resident->getCfgId(), own);
    EXPECT_FALSE(hr.hirePool[resident->getResidentCfg()->level].count(own)) << "a hired id is not drawn";

    const std::unique_ptr<ResidentInfo> out = hr.expelResident(resident);
    EXPECT_EQ(out.get(), resident);
    EXPECT_TRUE(hr.residents.empty());
    // One the register does not hold (no longer, or never) is not handed over again.
    EXPECT_EQ(hr.expelResident(out.get()), nullptr);
}

// Whichever random configurations a save has hired (the first, the last, neighbours), the pool
// holds every other one.
TEST_F(HumanResourceTest, ALoadPoolsEveryRandomConfigurationNotHired) {
    const std::vector<int> ids = randomIds(std::numeric_limits<std::size_t>::max());
    ASSERT_GE(ids.size(), 4u);
    const std::vector<std::vector<int>> hiredSets = {
        {}, {ids.front()}, {ids.back()}, {ids[0], ids[1], ids[2]}, {ids[1], ids[ids.size() - 2]}};
    for (const std::vector<int>& hired : hiredSets) {
        std::string members;
        for (int id : hired)
            members +=
                (members.empty() ? "\"" : ",\"") + std::to_string(id) + R"(":{"cfgId":)" + std::to_string(id) + "}";
        HumanResourceInfo hr;
        ASSERT_TRUE(hr.initWithJson(*gamedata::parse(R"({"residents":{)" + members + "}}")));
        ASSERT_EQ(hr.residents.size(), hired.size());
        std::vector<int> expected;
        for (auto& [id, cfg] : *Configures::residents)
            if (cfg->random && std::find(hired.begin(), hired.end(), id) == hired.end()) expected.push_back(id);
        std::vector<int> pooled;
        for (auto [level, list] : hr.hirePool)
            for (auto& [id, cfg] : list) pooled.push_back(id);
        std::sort(pooled.begin(), pooled.end());
        EXPECT_EQ(pooled, expected) << members;
    }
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
    for (const auto& r : Models::hr->employingResidents) EXPECT_EQ(r->houseIndex, -1);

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
    // Pinned numbers: 5 % gold a seller star, 4 % goods a buyer star, +50 % in the dream job and
    // +25 % in the dream industry, each cut to an integer.
    SystemCfg& system = *Configures::system;
    const int saved[] = {system.residentIncomeAddition, system.residentGoodsReduceAddition,
                         system.residentDreamJobAddition, system.residentDreamIndustryAddition};
    system.residentIncomeAddition = 5;
    system.residentGoodsReduceAddition = 4;
    system.residentDreamJobAddition = 50;
    system.residentDreamIndustryAddition = 25;
    ResidentInfo r;
    r.initWithConfigure(&cfg);
    EXPECT_EQ(r.getReceiveGoldAddition(), 15);  // no shop: 3 stars at 5 %
    auto doc = gamedata::readJson(gamedata::dataDir() + "config_default.json");
    auto& floors = (*doc)["building"]["floors"];
    floors.PushBack(
        rapidjson::Value(*gamedata::parse(R"({"number":5,"cfgId":10005,"isActivated":true})"), doc->GetAllocator()),
        doc->GetAllocator());
    floors.PushBack(
        rapidjson::Value(*gamedata::parse(R"({"number":6,"cfgId":10001,"isActivated":true})"), doc->GetAllocator()),
        doc->GetAllocator());
    loadSave(*doc);
    Models::building->getShop(5)->hireWorker(&r, ShopWorkerPostion_Seller);
    EXPECT_TRUE(r.getIsDreamJob());
    EXPECT_EQ(r.getReceiveGoldAddition(), 22) << "15 % raised by half: 22.5, cut to 22";
    Models::building->getShop(5)->fireWorker(ShopWorkerPostion_Seller);
    Models::building->getShop(6)->hireWorker(&r, ShopWorkerPostion_Buyer);
    EXPECT_FALSE(r.getIsDreamJob());
    EXPECT_TRUE(r.getIsDreamIndustry());
    EXPECT_EQ(r.getReduceGoodsAddition(), 10) << "2 stars at 4 % raised by a quarter";
    Models::building->getShop(6)->fireWorker(ShopWorkerPostion_Buyer);
    system.residentIncomeAddition = saved[0];
    system.residentGoodsReduceAddition = saved[1];
    system.residentDreamJobAddition = saved[2];
    system.residentDreamIndustryAddition = saved[3];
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

TEST_F(HumanResourceTest, ADailyRecruitmentCountAtItsLargestHoldsThere) {
    auto& settings = engine::Settings::instance();
    const int today = static_cast<int>(engine::Clock::instance().nowMillis() / 1000 / 86400);
    settings.setInt("employ_days_1", today);
    settings.setInt("employ_count_1", std::numeric_limits<int>::max());
    Models::hr->incTodayEmployCount(EmployType(1));
    EXPECT_EQ(settings.getInt("employ_count_1"), std::numeric_limits<int>::max());
}

// Four beds in all: a second record of a hired configuration takes no bed, what is left when
// the beds run out goes back to the pool, and a rewarded resident without a bed is skipped.
TEST_F(HumanResourceTest, NoResidentIsPlacedTwiceOrLeftWithoutAnOwner) {
    twoHouses();
    auto ids = randomIds(6);
    ASSERT_EQ(ids.size(), 6u);
    auto make = [](int id) {
        auto r = std::make_unique<ResidentInfo>();
        r->initWithConfigure(Configures::residents->at(id));
        return r;
    };
    ResidentCfg* first = Configures::residents->at(ids[0]);
    ASSERT_NE(Models::hr->employTargetCfgResident(first), nullptr);
    for (int id : ids) Models::hr->hirePool[Configures::residents->at(id)->level].erase(id);

    // The list's end is placed first: the duplicate of ids[0] comes right away.
    std::vector<std::unique_ptr<ResidentInfo>> list;
    for (int i : {1, 2, 3, 4, 0}) list.push_back(make(ids[static_cast<std::size_t>(i)]));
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
                EXPECT_EQ(Models::hr->findResident(r->getCfgId()), r) << "every bed points into the register";
            }
        }
    }
    EXPECT_EQ(placedBeds, 4);

    EXPECT_EQ(Models::hr->employTargetCfgResident(Configures::residents->at(ids[5])), nullptr);
    EXPECT_EQ(log.count("skipped"), 1u);
    EXPECT_FALSE(Models::hr->getIsEmployedResident(ids[5]));
}

// The weights by sort type: the sorted-by-stars orders put the stars above every job criterion,
// and the job criteria rank no job, then other jobs, then dream industry, then the dream job.
TEST(ResidentSortWeights, EachSortTypeWeighsTheCriteriaByTheTable) {
    const ResidentSortValues criteria[] = {ResidentSortValues_SellerStars,   ResidentSortValues_BuyerStars,
                                           ResidentSortValues_NoJob,         ResidentSortValues_OtherJob,
                                           ResidentSortValues_DreamIndustry, ResidentSortValues_DreamJob};
    struct Case {
        ResidentSortType type;
        int weights[6];
    } cases[] = {
        {ResidentSortType_Plain, {0, 0, 8, 4, 2, 1}},
        {ResidentSortType_SellerStars, {16, 0, 8, 4, 2, 1}},
        {ResidentSortType_BuyerStars, {0, 16, 8, 4, 2, 1}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE("type " + std::to_string(c.type) + " criterion " + std::to_string(i));
            EXPECT_EQ(ResidentInfo::getSortValueByType(c.type, criteria[i]), c.weights[i]);
        }
    }
    EXPECT_THROW(ResidentInfo::getSortValueByType(static_cast<ResidentSortType>(3), ResidentSortValues_NoJob),
                 std::out_of_range);
    EXPECT_THROW(ResidentInfo::getSortValueByType(ResidentSortType_Plain, static_cast<ResidentSortValues>(6)),
                 std::out_of_range);
}

// The hired residents come back in the order of the indices the player ticked, whichever bed each
// one found; a candidate named twice is hired once.
TEST_F(HumanResourceTest, SelectedCandidatesAreReturnedInIndexOrder) {
    twoHouses();
    auto ids = randomIds(4);
    ASSERT_EQ(ids.size(), 4u);
    struct Case {
        std::vector<int> indices;
        std::vector<int> expected;  // positions in the candidate list
    } cases[] = {{{0, 1, 2}, {0, 1, 2}}, {{2, 0, 3}, {2, 0, 3}}, {{3, 3, 1}, {3, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.indices));
        twoHouses();
        for (int id : ids) Models::hr->hirePool[Configures::residents->at(id)->level].erase(id);
        for (int id : ids) {
            Models::hr->employingResidents.push_back(std::make_unique<ResidentInfo>());
            Models::hr->employingResidents.back()->initWithConfigure(Configures::residents->at(id));
        }
        std::vector<int> expected;
        for (int at : c.expected) expected.push_back(ids[static_cast<std::size_t>(at)]);
        std::vector<int> got;
        for (ResidentInfo* r : Models::hr->employSelectedResidents(c.indices)) got.push_back(r->getCfgId());
        EXPECT_EQ(got, expected);
    }
}

// Level draws by per mille: with [600, 300, 100] a draw of 600 is level 1, 601 level 2 and 901
// level 3; type 3's last pass is level 4 without a draw; a pass whose level has no free
// configuration gives no candidate.
TEST_F(HumanResourceTest, CandidateLevelsFollowTheDrawBoundaries) {
    std::map<int, ResidentCfg*> byLevel;
    for (auto& [id, cfg] : *Configures::residents) {
        if (cfg->random && !dynamic_cast<FasciaResidentCfg*>(cfg) && !byLevel.count(cfg->level))
            byLevel[cfg->level] = cfg;
    }
    for (int level = 1; level <= 4; ++level) ASSERT_TRUE(byLevel.count(level)) << level;
    struct Case {
        const char* name;
        int type;
        unsigned long passes;
        std::vector<std::int64_t> draws;  // per pass: the level draw, then the pick within the level
        std::vector<int> freeLevels;
        std::vector<int> levels;  // of the candidates, highest first
    } cases[] = {
        {"boundaries", 1, 3, {600, 0, 601, 0, 901, 0}, {1, 2, 3}, {3, 2, 1}},
        {"firstAndLastPerMille", 1, 2, {1, 0, 1000, 0}, {1, 3}, {3, 1}},
        {"typeThreeLastPassIsLevelFour", 3, 2, {600, 0, 0}, {1, 4}, {4, 1}},
        // The second pass finds level 2 drawn empty: no pick, no candidate.
        {"fewerCandidatesThanPasses", 1, 3, {601, 0, 602, 901, 0}, {2, 3}, {3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Models::hr->cancelEmploy();
        EmployCfg* employ = cfgAt(Configures::employs, EmployType(c.type));
        const std::vector<int> saved = employ->probability;
        employ->probability = {600, 300, 100};
        auto savedPool = Models::hr->hirePool;
        Models::hr->hirePool.clear();
        for (int level : c.freeLevels) Models::hr->hirePool[level][byLevel[level]->id] = byLevel[level];
        engine::Random::install(std::make_shared<engine::ScriptedRandom>(c.draws));
        Models::hr->generateEmployResidents(EmployType(c.type), c.passes);
        std::vector<int> levels;
        for (const auto& r : Models::hr->employingResidents) levels.push_back(r->getResidentCfg()->level);
        EXPECT_EQ(levels, c.levels);
        Models::hr->cancelEmploy();
        Models::hr->hirePool = savedPool;
        employ->probability = saved;
    }
}

// A resident bought in the mall never goes into the pool of candidates when expelled; a drawn one does.
TEST_F(HumanResourceTest, AnExpelledMallResidentDoesNotReturnToThePool) {
    twoHouses();
    FasciaResidentCfg* mall = nullptr;
    for (auto& [id, cfg] : *Configures::fasciaResidents) {
        if (!Models::hr->getIsEmployedResident(id)) mall = cfg;
    }
    ASSERT_NE(mall, nullptr);
    const bool randomFlag = mall->random;
    mall->random = true;  // even one marked as drawable
    ResidentInfo* bought = Models::hr->employTargetCfgResident(mall);
    ASSERT_NE(bought, nullptr);
    PostLog<HRStatus> log({2});
    const std::unique_ptr<ResidentInfo> out = Models::hr->expelResident(bought);
    EXPECT_EQ(log.count(2), 1);
    EXPECT_FALSE(Models::hr->getIsEmployedResident(mall->id));
    EXPECT_FALSE(Models::hr->hirePool[mall->level].count(mall->id));
    mall->random = randomFlag;
}

// A save whose two houses carry each other's floor numbers, their residents the numbers the
// floors were saved with, and a third resident whose saved bed no house holds. Every floor is
// numbered by its place and every resident told its bed by the house that holds it, so an expel
// frees the expelled resident's own bed. Before, the resident of the lower house found the upper
// house by its number: expelling it freed its neighbour's bed and left its own record in its bed.
TEST_F(HumanResourceTest, ResidentsFindTheirBedsWhateverNumbersTheSaveGaveTheFloors) {
    const auto ids = randomIds(3);
    ASSERT_EQ(ids.size(), 3u);
    const std::string a = std::to_string(ids[0]), b = std::to_string(ids[1]), stray = std::to_string(ids[2]);
    auto doc = gamedata::readJson(gamedata::dataDir() + "config_default.json");
    auto& alloc = doc->GetAllocator();
    auto& floors = (*doc)["building"]["floors"];
    floors[2].CopyFrom(
        *gamedata::parse(R"({"number":5,"cfgId":20001,"isActivated":true,"employers":[)" + a + R"(,null]})"), alloc);
    floors[3].CopyFrom(
        *gamedata::parse(R"({"number":3,"cfgId":20002,"isActivated":true,"employers":[)" + b + R"(,null]})"), alloc);
    floors.PushBack(rapidjson::Value(*gamedata::parse(R"({"number":4,"cfgId":40001,"isActivated":true})"), alloc),
                    alloc);
    (*doc)["hr"].CopyFrom(
        *gamedata::parse(R"({"residents":{")" + a + R"(":{"cfgId":)" + a + R"(,"houseNumber":5,"houseIndex":0},")" + b +
                         R"(":{"cfgId":)" + b + R"(,"houseNumber":3,"houseIndex":0},")" + stray + R"(":{"cfgId":)" +
                         stray + R"(,"houseNumber":4,"houseIndex":1}}})"),
        alloc);
    loadSave(*doc);
    for (int n = 1; n <= Models::building->getFloorCount(); ++n)
        EXPECT_EQ(Models::building->getFloor(n)->getNumber(), n);
    HouseInfo* lower = Models::building->getHouse(3);
    HouseInfo* upper = Models::building->getHouse(4);
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    ResidentInfo* first = Models::hr->findResident(ids[0]);
    ResidentInfo* second = Models::hr->findResident(ids[1]);
    ResidentInfo* homeless = Models::hr->findResident(ids[2]);
    ASSERT_TRUE(first && second && homeless);
    EXPECT_EQ(first->getHouse(), lower);
    EXPECT_EQ(second->getHouse(), upper);
    EXPECT_EQ(homeless->getHouse(), nullptr);
    EXPECT_EQ(homeless->houseNumber, 0);

    // Expelling the stray resident frees no one's bed; expelling the first frees its own.
    Models::hr->expelResident(homeless);
    EXPECT_EQ(upper->getBeds()[0], second);
    const std::unique_ptr<ResidentInfo> out = Models::hr->expelResident(first);
    ASSERT_EQ(out.get(), first);
    EXPECT_EQ(lower->getBeds()[0], nullptr);
    EXPECT_EQ(upper->getBeds()[0], second);
    EXPECT_EQ(second->getHouse(), upper);

    // The next store holds what the floors hold.
    rapidjson::Document stored;
    auto saved = Models::hr->getJsonValue(stored.GetAllocator());
    EXPECT_EQ((*saved)["residents"][b.c_str()]["houseNumber"].GetInt(), 4);
    auto tower = Models::building->getJsonValue(stored.GetAllocator());
    EXPECT_EQ((*tower)["floors"][2]["number"].GetInt(), 3);
    EXPECT_EQ((*tower)["floors"][3]["number"].GetInt(), 4);
}
