/*
 * Exercises the floors of a tower: how long a decoration runs and what ending it early costs,
 * activation, the saved form, a house's beds, the warehouse's production and the VIP room's slots.
 * The tests put bonuses and stocks into the fixture's decoration, item and resources maps, then
 * move time on by timer ticks or by updateWithLeftTime. Results are read from the models and from
 * PostLog, which hears just what is posted after it is built, so its place in a test matters.
 * Table rows are shared by the whole test program, so a test that changes one sets it back.
 */
#include <limits>
#include <numeric>
#include <ostream>

#include <gmock/gmock.h>

#include "TowerFixture.h"

using gamedata::PostLog;

namespace {

using FloorTest = TowerFixture;

// Seconds before and after the bonuses; decoration and item are percentages taken off the time.
struct DecorationTimeCase {
    int64_t time;
    int decoration;
    int item;
    int64_t total;
};
// Printed in test names and failures instead of the bytes of the case.
void PrintTo(const DecorationTimeCase& c, std::ostream* os) {
    *os << c.time << " s, decoration " << c.decoration << "%, item " << c.item << "%";
}

class DecorationTime : public TowerFixture, public ::testing::WithParamInterface<DecorationTimeCase> {};

}  // namespace

TEST_P(DecorationTime, FollowsTheAvatarAndItemBonuses) {
    const auto& c = GetParam();
    decoration[ProfileAdditionType_Decoration] = c.decoration;
    item[ItemAdditionType_Decoration] = c.item;
    BuildingCfg stage;
    stage.id = 3;
    stage.time = c.time;
    DecoratingFloorInfo floor;
    floor.initWithConfigure(5, Configures::system->decoratingFloorCfgId);
    floor.setDecorateInfo(&stage, cfgAt(Configures::floors, 10001));
    EXPECT_EQ(floor.getTotalTime(), c.total);
    // The stage's id is kept as the key, from which the price of a fast finish is later looked up.
    EXPECT_EQ(floor.getStageKey(), 3);
    // Holds for the cases with a total of 0 too: setDecorateInfo still leaves a timer, so the end
    // comes with a tick and not inside the call.
    EXPECT_NE(floor.getTimerId(), 0);
}

// The bonuses multiply and do not add up: 3600 s with 10 and 50 gives 3600 * 0.9 * 0.5 = 1620,
// where a sum of 60 would give 1440. A bonus of 100 or more stops at 0 and does not go negative,
// and 7 s at half is 3.5, which becomes 4.
INSTANTIATE_TEST_SUITE_P(Cases, DecorationTime,
                         ::testing::Values(DecorationTimeCase{3600, 10, 0, 3240},
                                           DecorationTimeCase{3600, 10, 50, 1620}, DecorationTimeCase{3600, 0, 0, 3600},
                                           DecorationTimeCase{100, 0, 30, 70}, DecorationTimeCase{3600, 100, 0, 0},
                                           DecorationTimeCase{3600, 150, 0, 0}, DecorationTimeCase{7, 50, 0, 4}));

TEST_F(FloorTest, ZeroTimeDecorationFinishesAtItsFirstTick) {
    auto* b = towerWith(floor(4, 40001));
    decoration[ProfileAdditionType_Decoration] = 100;
    BuildableFloorInfo design(cfgAt(Configures::floors, 20002), true);
    b->decorateRough(static_cast<RoughInfo*>(b->getFloor(4)), &design);
    // Built after decorateRough, so a finish posted inside that call would be missed and the count
    // below would be 0.
    PostLog<BuildingStatus> log({3});
    gamedata::runSeconds(1);
    EXPECT_EQ(log.count(3), 1);
    EXPECT_NE(b->getHouse(4), nullptr);
}

