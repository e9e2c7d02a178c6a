/*
 * Plays player taps through the tower's controllers and checks what they leave behind in the
 * shared models, the posted status codes, the boxes on screen and the fixture's records of calls,
 * recharges and arrows. A test typically sets resources and model state, opens a PostLog just
 * before the action to be counted, clicks, then answers a prompt with ok() or cancel(). Prices and
 * pointers that an action changes are read before it. Refused actions are checked as carefully as
 * successful ones, since they must leave diamonds, guests and levels as they were.
 */
#include "TowerControllerFixture.h"

using gamedata::PostLog;
using ::testing::ElementsAre;

namespace {

using HouseControllerTest = TowerControllerFixture;

class VIPRoomControllerTest : public TowerControllerFixture {
protected:
    VIPRoomInfo* room() const { return Models::building->getVIPRoom(); }
    ElevatorInfo* elevator() const { return Models::building->getElevator(); }
    // The kind is an ElevatorTaskType, used to pick the resident's configuration, so the same
    // number comes back from getTaskType() once the guest rides.
    static ResidentInfo* guest(int kind) {
        auto* r = new ResidentInfo();
        r->initWithConfigure(cfgAt(Configures::system->elevatorTaskResidentCfgIds, ElevatorTaskType(kind)));
        return r;
    }
    // A bought room of one slot holding a guest of the kind, in a tower where the elevator works.
    void storeGuest(int kind) {
        // Without this growth the elevator refuses guests, as the refusal test relies on.
        growTo(Configures::system->elevatorTaskUnlock);
        room()->setAvailable();
        room()->storeVIP(0, guest(kind));
    }
};

}  // namespace

TEST_F(HouseControllerTest, BedsOpenTheirResidentAndEmptyCellsNothing) {
    HouseInfo* house = firstFloor<HouseInfo>();
    ResidentInfo* r = hire();
    Controllers::house->clickHouse(house);
    BoxViewBase* box = boxOf(1005);
    ASSERT_NE(box, nullptr);
    // The house starts with two beds and its one resident lies in bed 0. So 1 is an empty bed, 2
    // is just past the end, 7 is far past it and -1 is below it; the single open box is still the
    // house's own.
    for (int bed : {1, 2, 7, -1}) Controllers::house->clickBedGrid(box, house, bed);
    EXPECT_EQ(openBoxes(), 1u);
    Controllers::house->clickBedGrid(box, house, 0);
    ASSERT_NE(standIn(1007), nullptr);
    EXPECT_EQ(std::get<box_args::Int>(*standIn(1007)->typed).value, r->getCfgId());
}

TEST_F(HouseControllerTest, RedecoratingWaitsForAnEmptyHouse) {
    HouseInfo* house = firstFloor<HouseInfo>();
    ResidentInfo* r = hire();
    Controllers::house->clickRedecorateHouse(nullptr, house);
    EXPECT_EQ(topText(), infoText(10012));
    // Dismisses the refusal so that topText() below reads the message of the second click.
    ok();
    Models::hr->expelResident(r);
    Controllers::house->clickRedecorateHouse(nullptr, house);
    EXPECT_EQ(topText(), infoText(10006));
}

TEST_F(HouseControllerTest, ExpandingConfirmsPaysAndReports) {
    HouseInfo* house = firstFloor<HouseInfo>();
    setResource(ResourceId_Diamond, 1000);
    PostLog<HouseStatus> log({2});
    Controllers::house->clickExpandHouse(house);
    EXPECT_EQ(topText(), infoText(10013));
    cancel();
    EXPECT_EQ(house->getBeds().size(), 2u);
    long spent = 0;
    while (house->getIsAbleToExpandCapacity()) {
        // Added up before the click, because the price belongs to the next expansion and is read
        // from the house's present state.
        spent += house->getExpandCostDiamondCount();
        Controllers::house->clickExpandHouse(house);
        ok();
    }
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), 1000 - spent);
    // Three expansions reach the largest size. The cancelled prompt above added neither a status
    // nor a call, or these counts would be four.
    EXPECT_EQ(log.count(2), 3);
    EXPECT_EQ(calls, std::vector<std::string>(3, "expandHouse"));
    // At its largest nothing is asked or taken.
    Controllers::house->clickExpandHouse(house);
    EXPECT_EQ(openBoxes(), 0u);
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), 1000 - spent);
}

