#include <gmock/gmock.h>

#include "ControllerFixture.h"
#include "framework/TextFormat.h"
#include "player/PlayerStatus.h"
#include "tower/ShopController.h"
#include "tower/TowerEvents.h"
#include "tower/TowerMainUi.h"
#include "tower/TowerPit.h"
#include "tower/TowerStatus.h"

using gamedata::PostLog;
using ::testing::ElementsAre;

namespace {

using BuildingControllerTest = ControllerFixture;

// Builds the expected text from the same configured template the box should use, so a change of
// wording in the data does not break the test.
std::string priceText(long long gold) {
    return formatText(cfgAt(Configures::infos, static_cast<InfoKey>(10000)), {gold});
}

// What the controller asked of the main UI, counted.
struct CountedMainUi final : TowerMainUi {
    int dailyRewardRefreshes = 0;
    int floorControlsShown = 0;
    void setGoodsArrowVisible(bool) override {}
    void setGiftButtonVisible(bool) override {}
    void updateDailyRewardBtn() override { ++dailyRewardRefreshes; }
    void showFloorControl() override { ++floorControlsShown; }
    void closeFloorControl() override {}
};

// Counts the request and creates no mine, so the basement can be checked without the mining part.
struct CountedPit final : TowerPit {
    int generated = 0;
    void generateMining() override { ++generated; }
    void enterMining() override {}
};

}  // namespace

TEST_F(BuildingControllerTest, RoofTapConfirmPayNewFloor) {
    BuildingInfo* b = Models::building;
    // The price is read before the purchase, while it still belongs to the fifth floor. The extra
    // 7 gold must be left over, which shows that exactly this price was taken.
    const long price = static_cast<long>(b->getNextFloorPrice()->gold);
    setResource(ResourceId_Gold, price + 7);
    // The numbers are the post codes to record. The logs open after setResource(), so that its own
    // change of gold is not counted.
    PostLog<BuildingStatus> built({0, 1});
    PostLog<UserStatus> gold({0});
    Controllers::building->clickRoof();
    ConfirmBoxView* box = confirm();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getTextLabel()->text(), priceText(price));
    // The comparison above would also hold if the template ignored its argument; finding the
    // digits shows that the price is really in the text.
    EXPECT_NE(box->getTextLabel()->text().find(std::to_string(price)), std::string::npos);
    EXPECT_EQ(b->getFloorCount(), 4);  // nothing before OK
    box->onOkClick(nullptr);
    EXPECT_EQ(b->getFloorCount(), 5);
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), 7);
    EXPECT_THAT(built.codes(), ElementsAre(0, 1));
    ASSERT_EQ(gold.count(0), 1);
    EXPECT_EQ(gold.entries[0].data.change, -price);
    // A confirmed box is not gone at once, so frames have to run before the open boxes are
    // counted.
    engine::test::runFrames(2);
    EXPECT_EQ(openBoxes(), 0u);
}

TEST_F(BuildingControllerTest, RoofCancelChangesNothingAndShortGoldGivesTheNotice) {
    // One gold does not pay for a floor. The box still opens on the tap and the shortage shows
    // only after OK, when a notice takes the place of the question.
    setResource(ResourceId_Gold, 1);
    Controllers::building->clickRoof();
    confirm()->onCancelClick(nullptr);
    EXPECT_EQ(Models::building->getFloorCount(), 4);
    Controllers::building->clickRoof();
    confirm()->onOkClick(nullptr);
    EXPECT_EQ(Models::building->getFloorCount(), 4);
    ASSERT_NE(confirm(), nullptr);
    EXPECT_EQ(confirm()->getTextLabel()->text(), infoText(21205));
}

