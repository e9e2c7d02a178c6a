/*
 * Exercises a shop from hiring to collecting: what a sale earns, costs and takes under the
 * bonuses, the workers' posts, levels, exhibitions and the saved form. A sale runs in a fixed
 * order: startSell creates an order with its values settled, ticks or fastSell finish it,
 * receiveGold hands the order to the caller and may leave a material pending, and receiveStuff
 * takes that material. Most of the tests use a small design owned by the fixture, so the expected
 * numbers do not depend on the data set, while the bonuses come from the fixture's maps and the
 * shared tables.
 */
#include <limits>
#include <memory>
#include <ostream>

#include <gmock/gmock.h>

#include "TowerFixture.h"
#include "engine/Random.h"
#include "tower/TowerStatus.h"

using gamedata::PostLog;
using ::testing::ElementsAre;

namespace {

// Adds a shop design with round numbers and residents who can be hired. Both are members, so they
// outlive the shops that the test bodies create as locals and that point to them.
class ShopTest : public TowerFixture {
protected:
    void SetUp() override {
        // The base goes first, since the system table read at the end of this method has to be
        // there.
        TowerFixture::SetUp();
        design.id = 19999;
        design.kind = FloorType_Shop;
        // Indexed by shop level, which starts at 1, so entry 0 is a filler: a new shop earns 100
        // gold, costs 50 goods and takes 600 seconds.
        design.gold = {0, 100, 200};
        design.goods = {0, 50, 80};
        design.time = {0, 600, 900};
        // Indexed from the current level minus one: going from level 1 to 2 costs the first entry,
        // 30.
        design.cost = {30, 60};
        savedExhibitionAddition = Configures::system->exhibitionIncomeAddition;
    }
    void TearDown() override {
        // The system table is loaded once per program, so a value left behind would change the
        // sales of later tests.
        Configures::system->exhibitionIncomeAddition = savedExhibitionAddition;
        TowerFixture::TearDown();
    }

    // Creates a resident from the table's entry at this position, which must exist, as std::next
    // does not check for the end. The fixture keeps ownership, and registering the id lets a saved
    // shop find its worker again.
    ResidentInfo* resident(int index) {
        auto it = std::next(Configures::residents->begin(), index);
        auto* r = new ResidentInfo();
        r->initWithConfigure(it->second);
        owned.emplace_back(r);
        registered[r->getCfgId()] = r;
        return r;
    }

    FloorCfg design;
    int savedExhibitionAddition = 0;
    std::vector<std::unique_ptr<ResidentInfo>> owned;
};

// The bonuses are percentages; the last three fields are what one sale of the level 1 design
// should then give.
struct SaleCase {
    const char* name;
    int goldDecoration;
    int goodsDecoration;
    int itemTime;
    int itemGold;
    int exhibitionEach;  // income of each of two exhibitions
    int exhibitionAddition;
    int64_t gold, goods, time;
};
// Printed in test names and failures instead of the bytes of the case.
void PrintTo(const SaleCase& c, std::ostream* os) { *os << c.name; }

class ShopSaleValues : public ShopTest, public ::testing::WithParamInterface<SaleCase> {};

}  // namespace

TEST_P(ShopSaleValues, FollowTheBonuses) {
    const SaleCase& c = GetParam();
    decoration[ProfileAdditionType_Gold] = c.goldDecoration;
    decoration[ProfileAdditionType_Goods] = c.goodsDecoration;
    item[ItemAdditionType_SellTime] = c.itemTime;
    item[ItemAdditionType_Gold] = c.itemGold;
    // Static so that the lambda can read it without a capture; it is assigned anew for each case.
    static int each;
    each = c.exhibitionEach;
    account->income = [](int, int) { return each; };
    Configures::system->exhibitionIncomeAddition = c.exhibitionAddition;
    // Without income the list is left empty, so those cases have no exhibitions at all and not two
    // that earn nothing.
    design.exhibition = c.exhibitionEach ? std::vector<int>{900001, 900002} : std::vector<int>{};
    ShopInfo shop;
    shop.initWithConfigure(4, &design);
    EXPECT_EQ(shop.getSellReceiveGoldCount(), c.gold);
    EXPECT_EQ(shop.getSellCostGoodsCount(), c.goods);
    EXPECT_EQ(shop.getSellTotalTime(), c.time);
}