TEST_F(HouseControllerTest, ShortDiamondsOpenTheRechargePrompt) {
    HouseInfo* house = firstFloor<HouseInfo>();
    setResource(ResourceId_Diamond, 0);
    Controllers::house->clickExpandHouse(house);
    ok();
    EXPECT_EQ(house->getBeds().size(), 2u);
    // With no diamonds held, the whole price is missing, so the recharge is asked for exactly that
    // amount.
    EXPECT_THAT(recharges, ElementsAre(house->getExpandCostDiamondCount()));
    EXPECT_TRUE(calls.empty());
}

TEST_F(HouseControllerTest, HiringFromTheHouseGoesToRecruitment) {
    Controllers::house->clickEmploy(nullptr);
    EXPECT_NE(boxOf(1014), nullptr);
}

TEST_F(HouseControllerTest, WarehouseUpgradePaysStuffAndRefreshesTheArrow) {
    WarehouseInfo* warehouse = Models::building->getWarehouse();
    // Kept from before the upgrade, since getLevel() then returns the next level while the checks
    // still need the old one's costs.
    WarehouseCfg* level = warehouse->getLevel();
    // Exactly the cost of each material, so a full payment leaves zero of every one.
    for (auto& [id, count] : level->stuff) setResource(id, count);
    PostLog<WarehouseStatus> log({0});
    Controllers::warehouse->clickUpgradeWarehouse(nullptr, warehouse);
    EXPECT_EQ(warehouse->getLevel(), level->next);
    EXPECT_EQ(log.count(0), 1);
    for (auto& [id, count] : level->stuff) EXPECT_EQ(user().getResourceCount(id), 0) << id;
    EXPECT_THAT(calls, ElementsAre("upgradeWarehouse"));
    // The upgrade used up the materials, so the next level can't be paid for yet and the arrow is
    // off.
    EXPECT_THAT(arrows, ElementsAre(false));
    for (auto& [id, count] : warehouse->getLevel()->stuff) setResource(id, count);
    // Setting resources alone records no arrow; this call makes the controller judge again, now
    // with the next level's full cost in hand.
    Controllers::warehouse->onReceiveStuff(1001);
    EXPECT_THAT(arrows, ElementsAre(false, true));

    // The top level takes nothing and shows no arrow.
    while (warehouse->getLevel()->next) warehouse->upgradeLevel();
    setResource(1001, 50);
    // Leaves only what the click below posts to be counted, whatever the direct upgrades posted.
    log.entries.clear();
    Controllers::warehouse->clickUpgradeWarehouse(nullptr, warehouse);
    EXPECT_EQ(log.count(0), 0);
    EXPECT_EQ(user().getResourceCount(1001), 50);
    Controllers::warehouse->onReceiveStuff(1001);
    EXPECT_EQ(arrows.back(), false);
}

TEST_F(HouseControllerTest, WarehouseTapOpensItsBox) {
    Controllers::warehouse->clickWarehouse();
    EXPECT_NE(boxOf(1011), nullptr);
}

TEST_F(VIPRoomControllerTest, BuyingOnceThenExpandingBothReport) {
    setResource(ResourceId_Diamond, 1000);
    Controllers::vipRoom->clickPurchase();
    ASSERT_TRUE(room()->getIsAvailable());
    const long afterPurchase = 1000 - room()->getFloorCfg()->cost_num;
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), afterPurchase);
    // This guest shows whether the later clicks keep the room's contents.
    room()->storeVIP(0, guest(4));
    // A second purchase would empty the room.
    Controllers::vipRoom->clickPurchase();
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), afterPurchase);
    EXPECT_NE(room()->getSlots()[0], nullptr);
    // Read first, as the expansion moves the room on to its next price.
    const long price = room()->getExpandCostDiamondCount();
    Controllers::vipRoom->clickExpand();
    EXPECT_EQ(room()->getSlots().size(), 2u);
    EXPECT_NE(room()->getSlots()[0], nullptr);
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), afterPurchase - price);
    // Purchase and expansion report under the same name. Two entries therefore mean one of each,
    // with nothing sent for the refused second purchase.
    EXPECT_THAT(calls, ElementsAre("activateVIPRoom", "activateVIPRoom"));
    while (!room()->getIsMaxCapacity()) Controllers::vipRoom->clickExpand();
    const long left = user().getResourceCount(ResourceId_Diamond);
    Controllers::vipRoom->clickExpand();
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), left);
}

TEST_F(VIPRoomControllerTest, ExpandingAnUnboughtRoomTakesNothing) {
    setResource(ResourceId_Diamond, 1000);
    Controllers::vipRoom->clickExpand();
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), 1000);
    EXPECT_FALSE(room()->getIsAvailable());
}