TEST_F(BuildingControllerTest, NoviceItemsEndOnlyWithTheFloorThatReachesTheirCount) {
    const int expire = Configures::system->noviceItemExpireFloorCount;
    auto doc = gamedata::parse(R"({"additions":{"1":{"lastTime":0,"cfgId":101}}})");
    Models::items->initWithJson(*doc);
    // Leaves two purchases to go: with a count of 10, the tower grows to 8, the first purchase
    // makes 9 and keeps the addition, the second makes 10 and ends it. Growing goes straight to
    // the model, so the controller acts only on the two bought floors.
    growTo(expire - 2);
    setResource(ResourceId_Gold, 1000000);
    Controllers::building->clickRoof();
    confirm()->onOkClick(nullptr);
    EXPECT_TRUE(Models::items->getIsHaveAddtion(ItemAdditionType_Decoration));
    Controllers::building->clickRoof();
    confirm()->onOkClick(nullptr);
    EXPECT_EQ(Models::building->getFloorCount(), expire);
    EXPECT_FALSE(Models::items->getIsHaveAddtion(ItemAdditionType_Decoration));
}

TEST_F(BuildingControllerTest, BasementOpensWithTheFirstFloorAtItsCount) {
    const int pit = Configures::system->pitUnlock;
    // Three purchases follow, reaching pit - 1, pit and pit + 1 floors. The last one shows that
    // the basement is not opened a second time.
    growTo(pit - 2);
    setResource(ResourceId_Gold, 1000000);
    // The Scoped object takes ownership, so the raw pointer serves only to reach the counter.
    auto* made = new CountedPit();
    TowerPitPort::Scoped counted{std::unique_ptr<TowerPit>(made)};
    const int& mining = made->generated;
    PostLog<BuildingStatus> log({5});
    for (int i = 0; i < 3; ++i) {
        Controllers::building->clickRoof();
        confirm()->onOkClick(nullptr);
    }
    EXPECT_EQ(Models::building->getFloorCount(), pit + 1);
    EXPECT_EQ(log.count(5), 1);
    EXPECT_EQ(mining, 1);
    EXPECT_EQ(Models::building->getBasementId(), 1);
}

TEST_F(BuildingControllerTest, DailyRewardButtonIsRefreshedOnlyAtTheSixthFloor) {
    setResource(ResourceId_Gold, 1000000);
    auto* ui = new CountedMainUi();
    TowerMainUiPort::Scoped counted{std::unique_ptr<TowerMainUi>(ui)};
    const int& refreshed = ui->dailyRewardRefreshes;
    // From four floors the loop reaches 5, 6 and 7, so the expected refreshes are 0, 1 and 1: the
    // seventh floor must not add another.
    for (int i = 0; i < 3; ++i) {
        Controllers::building->clickRoof();
        confirm()->onOkClick(nullptr);
        EXPECT_EQ(refreshed, Models::building->getFloorCount() >= 6 ? 1 : 0);
    }
}

TEST_F(BuildingControllerTest, FirstTapActivatesAndUploadsAndFiveFloorsShowTheTip) {
    Models::building->createRough();  // five floors
    auto* d = Models::building->decorateRough(
        static_cast<RoughInfo*>(Models::building->getFloor(5)),
        Models::building->getBuildableVector(cfgAt(Configures::floors, 10001))->front());
    // Finishing turns the decoration into a shop, so the floor is asked for again by its number
    // and not used through d.
    d->fastDecorate();
    FloorInfoBase* shop = Models::building->getFloor(5);
    ASSERT_EQ(shop->getFloorType(), FloorType_Shop);
    ASSERT_FALSE(shop->getIsActivated());
    // The fixture creates only the box, user and building controllers; the second tap below needs
    // this one to open the shop's box.
    controllers.create(Controllers::shop);
    Controllers::building->clickFloor(shop);
    EXPECT_TRUE(shop->getIsActivated());
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(standIn(GameView::BOX_SHOP), nullptr) << "the first tap only activates";
    ASSERT_NE(confirm(), nullptr);
    EXPECT_EQ(confirm()->getTextLabel()->text(), infoText(12007));
    confirm()->onOkClick(nullptr);
    EXPECT_NE(standIn(1041), nullptr);
    // The shop is active by now, so this tap opens its box and sends no second upload.
    Controllers::building->clickFloor(shop);
    EXPECT_NE(standIn(GameView::BOX_SHOP), nullptr);
    EXPECT_EQ(uploads, 1);
}

