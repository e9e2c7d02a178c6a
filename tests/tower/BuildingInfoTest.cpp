/*
 * Checks the tower model, BuildingInfo: loading and saving, floor prices, building stages,
 * decorating and turning back floors, runs of cooperating shops, moves and queries. Towers are
 * built from JSON text; towerWith adds the given floors above three of its own, so they are
 * numbered from 4. A PostLog records the posts of the listed codes and has to exist before the
 * action under test. Two counters recur: the price key follows the number of floors, while the
 * stage follows the floors that are no longer rough, and both stop at the last record of their
 * table.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "TowerFixture.h"
#include "tower/TowerStatus.h"

using gamedata::PostLog;
using ::testing::ElementsAre;

namespace {

using BuildingTest = TowerFixture;

// Keeps the order of the input, so the ElementsAre checks on it test the order of a run as well as
// its members.
std::vector<int> numbers(const std::vector<FloorInfoBase*>& floors) {
    std::vector<int> out;
    for (auto* f : floors) out.push_back(f->getNumber());
    return out;
}

// Matches by configuration id, so it finds a design whichever object stands for it.
bool inList(const std::vector<BuildableFloorInfo*>& list, int cfgId) {
    return std::any_of(list.begin(), list.end(), [&](BuildableFloorInfo* b) { return b->cfg->id == cfgId; });
}

}  // namespace

TEST_F(BuildingTest, NewGameSaveReadsAndWritesBackTheSameMember) {
    auto doc = gamedata::readJson(gamedata::dataDir() + "config_default.json");
    ASSERT_TRUE(doc);
    rapidjson::Value& member = (*doc)["building"];
    auto* b = new BuildingInfo();
    TowerModel::building = b;
    ASSERT_TRUE(b->initWithJson(member));

    EXPECT_EQ(b->getFloorCount(), 4);
    EXPECT_NE(b->getWarehouse(), nullptr);
    EXPECT_NE(b->getVIPRoom(), nullptr);
    EXPECT_NE(b->getHouse(3), nullptr);
    // Floor 3 exists but is a house, so the shop getter gives null. A number outside the tower
    // throws instead, as getShop(6) does in the moving test.
    EXPECT_EQ(b->getShop(3), nullptr);
    EXPECT_EQ(b->getFloorCount(FloorType_Rough), 1);
    EXPECT_EQ(b->getValidFloorCount(), 3);  // the rough floor does not count
    EXPECT_EQ(b->getNextFloorPrice()->id, 4);
    ASSERT_NE(b->getElevator(), nullptr);

    // Declared before `value` because its allocator holds the written tree and has to outlive it.
    rapidjson::Document written;
    auto value = b->getJsonValue(written.GetAllocator());
    EXPECT_EQ((*value)["floorTotal"].GetInt(), 4);
    // floorTotal is checked on its own above and dropped from both sides, leaving the comparison
    // to the remaining members. rapidjson compares objects regardless of member order, so the
    // reordering RemoveMember may cause doesn't matter.
    value->RemoveMember("floorTotal");
    member.RemoveMember("floorTotal");
    EXPECT_TRUE(*value == member);
}

// Zero floors is a valid tower: both tables have a record with key 0, and the elevator is null, so
// callers have to allow for a tower without one.
TEST_F(BuildingTest, EmptyTowerStandsAtTheFirstStageAndPrice) {
    auto* b = loadTower(R"({"roofId":0,"basementId":0,"floors":[]})");
    EXPECT_EQ(b->getStage()->id, 0);
    EXPECT_EQ(b->getNextFloorPrice()->id, 0);
    EXPECT_EQ(b->getElevator(), nullptr);
}

TEST_F(BuildingTest, MissingFloorConfigurationIsADataError) {
    auto* b = new BuildingInfo();
    TowerModel::building = b;
    auto doc = gamedata::parse(R"({"floors":[{"number":1,"cfgId":12345}]})");
    try {
        b->initWithJson(*doc);
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        // The whole text is compared, including the two blanks after the colon, so an out_of_range
        // with other wording fails the test.
        EXPECT_STREQ(e.what(), "map::at:  key not found");
    }
}

TEST_F(BuildingTest, RoofFloorsFollowTheFloorPriceTable) {
    auto* b = towerWith("");
    PostLog<BuildingStatus> log({0, 1});
    // Kept to show that the price itself moves on, and not just the key, when the tower grows from
    // 3 floors to 4.
    const int64_t before = b->getNextFloorPrice()->gold;
    EXPECT_EQ(b->getNextFloorPrice()->id, 3);

    RoughInfo* rough = b->createRough();
    // A new rough floor goes on top, numbered one above the old count, and is active at once.
    EXPECT_EQ(rough->getNumber(), 4);
    EXPECT_TRUE(rough->getIsActivated());
    EXPECT_EQ(b->getFloorCount(), 4);
    EXPECT_EQ(b->getNextFloorPrice()->id, 4);
    EXPECT_EQ(b->getNextFloorPrice()->gold, cfgAt(Configures::buildNewFloor, 4)->gold);
    EXPECT_NE(b->getNextFloorPrice()->gold, before);
    EXPECT_TRUE(ModelBaseInfo::_bDirty);
    // One call posts both codes in this order, and the first already carries the new floor.
    EXPECT_THAT(log.codes(), ElementsAre(0, 1));
    EXPECT_EQ(log.entries[0].data.floor, rough);
    EXPECT_EQ(log.entries[0].sender, b);

    // One gold short is refused and the exact price is enough, so the comparison includes
    // equality.
    resources[ResourceId_Gold] = b->getNextFloorPrice()->gold - 1;
    EXPECT_FALSE(b->getIsAbleToBuildFloor());
    resources[ResourceId_Gold] += 1;
    EXPECT_TRUE(b->getIsAbleToBuildFloor());
}

TEST_F(BuildingTest, PriceStaysAtTheLastRecord) {
    // The tower is filled with rough floors up to number last + 2, two past the highest price key.
    // The price has to stay at the last record both on loading and when one more floor is created.
    const int last = Configures::buildNewFloor->rbegin()->first;
    std::string floors;
    for (int n = 4; n <= last + 2; ++n) {
        if (n > 4) floors += ",";
        floors += floor(n, 40001);
    }
    auto* b = towerWith(floors);
    EXPECT_EQ(b->getNextFloorPrice()->id, last);
    b->createRough();
    EXPECT_EQ(b->getNextFloorPrice()->id, last);
}

TEST_F(BuildingTest, CreatingRoughFloorsUnlocksDesignsInOrder) {
    auto* b = towerWith("");
    // References into the building's own lists, so the checks after createRough see them as
    // updated in place.
    auto& shops = b->getBuildableFloors().at(DecorateFloorType_Shop);
    auto& houses = b->getBuildableFloors().at(DecorateFloorType_House);
    EXPECT_FALSE(inList(houses, 20001));  // built
    EXPECT_TRUE(inList(houses, 20002));
    EXPECT_FALSE(inList(shops, 10101));  // sold in the mall
    auto sorted = [](const std::vector<BuildableFloorInfo*>& list) {
        return std::is_sorted(list.begin(), list.end(), BuildingInfo::floorSortFunc);
    };
    EXPECT_TRUE(sorted(shops));
    auto unlockedCount = [&] {
        return std::count_if(shops.begin(), shops.end(), [](BuildableFloorInfo* f) { return f->unlocked; });
    };
    const auto before = unlockedCount();
    // Going from 3 floors to 4 opens the designs whose unlock is 4, and the lower ones stay open.
    // The lists have to be in floorSortFunc order again afterwards, which is checked once more
    // below.
    b->createRough();  // price key 4 now: the designs with unlock 4 open
    EXPECT_GT(unlockedCount(), before);
    for (auto* f : shops) EXPECT_EQ(f->unlocked, f->unlock <= 4) << f->cfg->id;
    EXPECT_TRUE(sorted(shops));
}

// The lists by type read as the map of lists did: houses then shops, and no list for another type.
TEST_F(BuildingTest, TheBuildableListsAreTheHousesAndTheShops) {
    auto* b = towerWith("");
    const BuildableLists& lists = b->getBuildableFloors();
    // Collected by iterating, so the order of the types is tested too: houses come before shops.
    std::vector<DecorateFloorType> types;
    for (const auto& [type, list] : lists) types.push_back(type);
    EXPECT_EQ(types, (std::vector<DecorateFloorType>{DecorateFloorType_House, DecorateFloorType_Shop}));
    struct Case {
        int cfgId;
        DecorateFloorType type;
    };
    for (const Case& c : {Case{20002, DecorateFloorType_House}, Case{10001, DecorateFloorType_Shop}}) {
        SCOPED_TRACE(c.cfgId);
        // Addresses are compared, not contents: at(), find() and getBuildableVector() have to lead
        // to the same list, or a change made through one would not show in the others.
        EXPECT_EQ(&lists.at(c.type), b->getBuildableVector(cfgAt(Configures::floors, c.cfgId)));
        ASSERT_NE(lists.find(c.type), lists.end());
        EXPECT_EQ(&lists.find(c.type)->second, &lists.at(c.type));
        EXPECT_TRUE(inList(lists.at(c.type), c.cfgId));
    }
    // A type without a list is reported in two ways: find() gives end(), at() throws.
    EXPECT_EQ(lists.find(DecorateFloorType_Specialty), lists.end());
    EXPECT_THROW(lists.at(DecorateFloorType_Specialty), std::out_of_range);
}

TEST_F(BuildingTest, DecorationRunsToTheTargetFloor) {
    auto* b = towerWith(floor(4, 40001));
    auto& shops = b->getBuildableFloors().at(DecorateFloorType_Shop);
    // The iterator is only good until decorateRough, which takes the design out of this list.
    auto it = std::find_if(shops.begin(), shops.end(), [](BuildableFloorInfo* f) { return f->cfg->id == 10001; });
    ASSERT_NE(it, shops.end());
    // Taken before the start, because decorateRough moves the building on to the next stage, while
    // the floor's time and stage key come from the stage it started in.
    BuildingCfg* stage = b->getStage();
    PostLog<BuildingStatus> log({2, 3});
    BuildingEvent started;
    NotificationManager::getInstance()
        ->getImpl(BuildingStatus_DecorateStarted)
        ->addObserver(
            BuildingStatus_DecorateStarted,
            [&](const BuildingStatus&, BuildingInfo*, const BuildingEvent& event) { started = event; }, this, nullptr,
            PRIORITY_NORMAL);

    auto* rough = static_cast<RoughInfo*>(b->getFloor(4));
    DecoratingFloorInfo* d = b->decorateRough(rough, *it);
    // The decorating floor is a new object that takes the place of the rough one in slot 4.
    // `rough` serves only for comparing pointers from here on.
    EXPECT_EQ(b->getFloor(4), d);
    EXPECT_EQ(d->getTotalTime(), stage->time);
    EXPECT_EQ(d->getStageKey(), stage->id);
    EXPECT_EQ(b->getStage(), stage->next);
    EXPECT_FALSE(inList(shops, 10001));
    EXPECT_TRUE(b->getIsDecoratingFloor());
    ASSERT_EQ(log.count(2), 1);
    EXPECT_EQ(started.floor, rough);
    EXPECT_EQ(started.successor, d);

    // Stops one second short: with a stage time of 60 that is 59 seconds, 1 left and no finish
    // posted. The next second completes it.
    gamedata::runSeconds(static_cast<int>(stage->time) - 1);
    EXPECT_EQ(log.count(3), 0);
    EXPECT_EQ(d->getDecorateLeftTime(), 1);
    gamedata::runSeconds(1);
    ASSERT_EQ(log.count(3), 1);
    // Finishing swaps the object in the slot again, so the shop is fetched anew. It starts at
    // level 1 and still has to be activated.
    auto* shop = b->getShop(4);
    ASSERT_NE(shop, nullptr);
    EXPECT_FALSE(shop->getIsActivated());
    EXPECT_EQ(shop->getFloorCfg()->id, 10001);
    EXPECT_EQ(shop->getShopLevel(), 1);
    EXPECT_FALSE(b->getIsDecoratingFloor());
    EXPECT_EQ(b->getStage(), stage->next);  // the stage moved at the start only
    // More seconds must not finish the same floor twice.
    gamedata::runSeconds(3);
    EXPECT_EQ(log.count(3), 1);
}

TEST_F(BuildingTest, DecorationIntoEachKind) {
    // One shop and one house, since the finished floor's class depends on the target's kind.
    for (int target : {10002, 20002}) {
        // Clears the first target's tower and its state, so the second round starts from the same
        // point.
        gamedata::resetWorld();
        auto* b = towerWith(floor(4, 40001));
        FloorCfg* cfg = cfgAt(Configures::floors, target);
        // It shares its configuration with a listed design but is another object. The count at the
        // end of the loop is still 1, so removal goes by the object and not by its configuration.
        BuildableFloorInfo mall(cfg, true);  // a design not in the lists: nothing is removed
        auto* d = b->decorateRough(static_cast<RoughInfo*>(b->getFloor(4)), &mall);
        // Completes the decoration without running the clock.
        d->fastDecorate();
        FloorInfoBase* done = b->getFloor(4);
        EXPECT_EQ(done->getFloorCfg(), cfg);
        EXPECT_EQ(done->getFloorType(), cfg->kind);
        EXPECT_FALSE(done->getIsActivated());
        if (cfg->kind == FloorType_House) {
            EXPECT_EQ(static_cast<HouseInfo*>(done)->getBeds().size(), static_cast<std::size_t>(cfg->capacity_init));
        }
        // the design is still listed once: it was not taken from the list
        EXPECT_EQ(std::count_if(b->getBuildableVector(cfg)->begin(), b->getBuildableVector(cfg)->end(),
                                [&](BuildableFloorInfo* f) { return f->cfg == cfg; }),
                  1);
    }
}

// A load's designs lie in one block, one given back by turning a floor back is a heap object of its
// own: taking either out of the lists, and a second load over both, free each as it was made.
TEST_F(BuildingTest, DesignsOfALoadAndOnesGivenBackAreTakenAndLoadedAgain) {
    auto* b = towerWith(floor(4, 10001) + "," + floor(5, 40001));
    FloorCfg* built = cfgAt(Configures::floors, 10001);
    auto* shops = b->getBuildableVector(built);
    // Searches the list again on each call, so it can be used before and after changes; null means
    // the design is not on offer.
    auto designOf = [&](int cfgId) {
        auto it =
            std::find_if(shops->begin(), shops->end(), [&](BuildableFloorInfo* d) { return d->cfg->id == cfgId; });
        return it == shops->end() ? nullptr : *it;
    };
    ASSERT_EQ(designOf(10001), nullptr);
    BuildableFloorInfo* loaded = designOf(10002);
    ASSERT_NE(loaded, nullptr);
    // Reference count for the steps below: turning the shop back makes it listed + 1, and
    // decorating into two designs then makes it listed - 1.
    const std::size_t listed = shops->size();

    // The returned old floor isn't kept, so the shop is destroyed at the end of this statement.
    b->redecorateFloor(b->getShop(4), nullptr);
    BuildableFloorInfo* givenBack = designOf(10001);
    ASSERT_NE(givenBack, nullptr);
    EXPECT_EQ(shops->size(), listed + 1);
    EXPECT_EQ(designOf(10002), loaded) << "the load's designs stay where they are";

    struct Step {
        int rough;
        int cfgId;
    };
    // The first step takes the design that was given back, the second one that came with the load,
    // so both kinds of object leave the lists.
    for (const Step& step : {Step{4, 10001}, Step{5, 10002}}) {
        SCOPED_TRACE(step.cfgId);
        BuildableFloorInfo* design = designOf(step.cfgId);
        ASSERT_NE(design, nullptr);
        b->decorateRough(static_cast<RoughInfo*>(b->getFloor(step.rough)), design);
        EXPECT_EQ(designOf(step.cfgId), nullptr);
    }
    EXPECT_EQ(shops->size(), listed - 1);

    // Loaded again over the same tower: both targets are in it, the others offered once each.
    const std::string saved = toJson(*b);
    auto doc = gamedata::parse(saved);
    // Runs on the same object, so `shops` still points to its list, now filled anew. Floors 4 and
    // 5 are only being decorated at this point, yet their targets already count as taken.
    ASSERT_TRUE(b->initWithJson(*doc));
    EXPECT_EQ(designOf(10001), nullptr);
    EXPECT_EQ(designOf(10002), nullptr);
    EXPECT_EQ(shops->size(), listed - 1);
    for (BuildableFloorInfo* d : *shops) {
        EXPECT_EQ(std::count_if(shops->begin(), shops->end(), [&](BuildableFloorInfo* o) { return o->cfg == d->cfg; }),
                  1)
            << d->cfg->id;
    }
    EXPECT_TRUE(std::is_sorted(shops->begin(), shops->end(), BuildingInfo::floorSortFunc));
}

TEST_F(BuildingTest, StagePointerStaysAtTheLastStage) {
    BuildingCfg* last = Configures::building->rbegin()->second;
    std::string floors;
    for (int n = 1; n <= last->id; ++n) {
        // Each entry ends in a comma, which is valid JSON only because a rough floor is always
        // added after the loop.
        floors += R"({"number":)" + std::to_string(n) + R"(,"cfgId":60001,"isActivated":true,"level":1},)";
    }
    floors += floor(last->id + 1, 40001);
    auto* b = loadTower(R"({"floors":[)" + floors + "]}");
    ASSERT_EQ(b->getStage(), last);
    BuildableFloorInfo design(cfgAt(Configures::floors, 10001), true);
    b->decorateRough(static_cast<RoughInfo*>(b->getFloor(last->id + 1)), &design);
    // Elsewhere starting a decoration moves the stage to `next`; at the last record it has to stay
    // where it is.
    EXPECT_EQ(b->getStage(), last);
}

TEST_F(BuildingTest, TurningAShopBackFiresItsWorkersAndReturnsTheDesign) {
    auto* b = towerWith(floor(4, 10001) + "," + floor(5, 10002));
    ResidentInfo worker;
    worker.initWithConfigure(Configures::residents->begin()->second);
    ShopInfo* shop = b->getShop(4);
    shop->hireWorker(&worker, ShopWorkerPostion_Seller);
    EXPECT_EQ(worker.shopNumber, 4);
    auto* shops = b->getBuildableVector(shop->getFloorCfg());
    ASSERT_FALSE(inList(*shops, 10001));
    // Taken while the floor is still a shop. Turning it back leaves one finished floor fewer, so
    // the stage has to go back to `prev`.
    BuildingCfg* stage = b->getStage();
    PostLog<BuildingStatus> log({4});
    BuildingEvent seen;
    NotificationManager::getInstance()
        ->getImpl(BuildingStatus_Redecorated)
        ->addObserver(
            BuildingStatus_Redecorated,
            [&](const BuildingStatus&, BuildingInfo*, const BuildingEvent& event) { seen = event; }, this, nullptr,
            PRIORITY_NORMAL);

    // Ownership of the old floor passes to the caller. Holding it keeps the shop alive, so that it
    // can be compared with the event's floor below.
    const std::unique_ptr<FloorInfoBase> old = b->redecorateFloor(shop, nullptr);
    EXPECT_EQ(old.get(), shop);
    EXPECT_EQ(b->getFloor(4)->getFloorType(), FloorType_Rough);
    // The worker's own record is cleared as well, or the resident would still count as employed on
    // floor 4.
    EXPECT_EQ(worker.shopNumber, 0);
    EXPECT_EQ(worker.shopIndex, ShopWorkerPostion_None);
    EXPECT_EQ(b->getStage(), stage->prev);
    EXPECT_TRUE(inList(*shops, 10001));
    EXPECT_TRUE(std::is_sorted(shops->begin(), shops->end(), BuildingInfo::floorSortFunc));
    ASSERT_EQ(log.count(4), 1);
    EXPECT_EQ(seen.floor, old.get());
    EXPECT_EQ(seen.successor, b->getFloor(4));
}

TEST_F(BuildingTest, CooperationRunsFollowNeighbouringShopsOfOneGroup) {
    // Group 1 holds 10001, 10005, 10009, 10013; 10002 belongs to group 2.
    auto* b = towerWith(floor(4, 10001) + "," + floor(5, 10005) + "," + floor(6, 10009) + "," +
                        R"({"number":7,"cfgId":20002,"isActivated":true,"employers":[null]},)" + floor(8, 10013) + "," +
                        floor(9, 10002));
    // A run spans adjacent shops of one group and reads the same from any shop in it, lowest floor
    // first. Shop 8 is of group 1 too, but the house on 7 cuts it off, and shop 9 above it is of
    // group 2.
    EXPECT_THAT(numbers(b->getShop(4)->getCooperatingFloors()), ElementsAre(4, 5, 6));
    EXPECT_THAT(numbers(b->getShop(6)->getCooperatingFloors()), ElementsAre(4, 5, 6));
    EXPECT_THAT(numbers(b->getShop(8)->getCooperatingFloors()), ElementsAre(8));
    EXPECT_THAT(numbers(b->getShop(9)->getCooperatingFloors()), ElementsAre(9));
    const float buff = b->getShop(4)->getCooperationCfg()->buff;
    // Each shop gains the buff once per partner in its run: three shops give buff * 2, a shop on
    // its own gives 0.
    EXPECT_FLOAT_EQ(b->getShop(5)->getCooperateShopAddition(), buff * 2);
    EXPECT_FLOAT_EQ(b->getShop(8)->getCooperateShopAddition(), 0.0f);

    PostLog<ShopStatus> log({ShopStatus_Cooperation});
    // Floors 6 and 7 swap, so 10009 leaves the run below and joins 10013 above the house.
    b->moveFloor(6, 7);  // the house splits the run
    EXPECT_THAT(numbers(b->getShop(4)->getCooperatingFloors()), ElementsAre(4, 5));
    EXPECT_THAT(numbers(b->getShop(7)->getCooperatingFloors()), ElementsAre(7, 8));
    // The runs are now 4-5, 7-8 and 9, which makes 2 + 2 + 1 = 5 posts; shop 9 posts too, though
    // nothing changed for it.
    EXPECT_EQ(log.count(ShopStatus_Cooperation), 5);  // every shop of every run posts again
    EXPECT_EQ(log.entries[0].data.cooperating, 2);

    // One row for each other member of the shop's group, without the shop itself. Being built
    // isn't enough for InRun: the partner has to stand in the same run.
    auto rows = b->getShopCooperateShops(b->getShop(4));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].cfg->id, 10005);
    EXPECT_EQ(rows[0].state, CooperateShopInfo::InRun);
    EXPECT_EQ(rows[1].state, CooperateShopInfo::BuiltOutOfRun);  // 10009, beyond the house now
    EXPECT_EQ(rows[2].state, CooperateShopInfo::BuiltOutOfRun);
}

TEST_F(BuildingTest, AShopOfNoGroupStandsAlone) {
    // 10101 is a mall design of group 6, whose other member is not built.
    auto* b = towerWith(floor(4, 10001) + "," + floor(5, 10101) + "," + floor(6, 10005));
    EXPECT_THAT(numbers(b->getShop(4)->getCooperatingFloors()), ElementsAre(4));
    EXPECT_THAT(numbers(b->getShop(5)->getCooperatingFloors()), ElementsAre(5));
    EXPECT_THAT(numbers(b->getShop(6)->getCooperatingFloors()), ElementsAre(6));
    auto rows = b->getShopCooperateShops(b->getShop(5));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cfg->id, 10102);
    // For a partner that isn't built, equality counts as locked: with 6 floors an unlock of 6 is
    // Locked and one of 5 is Unlocked.
    EXPECT_EQ(rows[0].state,
              b->getFloorCount() <= rows[0].cfg->unlock ? CooperateShopInfo::Locked : CooperateShopInfo::Unlocked);
}

TEST_F(BuildingTest, NeighboursStayInsideTheTower) {
    // The run covers the whole tower, so the search has to stop at the bottom floor and at the top
    // one.
    auto* b = loadTower(R"({"floors":[)" + floor(1, 10001) + "," + floor(2, 10005) + "]}");
    EXPECT_THAT(numbers(b->getNeighbourCooperateInfo(b->getFloor(1))), ElementsAre(1, 2));
    auto* c = towerWith(floor(4, 10001));
    // Floor 3 gets only itself, although a shop stands right above it.
    EXPECT_THAT(numbers(c->getNeighbourCooperateInfo(c->getFloor(3))), ElementsAre(3));
}

TEST_F(BuildingTest, MovingSwapsNumbersAndRefusesOutsideTheTower) {
    auto* b = towerWith(floor(4, 10001) + "," + floor(5, 40001));
    FloorInfoBase* shop = b->getFloor(4);
    PostLog<BuildingStatus> log({6});
    b->moveFloor(4, 5);
    // The objects change places and take on the number of their new slot, so a pointer to a floor
    // stays good across a move while a stored number does not.
    EXPECT_EQ(b->getFloor(5), shop);
    EXPECT_EQ(shop->getNumber(), 5);
    EXPECT_EQ(b->getFloor(4)->getNumber(), 4);
    ASSERT_EQ(log.count(6), 1);
    // Valid numbers run from 1 to the floor count, here 5. Both ends of a move are checked before
    // anything changes, so a refused move leaves the tower as it was.
    EXPECT_THROW(b->moveFloor(5, 6), std::out_of_range);
    EXPECT_THROW(b->moveFloor(0, 1), std::out_of_range);
    EXPECT_EQ(b->getFloor(5), shop);
    EXPECT_THROW(b->getShop(6), std::out_of_range);
}

TEST_F(BuildingTest, MovedPairCarriesTargetFirst) {
    auto* b = towerWith(floor(4, 10001) + "," + floor(5, 40001));
    std::pair<int, int> seen;
    NotificationManager::getInstance()
        ->getImpl(BuildingStatus_FloorMoved)
        ->addObserver(
            BuildingStatus_FloorMoved,
            [&](const BuildingStatus&, BuildingInfo*, const BuildingEvent& event) {
        seen = {event.target, event.source};
            },
            this, nullptr, PRIORITY_NORMAL);
    b->moveFloor(4, 5);
    // For moveFloor(4, 5) the target is 5 and the source 4, the reverse of the argument order.
    EXPECT_EQ(seen, std::make_pair(5, 4));
}

TEST_F(BuildingTest, TodoFloorTakesTheLowestFloorPassingAnyFilter) {
    // Floor 5 is an unactivated shop and so always has something to do. It is returned only while
    // floor 4 passes no filter, since the lower floor wins.
    auto* b = towerWith(floor(4, 10001) + "," + floor(5, 10002, false));
    ShopInfo* shop = b->getShop(4);
    EXPECT_EQ(b->getTodoFloor(), shop);  // no workers
    ResidentInfo worker;
    worker.initWithConfigure(Configures::residents->begin()->second);
    shop->hireWorker(&worker, ShopWorkerPostion_Buyer);
    EXPECT_EQ(b->getTodoFloor(), shop);  // workers, no sale
    shop->startSell();
    EXPECT_EQ(b->getTodoFloor(), b->getFloor(5));  // sale running: the unactivated floor
    shop->fastSell();
    EXPECT_EQ(b->getTodoFloor(), shop);  // the finished sale
    // Collects the sale and lets the worker go, because the worker is a local that is destroyed
    // before the fixture's TearDown deals with the tower.
    shop->receiveGold();
    shop->fireAllWorkers();
}

TEST_F(BuildingTest, BasementOpensOnce) {
    auto* b = towerWith("");
    PostLog<BuildingStatus> log({5});
    b->activateBasement();
    // The second call must neither raise the id to 2 nor post again.
    b->activateBasement();
    EXPECT_EQ(b->getBasementId(), 1);
    ASSERT_EQ(log.count(5), 1);
    EXPECT_EQ(log.entries[0].data.basement, 1);
}

TEST_F(BuildingTest, FloorQueries) {
    auto* b = towerWith(floor(4, 10001, false) + "," + floor(5, 10002) + "," + floor(6, 40001));
    // An int counts floors by configuration id, and an unactivated floor is included; passing a
    // FloorType counts by kind instead.
    EXPECT_EQ(b->getFloorCount(10001), 1);
    EXPECT_TRUE(b->getIsBuiltFloor(10002));
    EXPECT_FALSE(b->getIsBuiltFloor(10003));
    EXPECT_EQ(b->getShopList().size(), 1u);  // activated ones only
    // The predicate gets an untyped pointer to the floor base and has to cast it back to exactly
    // that type. Floors 5 and 6 match.
    EXPECT_EQ(b->getFloorCount([](void* f) { return static_cast<FloorInfoBase*>(f)->getNumber() > 4; }), 2);
    // Fixes the draw, so the result isn't left to chance. Floor 5 holds the only activated shop
    // and is the one to be picked.
    engine::Random::install(std::make_shared<engine::ScriptedRandom>(std::vector<int64_t>{1}));
    EXPECT_EQ(b->getRandomShop(), b->getShop(5));
    // A design sold in the mall belongs to neither list, so callers have to expect null here.
    EXPECT_EQ(b->getBuildableVector(cfgAt(Configures::floors, 10101)), nullptr);
}

TEST_F(BuildingTest, ATowerPastTheStageTableLoadsAtItsLastStage) {
    BuildingCfg* last = Configures::building->rbegin()->second;
    std::string floors;
    // Three finished floors more than the last stage's id. Here the limit applies while loading
    // and not when a decoration starts, and only the stage is capped: the floor count stays at
    // last->id + 3.
    for (int n = 1; n <= last->id + 3; ++n) {
        if (n > 1) floors += ",";
        floors += R"({"number":)" + std::to_string(n) + R"(,"cfgId":60001,"isActivated":true,"level":1})";
    }
    auto* b = loadTower(R"({"floors":[)" + floors + "]}");
    EXPECT_EQ(b->getStage(), last);
    EXPECT_EQ(b->getFloorCount(), last->id + 3);
}