TEST_F(VIPRoomControllerTest, IdleElevatorTakesTheGuestAtOnce) {
    storeGuest(5);
    // Held here because the slot is null once the guest has moved to the elevator.
    ResidentInfo* g = room()->getSlots()[0];
    Controllers::vipRoom->clickVIPRoom(room());
    BoxViewBase* box = boxOf(1020);
    ASSERT_NE(box, nullptr);
    PostLog<ElevatorStatus> log({0});
    Controllers::vipRoom->clickVIP(box, 0);
    EXPECT_EQ(log.count(0), 1);
    EXPECT_EQ(elevator()->getPassenger(), g);
    EXPECT_EQ(elevator()->getTaskType(), 5);
    EXPECT_EQ(elevator()->getTaskState(), 1);
    EXPECT_EQ(room()->getSlots()[0], nullptr);
    EXPECT_EQ(boxOf(1020), nullptr);
    // Empty or missing slots do nothing.
    Controllers::vipRoom->clickVIP(nullptr, 0);
    // The room has one slot, so 5 is out of range, while slot 0 above exists but is already empty.
    // A null box is accepted in both calls.
    Controllers::vipRoom->clickVIP(nullptr, 5);
    EXPECT_EQ(elevator()->getPassenger(), g);
}

TEST_F(VIPRoomControllerTest, AGuestTheElevatorRefusesStaysInTheRoom) {
    room()->setAvailable();
    room()->storeVIP(0, guest(4));  // the tower is below the elevator's floor count
    ResidentInfo* g = room()->getSlots()[0];
    Controllers::vipRoom->clickVIP(nullptr, 0);
    // A slot may be cleared only after the elevator has accepted the guest; otherwise a refusal
    // would lose them.
    EXPECT_EQ(room()->getSlots()[0], g);
    EXPECT_EQ(elevator()->getPassenger(), nullptr);
    EXPECT_EQ(elevator()->getTaskState(), 0);
}

TEST_F(VIPRoomControllerTest, WaitingPassengerIsReplacedAfterAsking) {
    storeGuest(6);
    // A passenger of kind 4 now waits in the elevator while the guest of kind 6 is in the room, so
    // the task type tells which one rides at the end.
    ASSERT_TRUE(elevator()->startTask(guest(4)));
    ResidentInfo* g = room()->getSlots()[0];
    Controllers::vipRoom->clickVIPRoom(room());
    Controllers::vipRoom->clickVIP(boxOf(1020), 0);
    EXPECT_EQ(topText(), infoText(10011));
    cancel();
    EXPECT_EQ(room()->getSlots()[0], g);
    Controllers::vipRoom->clickVIP(boxOf(1020), 0);
    PostLog<ElevatorStatus> log({0, 2});
    ok();
    // The order matters: code 2 comes first as the old task is given up, then code 0 as the new
    // one starts, the same code an idle elevator posts on taking a guest.
    EXPECT_THAT(log.codes(), ElementsAre(2, 0));
    EXPECT_EQ(elevator()->getPassenger(), g);
    EXPECT_EQ(elevator()->getTaskType(), 6);
    EXPECT_EQ(boxOf(1020), nullptr);
}

TEST_F(VIPRoomControllerTest, DeliveringOrSteeringElevatorKeepsTheGuest) {
    storeGuest(4);
    ASSERT_TRUE(elevator()->startTask(guest(5)));
    elevator()->startSelectFloor();
    Controllers::vipRoom->clickVIP(nullptr, 0);
    // While a floor is being selected the tap is ignored without a message; once the elevator has
    // been sent to floor 3, the same tap gets one.
    EXPECT_EQ(openBoxes(), 0u);
    elevator()->onMoveToTargetFloor(3);
    Controllers::vipRoom->clickVIP(nullptr, 0);
    EXPECT_EQ(topText(), infoText(10038));
    EXPECT_NE(room()->getSlots()[0], nullptr);
}

TEST_F(HouseControllerTest, FloorTapsReachTheirKindsController) {
    struct Case {
        int number;
        int box;
    };
    for (const Case c : {Case{1, 1011}, Case{2, 1020}, Case{3, 1005}, Case{4, 1003}}) {
        SCOPED_TRACE(c.number);
        Controllers::building->clickFloor(Models::building->getFloor(c.number));
        EXPECT_NE(boxOf(c.box), nullptr);
        // Clears the screen so that a box left from one floor can't satisfy the check for the
        // next.
        Controllers::box->closeAllBox();
    }
    ShopInfo* shop = makeShop();
    Controllers::building->clickFloor(shop);  // the first tap activates it
    EXPECT_EQ(boxOf(1001), nullptr);
    Controllers::building->clickFloor(shop);
    EXPECT_NE(boxOf(1001), nullptr);
}