TEST_F(BuildingControllerTest, FastDecorationPaysDiamondsOrOnlyRemovesTheButton) {
    // The cast relies on the fourth floor of the new-game save being rough.
    auto* rough = static_cast<RoughInfo*>(Models::building->getFloor(4));
    auto* d = Models::building->decorateRough(
        rough, Models::building->getBuildableVector(cfgAt(Configures::floors, 10001))->front());
    Controllers::building->clickFloor(d);
    EXPECT_EQ(Controllers::building->getFastDecorateFloor(), d);
    const long price = static_cast<long>(d->getFastDecorateCostDiamondCount());
    ASSERT_GT(price, 0);
    // One diamond short: the recharge offer must name the missing amount, 1, and not the whole
    // price, and the decoration must stay in place. With the exact price the next click leaves 0
    // diamonds and a shop.
    setResource(ResourceId_Diamond, price - 1);
    Controllers::building->clickFastBuildFloor(d);
    EXPECT_THAT(recharges, ElementsAre(1));
    EXPECT_EQ(Models::building->getFloor(4), d);
    setResource(ResourceId_Diamond, price);
    Controllers::building->clickFastBuildFloor(d);
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), 0);
    EXPECT_NE(Models::building->getShop(4), nullptr);
    EXPECT_EQ(Controllers::building->getFastDecorateFloor(), nullptr);
}

TEST_F(BuildingControllerTest, RememberedFloorsAreDroppedWhenTheTowerIsReplaced) {
    auto* rough = static_cast<RoughInfo*>(Models::building->getFloor(4));
    auto* d = Models::building->decorateRough(
        rough, Models::building->getBuildableVector(cfgAt(Configures::floors, 10001))->front());
    Controllers::building->clickFloor(d);
    // From here on d belongs to the replaced tower. The controller must have forgotten it, and a
    // click that still passes it must not cost any of the 1000 diamonds.
    loadSave(*gamedata::readJson(gamedata::dataDir() + "config_default.json"));
    EXPECT_EQ(Controllers::building->getFastDecorateFloor(), nullptr);
    setResource(ResourceId_Diamond, 1000);
    Controllers::building->clickFastBuildFloor(d);
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), 1000);
}

TEST_F(BuildingControllerTest, MovingIsPaidOnceAndStaysAboveTheWarehouse) {
    BuildingInfo* b = Models::building;
    // Makes five floors, so there is room to move up and the upper limit is 5.
    b->createRough();
    FloorInfoBase* moving = b->getFloor(2);  // just above the warehouse
    const long cost = static_cast<long>(Configures::system->moveFloorCostDiamondCount);
    setResource(ResourceId_Diamond, cost + 3);
    auto* ui = new CountedMainUi();
    TowerMainUiPort::Scoped counted{std::unique_ptr<TowerMainUi>(ui)};
    const int& controls = ui->floorControlsShown;
    Controllers::building->clickMoveFloor(nullptr, moving);
    ASSERT_NE(confirm(), nullptr);
    confirm()->onOkClick(nullptr);
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), 3);
    EXPECT_EQ(controls, 1);
    EXPECT_EQ(Controllers::building->getMovingFloor(), moving);
    // Floor 1 is the warehouse, so a step down from 2 is refused.
    Controllers::building->onMoveFloor(false);
    EXPECT_EQ(moving->getNumber(), 2);
    // Three of the six steps lead from 2 to 5; the others meet the top and change nothing.
    for (int i = 0; i < 6; ++i) Controllers::building->onMoveFloor(true);
    EXPECT_EQ(moving->getNumber(), 5);
    EXPECT_EQ(b->getFloor(5), moving);
    Controllers::building->onMoveFloor(false);
    EXPECT_EQ(moving->getNumber(), 4);
    // The steps themselves are free: the cost was taken once, at OK, and the 3 spare diamonds are
    // still there.
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), 3);
    Controllers::building->clickFinishMoveFloor();
    EXPECT_EQ(Controllers::building->getMovingFloor(), nullptr);
    // With the move finished no floor is remembered, so a further step has no effect.
    Controllers::building->onMoveFloor(true);
    EXPECT_EQ(moving->getNumber(), 4);
}