// In "exhibitions" two incomes of 15 make 30, of which the addition of 50 percent leaves 15; that
// multiplies the decorated price, 100 * 1.45 * 1.15 = 166.75, giving 167. "time25" takes a quarter
// off 600 and gives 450. "goodsAllGone" takes off more than everything and stops at 0, so the cost
// cannot turn negative.
INSTANTIATE_TEST_SUITE_P(Cases, ShopSaleValues,
                         ::testing::Values(SaleCase{"plain", 0, 0, 0, 0, 0, 0, 100, 50, 600},
                                           SaleCase{"gold45", 45, 0, 0, 0, 0, 0, 145, 50, 600},
                                           SaleCase{"exhibitions", 45, 0, 0, 0, 15, 50, 167, 50, 600},
                                           SaleCase{"goods10", 0, 10, 0, 0, 0, 0, 100, 45, 600},
                                           SaleCase{"time25", 0, 0, 25, 0, 0, 0, 100, 50, 450},
                                           SaleCase{"itemGold", 0, 0, 0, 50, 0, 0, 150, 50, 600},
                                           SaleCase{"goodsAllGone", 0, 150, 0, 0, 0, 0, 100, 0, 600}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShopTest, WorkersGiveTheirShopBonuses) {
    ShopInfo shop;
    shop.initWithConfigure(4, &design);
    ResidentInfo* seller = resident(0);
    ResidentInfo* buyer = resident(1);
    shop.hireWorker(seller, ShopWorkerPostion_Seller);
    shop.hireWorker(buyer, ShopWorkerPostion_Buyer);
    EXPECT_EQ(shop.getSellReceiveGoldAddition(),
              seller->getResidentCfg()->seller * Configures::system->residentIncomeAddition);
    // The buyer's bonus is negative because it lowers the goods a sale costs, while the seller's
    // raises the gold.
    EXPECT_EQ(shop.getSellReduceGoodsAddition(),
              -buyer->getResidentCfg()->buyer * Configures::system->residentGoodsReduceAddition);
    OrderInfo* running = shop.startSell();
    // Taken while the buyer is at work, so a running order that followed the workers would differ
    // after the firing.
    const int64_t goods = running->costGoodsCount;
    shop.fireWorker(ShopWorkerPostion_Buyer);
    EXPECT_EQ(running->costGoodsCount, goods);  // the running order keeps its values
    // The next sale is back to the design's plain 50, since the seller who stays has no effect on
    // goods.
    EXPECT_EQ(shop.getSellCostGoodsCount(), 50);
    EXPECT_EQ(buyer->shopNumber, 0);
    EXPECT_EQ(buyer->shopIndex, ShopWorkerPostion_None);
    shop.fireAllWorkers();
}

TEST_F(ShopTest, CooperationRunAddsTheGroupBonus) {
    // Three shops on neighbouring floors, chosen so that they form one cooperation group.
    auto* b = towerWith(floor(4, 10001) + "," + floor(5, 10005) + "," + floor(6, 10009));
    ShopInfo* shop = b->getShop(4);
    const float buff = shop->getCooperationCfg()->buff;
    // Compared as whole percent, with the fraction cut off by the cast: a buff of 0.05 would give
    // 0.05 * 2 * 100 = 10 for this run of three.
    EXPECT_EQ(shop->getSellReceiveGoldAddition(), static_cast<int>(buff * 2.0f * 100.0f));
}

TEST_F(ShopTest, HiringOverAnOccupiedPostReleasesTheOldWorker) {
    ShopInfo shop;
    shop.initWithConfigure(4, &design);
    ResidentInfo* first = resident(0);
    ResidentInfo* second = resident(1);
    PostLog<ShopStatus> log({ShopStatus_HireWorker});
    shop.hireWorker(first, ShopWorkerPostion_Seller);
    // The post is taken, so the first worker has to be released before the second moves in;
    // otherwise two residents would both claim it.
    shop.hireWorker(second, ShopWorkerPostion_Seller);
    EXPECT_EQ(first->shopNumber, 0);
    EXPECT_EQ(first->shopIndex, ShopWorkerPostion_None);
    EXPECT_EQ(second->shopNumber, 4);
    EXPECT_EQ(shop.getWorkerCount(), 1);
    // Releasing the old worker makes no hire post of its own: two hires, two posts.
    EXPECT_EQ(log.count(ShopStatus_HireWorker), 2);
    EXPECT_THROW(shop.hireWorker(first, ShopWorkerPostion_None), std::out_of_range);
    // The workers carry a copy of the shop's number, which has to follow when the shop is
    // renumbered.
    shop.setNumber(7);
    EXPECT_EQ(second->shopNumber, 7);
    shop.fireAllWorkers();
}

TEST_F(ShopTest, SaleCycleThroughTheTimer) {
    towerWith("");
    ShopInfo shop;
    shop.initWithConfigure(4, &design);
    shop.hireWorker(resident(0), ShopWorkerPostion_Seller);
    EXPECT_EQ(shop.getState(), ShopState::Ready);
    PostLog<ShopStatus> log({0, 1, 2, 7});
    ModelBaseInfo::_bDirty = false;
    OrderInfo* order = shop.startSell();
    EXPECT_TRUE(ModelBaseInfo::_bDirty);
    EXPECT_EQ(shop.getState(), ShopState::Selling);
    EXPECT_NE(shop.getSellTimerId(), 0);
    // One tick short of the 600 seconds, to show that the finish comes exactly with the last one.
    gamedata::runSeconds(599);
    EXPECT_EQ(order->getSellLeftTime(), 1);
    EXPECT_EQ(log.count(1), 0);
    gamedata::runSeconds(1);
    EXPECT_EQ(log.count(1), 1);
    EXPECT_EQ(shop.getState(), ShopState::Finished);
    EXPECT_EQ(shop.getSellTimerId(), 0);
    // Ticks after the end must neither post again nor push the progress past 1.
    gamedata::runSeconds(5);
    EXPECT_EQ(log.count(1), 1);
    EXPECT_FLOAT_EQ(order->getSellProgress(), 1.0f);

    resources = {{1001, 1}, {1002, 0}, {1003, 0}};  // warehouse level 1: the first one missing drops
    // The caller now owns the order, which is why the raw pointer above can still be compared
    // after the shop has let go of it.
    const std::unique_ptr<OrderInfo> collected = shop.receiveGold();
    EXPECT_EQ(collected.get(), order);
    EXPECT_EQ(shop.getOrder(), nullptr);
    EXPECT_EQ(shop.getState(), ShopState::Ready);
    // Start, finish, gold taken, material dropped. The drop comes last, as part of receiveGold.
    EXPECT_THAT(log.codes(), ElementsAre(0, 1, 2, 7));
    // 1001 is in stock and 1002 is the first that is not, so 1002 drops without depending on a
    // random draw.
    EXPECT_EQ(shop.getPendingStuff().at(1), 1002);
    PostLog<ShopStatus> taken({8});
    // Returns the material and empties the pending list, so it cannot be taken twice.
    EXPECT_EQ(shop.receiveStuff(), 1002);
    EXPECT_TRUE(shop.getPendingStuff().empty());
    EXPECT_EQ(taken.count(8), 1);
    shop.fireAllWorkers();
}

TEST_F(ShopTest, AnOlderPendingMaterialStays) {
    towerWith("");
    ShopInfo shop;
    shop.initWithConfigure(4, &design);
    // With 1001 at zero the first sale must drop it, and it is deliberately not collected.
    resources = {{1001, 0}};
    shop.startSell();
    shop.fastSell();
    // The returned order is not kept, so it is freed right here; the shop is then ready for the
    // next sale.
    shop.receiveGold();
    ASSERT_EQ(shop.getPendingStuff().at(1), 1001);
    // Now 1002 is the missing one and would be the next drop, were 1001 not still waiting.
    resources = {{1001, 5}, {1002, 0}};
    // Starts as zeros, so finding 1001 in it also proves that the second sale made a post.
    std::pair<int, int> seen;
    NotificationManager::getInstance()
        ->getImpl(ShopStatus_StuffDropped)
        ->addObserver(
            ShopStatus_StuffDropped,
            [&](const ShopStatus&, FloorInfoBase*, const ShopEvent& event) {
        seen = {1, event.stuff};
            },
            this, nullptr, PRIORITY_NORMAL);
    shop.startSell();
    shop.fastSell();
    shop.receiveGold();
    // The post names the material that is actually pending, not the one the second sale would have
    // chosen.
    EXPECT_EQ(seen.second, 1001);
    EXPECT_EQ(shop.getPendingStuff().size(), 1u);
}

// The draws are handed out in order: the first is held against the chance stuffP, and the second,
// needed just when the first succeeds, is the id of the material.
struct DropCase {
    const char* name;
    int warehouseLevel;
    int stuffP;
    std::vector<int64_t> draws;
    int dropped;  // 0 for none
};
// Printed in test names and failures instead of the bytes of the case.
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class ShopDrops : public ShopTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(ShopDrops, FollowTheWarehouseAndTheStage) {
    const DropCase& c = GetParam();
    // Level 0 means no warehouse floor at all, and the shop then moves down to number 1. In both
    // layouts it is the top floor, so the floor count is its number.
    const std::string warehouse = c.warehouseLevel == 0 ? std::string()
                                                        : R"({"number":1,"cfgId":60001,"isActivated":true,"level":)" +
                                                              std::to_string(c.warehouseLevel) + "},";
    auto* b = loadTower(R"({"floors":[)" + warehouse + floor(c.warehouseLevel == 0 ? 1 : 2, 10001) + "]}");
    const int saved = b->getStage()->stuff_p;
    b->getStage()->stuff_p = c.stuffP;
    // One of each in stock, so the rule that drops a missing material stays out of the way and the
    // draws decide.
    resources = {{1001, 1}, {1002, 1}, {1003, 1}};
    // Installed after the tower is loaded, so that the script's first number is left for the sale.
    engine::Random::install(std::make_shared<engine::ScriptedRandom>(c.draws));
    ShopInfo* shop = b->getShop(b->getFloorCount());
    shop->startSell();
    shop->fastSell();
    shop->receiveGold();
    // Put back before the checks, because a failing ASSERT leaves the test at once and would skip
    // it.
    b->getStage()->stuff_p = saved;
    if (c.dropped == 0) {
        EXPECT_TRUE(shop->getPendingStuff().empty());
    } else {
        ASSERT_EQ(shop->getPendingStuff().size(), 1u);
        EXPECT_EQ(shop->getPendingStuff().at(1), c.dropped);
    }
}

// The draw must be below the chance: with 100, a draw of 99 drops the material and a draw of 100
// does not, and with a chance of 0 even a draw of 1 fails. Without a warehouse the shop behaves as
// with one of level 1.
INSTANTIATE_TEST_SUITE_P(Cases, ShopDrops,
                         ::testing::Values(DropCase{"neverAtZero", 2, 0, {1}, 0},
                                           DropCase{"belowTheChance", 2, 100, {99, 1003}, 1003},
                                           DropCase{"atTheChance", 2, 100, {100}, 0},
                                           DropCase{"levelOneHoldingAll", 1, 100, {5, 1001}, 1001},
                                           DropCase{"noWarehouseCountsAsLevelOne", 0, 100, {5, 1002}, 1002}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShopTest, FastSellEndsOnceAndIsPricedAtTheCurrentStage) {
    auto* b = towerWith("");
    ShopInfo shop;
    shop.initWithConfigure(4, &design);
    OrderInfo* order = shop.startSell();
    gamedata::runSeconds(100);
    // The rate is read from the stage on every call, so the price of the same running order
    // changes with it.
    const float hurry = b->getStage()->hurry;
    // 500 seconds left at the diamonds per second the table's "hurry" 1.6 and 3 give (0.8 / value).
    b->getStage()->hurry = static_cast<float>(0.8 / 1.6);
    EXPECT_EQ(order->getFastSellCostDiamondCount(), 250);
    b->getStage()->hurry = static_cast<float>(0.8 / 3.0);
    EXPECT_EQ(order->getFastSellCostDiamondCount(), 134) << "133.3 rounded up";
    // Without a usable rate the answer is -1, which callers can tell apart from a price of 0.
    for (float rate : {0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        b->getStage()->hurry = rate;
        EXPECT_EQ(order->getFastSellCostDiamondCount(), -1) << rate;
    }
    b->getStage()->hurry = hurry;
    PostLog<ShopStatus> log({1});
    shop.fastSell();
    EXPECT_EQ(log.count(1), 1);
    EXPECT_EQ(shop.getState(), ShopState::Finished);
    // The order had 500 seconds left; ticks after the fast finish must not finish it again.
    gamedata::runSeconds(2);
    EXPECT_EQ(log.count(1), 1);
}

TEST_F(ShopTest, LevelsAndExhibitions) {
    ShopInfo shop;
    shop.initWithConfigure(4, &design);
    EXPECT_FALSE(shop.getIsMaxLevel());
    EXPECT_EQ(shop.getUpgradeCostDiamondCount(), 30);
    PostLog<ShopStatus> log({9, 10});
    shop.upgradeLevel();
    // At the highest level the price reads 0, so getIsMaxLevel is what tells "no further upgrade"
    // from "free".
    EXPECT_EQ(shop.getUpgradeCostDiamondCount(), 0);
    EXPECT_TRUE(shop.getIsMaxLevel());
    EXPECT_EQ(log.entries[0].data.level, 2);
    // Exhibitions start at level 0 and stop at 3: the fourth call changes nothing and posts
    // nothing, hence three posts.
    for (int i = 0; i < 4; ++i) shop.exhibitionUpgrade(1);
    EXPECT_EQ(shop.getExhibitionLevel(1), 3);
    EXPECT_EQ(log.count(10), 3);
    EXPECT_EQ(log.entries[1].data.slot, 1) << "the exhibition's post names its slot";
    // There are four slots, 0 to 3, so 4 is refused with an exception.
    EXPECT_THROW(shop.exhibitionUpgrade(4), std::out_of_range);
}

TEST_F(ShopTest, SaveMemberRoundTripsAndAFinishedSaleLoadsFinished) {
    towerWith("");
    ResidentInfo* worker = resident(2);
    // The sale is saved with 700 of 600 seconds spent. It loads as finished and without a timer,
    // and the 700 is written back as it was and not cut to 600, or the comparison below would
    // fail.
    auto doc = gamedata::parse(
        R"({"number":4,"cfgId":10001,"isActivated":true,"workers":{"0":null,"1":)" +
        std::to_string(worker->getCfgId()) +
        R"(},"orderRoot":{"sellReceiveGoldCount":77,"sellCostGoodsCount":9,"sellCostTime":700,"sellTotalTime":600},"shopLv":2,"shopPropLv":[1,0,3,0]})");
    ShopInfo shop;
    shop.initWithJson(*doc);
    EXPECT_EQ(shop.getWorker(ShopWorkerPostion_Seller), worker);
    EXPECT_EQ(shop.getState(), ShopState::Finished);
    EXPECT_EQ(shop.getSellTimerId(), 0);
    EXPECT_EQ(shop.getShopLevel(), 2);
    EXPECT_EQ(shop.getExhibitionLevel(2), 3);
    rapidjson::Document out;
    auto written = shop.getJsonValue(out.GetAllocator());
    EXPECT_TRUE(*written == *doc);

    // A post that is none of the two is skipped, a resident not hired leaves its post empty.
    auto bad = gamedata::parse(R"({"number":4,"cfgId":10001,"workers":{"2":)" + std::to_string(worker->getCfgId()) +
                               R"(,"1":123456}})");
    ShopInfo other;
    // Bad worker entries do not make the load fail; the shop comes up with both posts empty.
    EXPECT_TRUE(other.initWithJson(*bad));
    EXPECT_EQ(other.getWorkerCount(), 0);
}

// The save machinery reaches every model through its base: the shop's value, nested members and
// all, moves into the document and outlives both its holder and the shop; read back through the
// base, the sale then advances by the time away (600 s sale, 100 spent, 30 away: 470 left).
TEST_F(ShopTest, ASavedShopMovesIntoTheDocumentThroughItsBaseAndOutlivesIt) {
    towerWith("");
    const std::string saved =
        R"({"number":4,"cfgId":10001,"isActivated":true,"workers":{"0":null,"1":null},)"
        R"("orderRoot":{"sellReceiveGoldCount":77,"sellCostGoodsCount":9,"sellCostTime":100,"sellTotalTime":600},)"
        R"("shopLv":1,"shopPropLv":[0,2,0,0]})";
    // Owns the memory of the written value through its allocator, so it has to live outside the
    // block in which the shop dies.
    rapidjson::Document doc(rapidjson::kObjectType);
    {
        auto shop = std::make_unique<ShopInfo>();
        ModelBaseInfo& base = *shop;
        // The parsed text is a temporary that is gone after this statement, so the shop must have
        // taken over all it needs by then.
        ASSERT_TRUE(base.initWithJson(*gamedata::parse(saved)));
        ModelBaseInfo::JsonValuePtr value = base.getJsonValue(doc.GetAllocator());
        ASSERT_NE(value, nullptr);
        // AddMember moves the value and does not copy it, which is valid because it was built with
        // this same document's allocator.
        doc.AddMember("shop", *value, doc.GetAllocator());
        EXPECT_TRUE(value->IsNull()) << "the holder is left empty";
    }
    EXPECT_TRUE(doc["shop"] == *gamedata::parse(saved));
    ShopInfo restored;
    ModelBaseInfo& base = restored;
    ASSERT_TRUE(base.initWithJson(doc["shop"]));
    ASSERT_NE(restored.getOrder(), nullptr);
    base.updateWithLeftTime(30);
    EXPECT_EQ(restored.getOrder()->getSellLeftTime(), 470);
    EXPECT_EQ(restored.getExhibitionLevel(1), 2);
}