TEST_F(FloorTest, TimeAwayFinishesADecorationAtOnce) {
    // 100 of 7300 seconds are spent, so 7200 are left, well under the 36000 passed in below.
    auto* b = towerWith(
        R"({"number":4,"cfgId":50001,"isActivated":true,"costTime":100,"totalTime":7300,"targetFloorCfgId":10002,"floorTotal":3})");
    auto* d = dynamic_cast<DecoratingFloorInfo*>(b->getFloor(4));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getTimerId(), 0);  // the save controller starts it after the time away
    PostLog<DecoratingFloorStatus> log({0});
    // Each floor is fetched by its number in its own pass, because finishing puts a shop in the
    // place of the decorating floor; d no longer stands at number 4 afterwards.
    for (int i = 1; i <= b->getFloorCount(); ++i) b->getFloor(i)->updateWithLeftTime(36000);
    EXPECT_EQ(log.count(0), 1);
    ShopInfo* shop = b->getShop(4);
    ASSERT_NE(shop, nullptr);
    // The decoration was saved as activated, but the shop it turns into starts without activation.
    EXPECT_FALSE(shop->getIsActivated());
}

TEST_F(FloorTest, FastDecorationIsPricedAtTheStageItStartedIn) {
    auto* b = towerWith(
        R"({"number":4,"cfgId":50001,"isActivated":true,"costTime":0,"totalTime":1000,"targetFloorCfgId":10002,"floorTotal":0})");
    auto* d = static_cast<DecoratingFloorInfo*>(b->getFloor(4));
    BuildingCfg* start = cfgAt(Configures::building, 0);
    // The row is shared with the other tests, so its rate is kept here and put back once the
    // prices are checked.
    const float saved = start->completion;
    // The rate is diamonds per second left: 0.6 / 300 = 0.002, and 1000 seconds left make 2. The
    // saved floorTotal of 0 is what selects row 0 of the building table.
    start->completion = 0.6f / 300;
    EXPECT_EQ(d->getFastDecorateCostDiamondCount(), 2);
    // A rate that reads as zero or infinite is a data error: no price rather than a wrapped one.
    for (float rate : {0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        start->completion = rate;
        EXPECT_EQ(d->getFastDecorateCostDiamondCount(), -1) << rate;
    }
    start->completion = saved;
    EXPECT_FLOAT_EQ(d->getDecorateProgress(), 0.0f);

    PostLog<DecoratingFloorStatus> log({0});
    // A loaded floor has no timer until this call; without it the 999 ticks would not advance the
    // decoration.
    d->startDecorateTimer();
    gamedata::runSeconds(999);
    // One second short of the total the same object must still be in place, so the finish below is
    // the work of fastDecorate.
    EXPECT_EQ(b->getFloor(4), d);
    d->fastDecorate();
    EXPECT_EQ(log.count(0), 1);
    EXPECT_NE(b->getShop(4), nullptr);
    // The timer would have run out within these ticks, so a timer left behind by fastDecorate
    // would show up as a second post.
    gamedata::runSeconds(3);
    EXPECT_EQ(log.count(0), 1);

    // A saved stage past the table's last is read as the last: the price has a stage to come from.
    auto bad = gamedata::parse(
        R"({"number":4,"cfgId":50001,"costTime":0,"totalTime":10,"targetFloorCfgId":10002,"floorTotal":99999})");
    DecoratingFloorInfo stale;
    stale.initWithJson(*bad);
    EXPECT_EQ(stale.getStageKey(), Configures::building->rbegin()->first);
    EXPECT_EQ(stale.getFastDecorateCostDiamondCount(),
              cfgPriceFromRate(Configures::building->rbegin()->second->completion, 10));
}

TEST_F(FloorTest, ActivationAndFindGame) {
    auto* b = towerWith(floor(4, 10001, false));
    FloorInfoBase* f = b->getFloor(4);
    PostLog<FloorStatus> log({0, 1, 2});
    // The flag is static and shared by the models, so it is cleared before each step that is
    // judged by it.
    ModelBaseInfo::_bDirty = false;
    f->setActivated();
    EXPECT_TRUE(f->getIsActivated());
    EXPECT_TRUE(ModelBaseInfo::_bDirty);
    ModelBaseInfo::_bDirty = false;
    f->setActivateFindGameState(true);
    // The repeated true changes nothing and adds no post: three calls give one post of code 1 and
    // one of code 2. The find game state also leaves the save flag alone, unlike activation.
    f->setActivateFindGameState(true);
    f->setActivateFindGameState(false);
    EXPECT_FALSE(ModelBaseInfo::_bDirty);
    EXPECT_EQ(log.count(0), 1);
    EXPECT_EQ(log.count(1), 1);
    EXPECT_EQ(log.count(2), 1);
}

TEST_F(FloorTest, FloorSaveFormsRoundTrip) {
    towerWith("");
    // Declared outside the loop so that it outlives the floors that refer to it. It is registered
    // because the saved employers and vips are bare ids that have to be found again on load.
    ResidentInfo guestless;
    registered[Configures::residents->begin()->first] = &guestless;
    guestless.initWithConfigure(Configures::residents->begin()->second);
    const std::string id = std::to_string(Configures::residents->begin()->first);
    // One saved form per kind of floor. The null entries stand for empty places and must come back
    // as null, and the key names must match letter by letter, odd spellings included.
    for (
        const std::string& json :
        {std::string(R"({"number":4,"cfgId":40001,"isActivated":true})"),
         std::string(
             R"({"number":4,"cfgId":50001,"isActivated":true,"costTime":5,"totalTime":90,"targetFloorCfgId":10002,"floorTotal":3})"),
         R"({"number":4,"cfgId":20001,"isActivated":false,"employers":[)" + id + R"(,null]})",
         std::string(R"({"number":4,"cfgId":60001,"isActivated":true,"level":2})"),
         R"({"number":4,"cfgId":70001,"isActivated":true,"vips":[)" + id + R"(,null],"isAvailabable":true})"}) {
        // The config's kind decides which class is created, as the saved form itself does not name
        // one.
        auto doc = gamedata::parse(json);
        std::unique_ptr<FloorInfoBase> f(BuildingInfo::createFloorInfo(
            static_cast<FloorType>(cfgAt(Configures::floors, (*doc)["cfgId"].GetInt())->kind)));
        f->initWithJson(*doc);
        // Owns the allocator behind the written value, so it is declared first and destroyed last.
        rapidjson::Document out;
        auto written = f->getJsonValue(out.GetAllocator());
        EXPECT_TRUE(*written == *doc) << json;
    }
}

TEST_F(FloorTest, HouseBedsStayPackedAndGrowByTheirPrices) {
    FloorCfg cfg;
    cfg.id = 29999;
    cfg.kind = FloorType_House;
    cfg.capacity_init = 2;
    cfg.capacity_up = 2;
    // One price per expansion, so three are possible: 2 beds at first and 2 more each time end at
    // 8.
    cfg.cost = {10, 20, 30};
    HouseInfo house;
    house.initWithConfigure(6, &cfg);
    std::vector<ResidentInfo> people(4);
    std::vector<ResidentInfo*> three{&people[0], &people[1], &people[2]};
    PostLog<HouseStatus> log({0, 1, 2});
    // Three people for two beds: the third is turned away and keeps house number 0, and the whole
    // call makes one post.
    house.setEmployer(three);
    EXPECT_EQ(house.getEmployerCount(), 2);
    EXPECT_EQ(people[2].houseNumber, 0);
    EXPECT_EQ(log.count(0), 1);
    EXPECT_EQ(house.getExpandCostDiamondCount(), 10);
    house.expandCapacity();
    EXPECT_EQ(house.getExpandCostDiamondCount(), 20);
    // Adds to the people already housed and does not replace them, so the four beds now hold
    // people 0 to 3.
    house.setEmployer({&people[2], &people[3]});
    // The others move up to close the gap: person 1 goes from bed 1 to 0 and person 3 from bed 3
    // to 2, each with its houseIndex updated.
    house.expelEmployer(0);
    EXPECT_EQ(house.getBeds()[0], &people[1]);
    EXPECT_EQ(people[1].houseIndex, 0);
    EXPECT_EQ(people[3].houseIndex, 2);
    EXPECT_EQ(house.getEmployerCount(), 3);
    house.expandCapacity();
    EXPECT_EQ(house.getExpandCostDiamondCount(), 30);
    house.expandCapacity();
    EXPECT_FALSE(house.getIsAbleToExpandCapacity());
    EXPECT_EQ(house.getBeds().size(), 8u);
    // Eight beds have the indexes 0 to 7, so 8 is the first one refused.
    EXPECT_THROW(house.expelEmployer(8), std::out_of_range);
    house.setNumber(9);
    EXPECT_EQ(people[3].houseNumber, 9);
}

TEST_F(FloorTest, WarehouseProducesRoundedUpAndUpgradesIntoGoods) {
    auto* b = towerWith("");
    WarehouseInfo* w = b->getWarehouse();
    std::vector<float> amounts;
    NotificationManager::getInstance()
        ->getImpl(WarehouseStatus_Produced)
        ->addObserver(
            WarehouseStatus_Produced,
            [&](const WarehouseStatus&, FloorInfoBase*, const WarehouseEvent& event) {
        amounts.push_back(event.goods);
            },
            this, nullptr, PRIORITY_NORMAL);
    // The worked example: "income" 360 an hour gives 1 good a 5-second tick, 12 a minute, and 360
    // for an hour away; half as much again with a bonus of 50.
    WarehouseCfg* produced = w->getLevel();
    const auto savedIncome = produced->income;
    produced->income = 360;
    w->startProduceTimer();
    // 360 an hour is 0.1 a second, so a 5-second tick earns 0.5, which is rounded up to 1.
    gamedata::runSeconds(5);
    ASSERT_EQ(amounts.size(), 1u);
    EXPECT_FLOAT_EQ(amounts[0], 1.0f);
    gamedata::runSeconds(60);
    ASSERT_EQ(amounts.size(), 13u);
    // Skips the first entry, which came from the 5 seconds before this minute.
    EXPECT_FLOAT_EQ(std::accumulate(amounts.begin() + 1, amounts.end(), 0.0f), 12.0f);
    amounts.clear();
    // Time away is one sum with one post, without the rounding of each tick: 360 for the hour,
    // where 720 ticks of 1 would give 720.
    w->updateWithLeftTime(3600);
    EXPECT_FLOAT_EQ(amounts.back(), 360.0f);
    item[ItemAdditionType_Warehouse] = 50;
    w->updateWithLeftTime(3600);
    EXPECT_FLOAT_EQ(amounts.back(), 540.0f);
    produced->income = savedIncome;
    // Read before the upgrade, since getLevel gives the next level's row afterwards.
    const int64_t storage = w->getLevel()->storage;
    PostLog<WarehouseStatus> order({0, 1});
    resources = {{1001, 100}, {1002, 100}, {1003, 100}};
    EXPECT_TRUE(w->getIsAbleToUpgrade());
    w->upgradeLevel();
    EXPECT_EQ(order.codes(), (std::vector<int>{1, 0}));
    // The upgrade hands out the growth in storage as goods. The bonus of 50 is still set here but
    // does not raise this amount.
    EXPECT_FLOAT_EQ(amounts.back(), static_cast<float>(w->getLevel()->storage - storage));
    resources.clear();
    EXPECT_FALSE(w->getIsAbleToUpgrade());
}

TEST_F(FloorTest, VIPRoomSlots) {
    auto* b = towerWith("");
    VIPRoomInfo* room = b->getVIPRoom();
    FloorCfg* cfg = room->getFloorCfg();
    PostLog<VIPRoomStatus> log({0, 1, 2, 3});
    room->setAvailable();
    EXPECT_TRUE(room->getIsAvailable());
    EXPECT_EQ(room->getSlots().size(), static_cast<std::size_t>(cfg->capacity_init));
    // The room holds the bare pointer until useVIP gives it back, and the unique_ptr below then
    // frees it.
    auto* guest = new ResidentInfo();
    guest->initWithConfigure(Configures::residents->begin()->second);
    room->storeVIP(room->getStorableIndex(), guest);
    // The next free slot, or -1 once the slots are full, which already happens here if the table
    // starts with one.
    EXPECT_EQ(room->getStorableIndex(), cfg->capacity_init > 1 ? 1 : -1);
    std::unique_ptr<ResidentInfo> back(room->useVIP(0));
    EXPECT_EQ(back.get(), guest);
    // One post each from setAvailable, storeVIP and useVIP, in the order of the calls.
    EXPECT_EQ(log.codes(), (std::vector<int>{3, 0, 1}));
    EXPECT_THROW(room->useVIP(99), std::out_of_range);
    // Whether the room can grow depends on the table, so the expansion is checked just where it is
    // possible.
    if (!room->getIsMaxCapacity()) {
        room->expand();
        EXPECT_EQ(log.count(2), 1);
    }
}