TEST_F(BuildingControllerTest, MovingInATowerWithoutAWarehouseStopsAtTheVIPRoom) {
    auto doc = gamedata::readJson(gamedata::dataDir() + "config_default.json");
    auto& floors = (*doc)["building"]["floors"];
    // The first entry is the warehouse. The remaining floors are numbered again from 1 to close
    // the gap, which puts the VIP room on 1 and the house on 2.
    floors.Erase(floors.Begin());
    for (rapidjson::SizeType i = 0; i < floors.Size(); ++i) floors[i]["number"].SetInt(static_cast<int>(i) + 1);
    loadSave(*doc);
    ASSERT_EQ(Models::building->getWarehouse(), nullptr);
    setResource(ResourceId_Diamond, 100);
    FloorInfoBase* moving = Models::building->getFloor(2);
    Controllers::building->clickMoveFloor(nullptr, moving);
    confirm()->onOkClick(nullptr);
    Controllers::building->onMoveFloor(false);
    EXPECT_EQ(moving->getNumber(), 2);  // the VIP room stays on floor 1
}

TEST_F(BuildingControllerTest, TurningAShopBackCancelsTheElevatorTaskForIt) {
    // Index 3 is floor 4. Its rough floor gives way to an active shop, copied with the document's
    // own allocator because the parsed fragment is gone at the end of the statement.
    auto doc = gamedata::readJson(gamedata::dataDir() + "config_default.json");
    (*doc)["building"]["floors"][3] =
        rapidjson::Value(*gamedata::parse(R"({"number":4,"cfgId":10001,"isActivated":true})"), doc->GetAllocator());
    loadSave(*doc);
    ShopInfo* shop = Models::building->getShop(4);
    ASSERT_NE(shop, nullptr);
    // Sends the elevator to the shop's floor, so that the 0 expected later can only come from the
    // task being cancelled.
    Models::building->getElevator()->setTargetFloor(4);
    struct Fired final : TowerEvents {
        std::vector<std::size_t> sizes;
        void fireResidents(const std::vector<ResidentInfo*>& residents) override { sizes.push_back(residents.size()); }
    };
    auto* events = new Fired();
    TowerEventsPort::Scoped heard{std::unique_ptr<TowerEvents>(events)};
    const std::vector<std::size_t>& fired = events->sizes;
    Controllers::building->clickRedecorateFloor(nullptr, shop);
    ASSERT_NE(confirm(), nullptr);
    EXPECT_EQ(confirm()->getTextLabel()->text(), infoText(10006));
    confirm()->onOkClick(nullptr);
    EXPECT_EQ(Models::building->getFloor(4)->getFloorType(), FloorType_Rough);
    EXPECT_EQ(Models::building->getElevator()->getTargetFloor(), 0);
    EXPECT_TRUE(fired.empty());  // both posts were empty
    EXPECT_TRUE(Models::building->getBuildableVector(cfgAt(Configures::floors, 10001))->size() > 0);
}

TEST_F(BuildingControllerTest, ALoadForgetsTheFloorsBeingMovedOrFinished) {
    setResource(ResourceId_Diamond, 100);
    FloorInfoBase* moving = Models::building->getFloor(3);
    Controllers::building->clickMoveFloor(nullptr, moving);
    confirm()->onOkClick(nullptr);
    ASSERT_EQ(Controllers::building->getMovingFloor(), moving);
    auto doc = gamedata::readJson(gamedata::dataDir() + "config_default.json");
    ASSERT_TRUE(Models::init(*doc));
    EXPECT_EQ(Controllers::building->getMovingFloor(), nullptr);
    // Floor 3 of the new tower is a house with a rough floor above it. A step still applied after
    // the load would swap them, which the type check would notice.
    Controllers::building->onMoveFloor(true);
    EXPECT_EQ(Models::building->getFloor(3)->getFloorType(), FloorType_House);
}

TEST_F(BuildingControllerTest, ASaveThatCannotBeReadLeavesTheModelsAsTheyWere) {
    BuildingInfo* before = Models::building;
    // No floor is configured under this cfgId, so init() must fail as a whole; the same building
    // pointer and its four floors show that nothing was replaced on the way.
    auto bad = gamedata::parse(R"({"building":{"floors":[{"number":1,"cfgId":424242}]},"user":{}})");
    EXPECT_FALSE(Models::init(*bad));
    EXPECT_EQ(Models::building, before);
    EXPECT_EQ(Models::building->getFloorCount(), 4);
}
