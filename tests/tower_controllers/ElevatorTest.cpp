/*
 * Takes the elevator through its whole task cycle: countdown, drawing a passenger, choosing a
 * floor, delivery, reward and an optional ad effect. Random draws are scripted, so each test
 * decides the passenger, the target and the next countdown, and has to list the values in the
 * order the elevator uses them. The task state is 0 when idle, 1 when a passenger waits, 2 while a
 * floor is chosen and 4 on arrival. Some tests tick the elevator model directly, others go through
 * the controller to see prompts, ads and recorded events.
 */
#include <cmath>

#include "TowerControllerFixture.h"
#include "engine/Random.h"
#include "engine/ui/Widgets.h"
#include "framework/TextFormat.h"
#include "tower/ElevatorController.h"

using gamedata::PostLog;
using ::testing::ElementsAre;

namespace {

class ElevatorTest : public TowerControllerFixture {
protected:
    void SetUp() override {
        TowerControllerFixture::SetUp();
        floors.create(Controllers::elevator);
        // Below this number of floors no task starts, so the tower is grown here for all tests.
        growTo(Configures::system->elevatorTaskUnlock);
    }
    void TearDown() override {
        floors.clear();
        // Removes the script, so leftover values cannot reach a later test.
        engine::Random::install(nullptr);
        TowerControllerFixture::TearDown();
    }
    // Looked up at each call, so a test that loads another tower goes on with that tower's
    // elevator.
    ElevatorInfo& car() const { return *Models::building->getElevator(); }
    // Values are used up in order. In {10, 100, 0} the 10 picks a gold visitor, the 100 rules out
    // an ad target, and the 0 takes the first floor on offer. With 30 in second place the target
    // is drawn from the floors with an ad effect.
    void script(std::vector<std::int64_t> values) {
        engine::Random::install(std::make_shared<engine::ScriptedRandom>(std::move(values)));
    }
    // Sets the count by loading a small saved record. The left time in it does not matter: a
    // loaded elevator starts with its countdown at 0.
    void setFinishedCount(int count) {
        auto doc =
            gamedata::parse(R"({"level":1,"finishedCount":)" + std::to_string(count) + R"(,"generateLeftTime":120})");
        car().initWithJson(*doc);
    }
    // A shop with a worker, ready to sell.
    ShopInfo* readyShop() {
        ShopInfo* shop = makeShop();
        shop->hireWorker(hire(), ShopWorkerPostion_Seller);
        return shop;
    }
    static ResidentInfo* guest(int kind) {
        // Once startTask() accepts the guest the elevator holds it; after a refusal the caller
        // still has to delete it.
        auto* r = new ResidentInfo();
        r->initWithConfigure(cfgAt(Configures::system->elevatorTaskResidentCfgIds, ElevatorTaskType(kind)));
        return r;
    }
    // A gold visitor waiting for the shop, its target picked without an ad.
    void goldVisitorFor(ShopInfo* shop) {
        script({10, 100, 0});
        ASSERT_TRUE(car().startTask(nullptr));
        ASSERT_EQ(car().getTaskType(), 1);
        ASSERT_EQ(car().getTargetFloor(), shop->getNumber());
    }
    // Arrival and delivery are separate steps: the move to the target floor gives state 4, and the
    // report that the resident is in the floor then pays out. The caller must have started a
    // visitor with a target.
    void deliverAtTarget() {
        car().startSelectFloor();
        Controllers::elevator->onMoveElevatorToFloor(car().getTargetFloor());
        ASSERT_EQ(car().getTaskState(), 4);
        Controllers::elevator->onResidentInFloor();
    }

    // A decoration of a later stage, long enough for every effect.
    DecoratingFloorInfo* longDecoration() {
        DecoratingFloorInfo* decorating = Models::building->decorateRough(Models::building->createRough(), design(0));
        // Takes the first stage longer than 1000 and keeps the floor's target, so that only the
        // time left changes.
        for (auto& [id, stage] : *Configures::building) {
            if (stage->time > 1000) {
                decorating->setDecorateInfo(stage, decorating->getTargetFloorCfg());
                break;
            }
        }
        return decorating;
    }

    ConfirmElevatorEffectBoxView* effectBox() const {
        return dynamic_cast<ConfirmElevatorEffectBoxView*>(boxOf(GameView::BOX_CONFIRM_ELEVATOR_EFFECT));
    }
    // The effect kinds whose OK button the open effect box shows.
    std::vector<int> effectShown() const {
        std::vector<int> kinds;
        // With no effect box open the list stays empty, which is how the tests recognise that no
        // effect was offered.
        if (ConfirmElevatorEffectBoxView* box = effectBox()) {
            for (const auto& [kind, name] : ConfirmElevatorEffectBoxView::okButtons())
                if (engine::findByName(box, name.c_str())->isVisible()) kinds.push_back(kind);
        }
        return kinds;
    }
    std::string effectText() const {
        ConfirmElevatorEffectBoxView* box = effectBox();
        // A closed box gives an empty text instead of a null access.
        return box ? dynamic_cast<engine::ui::Text*>(engine::findByName(box, "txt_confirm"))->text() : std::string();
    }
    void effectOk() {
        ASSERT_NE(effectBox(), nullptr);
        effectBox()->onOkClick(nullptr);
    }
};

}  // namespace

TEST_F(ElevatorTest, CountdownRunsAtTwoUnitsASecond) {
    readyShop();
    script({41});
    // Cancelling draws the next countdown, here 41, even though no task was running.
    car().cancelTask();
    ASSERT_EQ(car().getCountdown(), 41);
    // 21 ticks of 2 units take off 42, so 41 ends at -1. The tick that passes zero does not start
    // a task yet; the next one does.
    for (int tick = 1; tick <= 21; ++tick) car().onTaskTick();
    EXPECT_EQ(car().getCountdown(), -1);
    EXPECT_EQ(car().getTaskState(), 0);
    script({10, 100, 0});
    car().onTaskTick();
    EXPECT_EQ(car().getTaskState(), 1);
}

TEST_F(ElevatorTest, TimerTicksEverySecondAndALoadStartsAtZero) {
    readyShop();
    setFinishedCount(0);
    EXPECT_EQ(car().getCountdown(), 0);
    // Scripted before the timer starts, because the first tick already draws a passenger.
    script({10, 100, 0});
    car().startTaskTimer();
    ASSERT_NE(car().getTimerId(), 0);
    // Long enough for one tick at one second and too short for a second one.
    engine::test::runFor(1.2);
    EXPECT_EQ(car().getTaskState(), 1);
    EXPECT_EQ(eventCount("10001"), 1);
    engine::test::runFor(3.0);
    // Three more seconds have run; asking for two leaves some room for the engine's time steps.
    EXPECT_GE(car().getWaitingSeconds(), 2);
}

TEST_F(ElevatorTest, SmallTowerGetsNoTaskUntilItGrows) {
    loadSave(*gamedata::readJson(gamedata::dataDir() + "config_default.json"));
    readyShop();  // the shop takes the rough floor: four floors
    ASSERT_LT(Models::building->getFloorCount(), Configures::system->elevatorTaskUnlock);
    // No values are supplied, since a tower that is too small should be turned away before
    // anything is drawn.
    script({});
    car().onTaskTick();
    EXPECT_EQ(car().getTaskState(), 0);
    const std::unique_ptr<ResidentInfo> refused(guest(4));  // a refused guest stays the caller's
    EXPECT_FALSE(car().startTask(refused.get()));
    growTo(Configures::system->elevatorTaskUnlock);
    script({10, 100, 0});
    car().onTaskTick();
    EXPECT_EQ(car().getTaskState(), 1);
}

TEST_F(ElevatorTest, WeightedDrawPicksTheKindOfTheFinishedCountRow) {
    readyShop();
    struct Case {
        int finished;
        int draw;
        int kind;
    };
    // The row depends on the finished count. At count 0 a draw of 50 is still kind 1 and 51 is
    // kind 2; at count 1 a draw of 97 is kind 3, and 98, 99 and 100 are the guests 4, 5 and 6.
    for (const Case c : {Case{0, 50, 1}, Case{0, 51, 2}, Case{0, 100, 3}, Case{1, 97, 3}, Case{1, 98, 4},
                         Case{1, 99, 5}, Case{1, 100, 6}}) {
        SCOPED_TRACE(c.draw);
        setFinishedCount(c.finished);
        script({c.draw, 100, 0});
        ASSERT_TRUE(car().startTask(nullptr));
        EXPECT_EQ(car().getTaskType(), c.kind);
        ASSERT_NE(car().getPassenger(), nullptr);
        EXPECT_EQ(car().getPassenger()->getResidentCfg(),
                  cfgAt(Configures::system->elevatorTaskResidentCfgIds, ElevatorTaskType(c.kind)));
        // Visitors of kinds 1 to 3 come with a target, while guests keep 0 until the player picks
        // a floor.
        EXPECT_EQ(car().getTargetFloor() != 0, c.kind <= 3);
        // Replaces what is left of the old script, since a guest uses only the first value, and
        // supplies the countdown that the cancel draws.
        script({40});
        car().cancelTask();
    }
}

TEST_F(ElevatorTest, VisitorsWithoutATargetAreRetriedButVIPGuestsCome) {
    // No shop at all: no visitor can be placed.
    script({10, 100});
    EXPECT_FALSE(car().startTask(nullptr));
    EXPECT_EQ(car().getTaskState(), 0);
    EXPECT_EQ(car().getPassenger(), nullptr);
    // A countdown of 0 lets the next tick try again at once, without a new waiting time.
    EXPECT_EQ(car().getCountdown(), 0);
    setFinishedCount(1);
    script({100});
    // A guest needs no target, so the same tower without a shop accepts this one.
    EXPECT_TRUE(car().startTask(nullptr));
    EXPECT_EQ(car().getTaskType(), 6);
}

// Pinned numbers, rounded up: a 20-floor tower at rates 1.5 gold, 0.26 goods and 0.12 diamonds a
// floor gives 30 gold, 6 goods (5.2) and 3 diamonds (2.4).
TEST_F(ElevatorTest, RewardsFollowTheStageAndTowerSize) {
    ShopInfo* shop = readyShop();
    growTo(20);
    ASSERT_EQ(Models::building->getFloorCount(), 20);
    // The stage record is changed in place, so its three rates are saved here and written back at
    // the end.
    BuildingCfg* stage = Models::building->getStage();
    const BuildingCfg saved = *stage;
    stage->e_gold = 1.5f;
    stage->e_goods = 0.26f;
    stage->e_diamond = 0.12f;
    struct Case {
        int draw;
        int id;
        int count;
    };
    // Each case ends in a cancel, which leaves the finished count at 0, so the draws 10, 60 and 90
    // are read from the same row.
    for (const Case c :
         {Case{10, ResourceId_Gold, 30}, Case{60, ResourceId_Goods, 6}, Case{90, ResourceId_Diamond, 3}}) {
        script({c.draw, 100, 0});
        ASSERT_TRUE(car().startTask(nullptr));
        EXPECT_EQ(car().getRewardId(), c.id);
        EXPECT_EQ(car().getRewardCount(), c.count);
        EXPECT_EQ(car().getTargetFloor(), shop->getNumber());
        EXPECT_FALSE(car().getIsAdsTarget());
        script({40});
        car().cancelTask();
    }
    stage->e_gold = saved.e_gold;
    stage->e_goods = saved.e_goods;
    stage->e_diamond = saved.e_diamond;
}

TEST_F(ElevatorTest, AdTargetsAreDrawnFromTheOfferedFloors) {
    readyShop();
    // An empty store gives the warehouse something to fill, which puts it among the floors with an
    // ad effect.
    setResource(ResourceId_Goods, 0);
    WarehouseInfo* warehouse = Models::building->getWarehouse();
    ASSERT_EQ(car().checkFloorAdsEffect(warehouse), ElevatorTaskAdsEffectType_FillWarehouse);
    // No decorating floor on offer: the other list is used.
    script({10, 30, 0});
    ASSERT_TRUE(car().startTask(nullptr));
    EXPECT_TRUE(car().getIsAdsTarget());
    EXPECT_EQ(car().getTargetFloor(), warehouse->getNumber());
    script({40});
    car().cancelTask();
    // With a decoration on offer, the second draw picks between the lists.
    DecoratingFloorInfo* decorating = longDecoration();
    ASSERT_EQ(car().checkFloorAdsEffect(decorating), ElevatorTaskAdsEffectType_ShortenDecoration);
    // The extra value chooses the list: 50 still falls to the decorations and 51, further down, to
    // the other floors. The last value is the index within that list.
    script({10, 30, 50, 0});
    ASSERT_TRUE(car().startTask(nullptr));
    EXPECT_EQ(car().getTargetFloor(), decorating->getNumber());
    script({40});
    car().cancelTask();
    script({10, 30, 51, 0});
    ASSERT_TRUE(car().startTask(nullptr));
    EXPECT_EQ(car().getTargetFloor(), warehouse->getNumber());
}

TEST_F(ElevatorTest, CancellingUsesTheVIPDelayAndResetsTheCount) {
    readyShop();
    setFinishedCount(3);
    script({10, 100, 0});
    ASSERT_TRUE(car().startTask(nullptr));
    PostLog<ElevatorStatus> log({2});
    // The scripted value becomes the countdown as it is, so 80 must come back below.
    script({80});
    car().cancelTask();
    EXPECT_EQ(log.count(2), 1);
    EXPECT_EQ(car().getCountdown(), 80);
    EXPECT_EQ(car().getFinishedCount(), 0);
    EXPECT_EQ(car().getPassenger(), nullptr);
}

TEST_F(ElevatorTest, FinishingCountsVisitorsAndResetsAfterVIPGuests) {
    readyShop();
    setFinishedCount(2);
    // At count 2 a draw of 60 gives a visitor of kind 2; finishing it raises the count to 3.
    script({60, 100, 0});
    ASSERT_TRUE(car().startTask(nullptr));
    ASSERT_EQ(car().getTaskType(), 2);
    car().finishTask();
    EXPECT_EQ(car().getFinishedCount(), 3);
    // A guest passed in by hand needs no random draw, and the call does not wait for a countdown.
    ASSERT_TRUE(car().startTask(guest(5)));
    car().finishTask();
    EXPECT_EQ(car().getFinishedCount(), 0);
}

TEST_F(ElevatorTest, HallArrivalOnlyEndsADeliveredTask) {
    readyShop();
    script({10, 100, 0});
    ASSERT_TRUE(car().startTask(nullptr));
    car().startSelectFloor();
    // Reaching the hall while a floor is still being chosen must not end the task, so the state
    // stays at 2.
    car().onElevatorMoveToHall();
    EXPECT_EQ(car().getTaskState(), 2);
    car().onMoveToTargetFloor(car().getTargetFloor());
    car().finishTask();
    // The return to the hall after a finished task draws the next countdown, so the value has to
    // be ready before it.
    script({25});
    Controllers::elevator->onMoveElevatorToHall();
    EXPECT_EQ(car().getTaskState(), 0);
    EXPECT_EQ(car().getCountdown(), 25);
}

TEST_F(ElevatorTest, TappingOnlySteersAWaitingVisitor) {
    Controllers::elevator->clickElevator();
    EXPECT_EQ(car().getTaskState(), 0);
    ShopInfo* shop = readyShop();
    goldVisitorFor(shop);
    PostLog<ElevatorStatus> log({1});
    Controllers::elevator->clickElevator();
    EXPECT_EQ(car().getTaskState(), 2);
    // The second tap finds state 2 and does nothing, which is why status 1 is posted once.
    Controllers::elevator->clickElevator();
    EXPECT_EQ(log.count(1), 1);
    // Each of the three taps is recorded, including the one without a task and the repeated one.
    EXPECT_EQ(eventCount("10002"), 3);
}

TEST_F(ElevatorTest, VIPGuestIsUsedOrStored) {
    ASSERT_TRUE(car().startTask(guest(4)));
    Controllers::elevator->clickElevator();
    StandInBox* tips = standIn(1006);
    ASSERT_NE(tips, nullptr);
    // The arguments are copied out of the box, so the callbacks stay usable for several attempts.
    // The first one uses the guest, the second stores it.
    auto args = std::get<box_args::TextCallbacks>(*tips->typed);
    EXPECT_EQ(args.text, infoText(10034));
    // Storing fails here because the VIP room has not been bought yet.
    args.second(nullptr);
    EXPECT_EQ(topText(), infoText(10008));
    ok();
    VIPRoomInfo* room = Models::building->getVIPRoom();
    room->setAvailable();
    // This fills the room's only slot, so the next attempt fails for lack of space and the choice
    // box stays open.
    room->storeVIP(0, guest(5));
    args.second(nullptr);
    EXPECT_EQ(topText(), infoText(10009));
    ok();
    EXPECT_NE(boxOf(1006), nullptr);
    room->expand();
    ResidentInfo* g = car().getPassenger();
    PostLog<ElevatorStatus> log({2});
    // Storing the guest ends the task, which draws a countdown, so the value is scripted before
    // the callback runs.
    script({50});
    args.second(nullptr);
    // The same object moves from the elevator into the new slot; it is not made again from its
    // configuration.
    EXPECT_EQ(room->getSlots()[1], g);
    EXPECT_EQ(car().getPassenger(), nullptr);
    EXPECT_EQ(log.count(2), 1);
    EXPECT_EQ(car().getCountdown(), 50);
    EXPECT_EQ(boxOf(1006), nullptr);

    ASSERT_TRUE(car().startTask(guest(6)));
    Controllers::elevator->clickElevator();
    std::get<box_args::TextCallbacks>(*standIn(1006)->typed).first(nullptr);
    EXPECT_EQ(car().getTaskState(), 2);
    EXPECT_EQ(boxOf(1006), nullptr);
}

TEST_F(ElevatorTest, VIPGuestIsDeliveredAboveTheSecondFloorAfterAsking) {
    ASSERT_TRUE(car().startTask(guest(4)));
    car().startSelectFloor();
    // Floor 2 is turned down without a question, while floor 3 is the first one that asks.
    Controllers::elevator->onMoveElevatorToFloor(2);
    EXPECT_EQ(openBoxes(), 0u);
    Controllers::elevator->onMoveElevatorToFloor(3);
    EXPECT_EQ(topText(), infoText(10025));
    ok();
    EXPECT_EQ(car().getTaskState(), 4);
    // The guest had no target before; the confirmed floor becomes it.
    EXPECT_EQ(car().getTargetFloor(), 3);
}

TEST_F(ElevatorTest, GoldVisitorPaysWithoutAdsWhenNoneIsAvailable) {
    readyShop();
    setResource(ResourceId_Goods, 0);
    // The 30 asks for an ad target, and with the goods at 0 that is the warehouse.
    script({10, 30, 0});
    ASSERT_TRUE(car().startTask(nullptr));
    ASSERT_TRUE(car().getIsAdsTarget());
    ASSERT_EQ(car().getTargetFloor(), Models::building->getWarehouse()->getNumber());
    const long reward = car().getRewardCount();
    // Starting from 0, the balance afterwards equals the reward itself.
    setResource(ResourceId_Gold, 0);
    PostLog<ElevatorStatus> log({4});
    deliverAtTarget();
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), reward);
    // The target has an ad effect, but without an available ad no effect box opens and the visitor
    // just pays.
    EXPECT_TRUE(effectShown().empty());
    EXPECT_EQ(openBoxes(), 0u);
    EXPECT_EQ(log.count(4), 1);
    // The first call carries the passenger's kind, and the exact match also rules out a second
    // report.
    EXPECT_THAT(calls, ElementsAre("finishElevatorTask 1", "countElevatorDelivery"));
    EXPECT_EQ(eventCount("10004"), 1);
    // A second report of the open doors delivers nothing more.
    Controllers::elevator->onResidentInFloor();
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), reward);
}

TEST_F(ElevatorTest, DiamondAdAfterAVisitorGrantsOncePerShow) {
    ShopInfo* shop = readyShop();
    goldVisitorFor(shop);
    const long reward = car().getRewardCount();
    setResource(ResourceId_Gold, 0);
    setResource(ResourceId_Diamond, 0);
    adsAvailable = true;
    deliverAtTarget();
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), reward);
    // The gold has already been paid at this point; the ad is an extra offer and not a condition
    // for the reward.
    EXPECT_EQ(topText(), infoText(10069));
    ok();
    ASSERT_THAT(adsShown, ElementsAre(101));
    const long diamonds = cfgAt(Configures::adsPoint, 101)->arg;
    // Neither the completion of another ad point nor a close without completion pays. The close
    // does not use up the offer either, as the completion after it still counts.
    pointCallback(105, AdsEvent_Complete);
    pointCallback(101, AdsEvent_Close);
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), 0);
    pointCallback(101, AdsEvent_Complete);
    // The second completion of the same showing must not pay again.
    pointCallback(101, AdsEvent_Complete);
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), diamonds);
    EXPECT_EQ(topText(), formatText(infoText(10070), {diamonds, cfgAt(Configures::stuffs, ResourceId_Diamond)->name}));
    EXPECT_EQ(eventCount("10007"), 1);
    EXPECT_EQ(eventCount("10009"), 1);
    EXPECT_EQ(eventCount("10008"), 1);
}

TEST_F(ElevatorTest, AdEffectOfADecorationShowsItsHoursAndAdvancesIt) {
    readyShop();
    DecoratingFloorInfo* decorating = longDecoration();
    // The ad may finish the decoration, and the finished floor takes its place: only the number is kept.
    const int number = decorating->getNumber();
    const auto& cfg = *cfgAt(Configures::elevatorAdsEffect, ElevatorTaskAdsEffectType_ShortenDecoration);
    ASSERT_EQ(car().checkFloorAdsEffect(decorating), ElevatorTaskAdsEffectType_ShortenDecoration);
    adsAvailable = true;
    // Read before the ad, because the effect is measured against it.
    const int64_t left = decorating->getDecorateLeftTime();
    ASSERT_TRUE(Controllers::elevator->startAdsEffect(decorating));
    EXPECT_THAT(effectShown(), ElementsAre(5));
    // The effect is kept in seconds and shown in whole hours: 7200 appears as 2.
    EXPECT_EQ(effectText(), formatText(infoText(10083), {cfg.effect / 3600}));
    effectOk();
    ASSERT_THAT(adsShown, ElementsAre(cfg.adsID));
    pointCallback(cfg.adsID, AdsEvent_Complete);
    // Repeated to show that one showing shortens the decoration once.
    pointCallback(cfg.adsID, AdsEvent_Complete);
    auto* still = dynamic_cast<DecoratingFloorInfo*>(Models::building->getFloor(number));
    // Either outcome is possible, depending on the configuration. With an effect of 7200, 10000
    // left becomes 2800, while 5000 left finishes the floor and the cast above gives null.
    if (left > cfg.effect) {
        ASSERT_NE(still, nullptr);
        EXPECT_EQ(still->getDecorateLeftTime(), left - cfg.effect);
    } else {
        EXPECT_EQ(still, nullptr);
    }
    EXPECT_EQ(eventCount("10010"), 1);
}

TEST_F(ElevatorTest, VIPGuestsActOnTheirFloorOrAreUsedUp) {
    ShopInfo* shop = readyShop();
    // A shop that started selling meanwhile is no place for a guest who starts a sale.
    ASSERT_TRUE(car().startTask(guest(6)));
    car().startSelectFloor();
    car().onMoveToTargetFloor(shop->getNumber());
    // The sale starts after the guest has arrived but before the delivery, so the check has to
    // happen at the moment of delivery.
    OrderInfo* running = shop->startSell();
    Controllers::elevator->onResidentInFloor();
    EXPECT_EQ(shop->getOrder(), running);
    // The guest is used up even though it had no effect.
    EXPECT_EQ(car().getPassenger(), nullptr);
    EXPECT_THAT(calls, ElementsAre("finishElevatorTask 6", "countElevatorDelivery"));

    // The sale from the first part is still running, and this guest brings it to its end.
    ASSERT_TRUE(car().startTask(guest(5)));
    car().startSelectFloor();
    car().onMoveToTargetFloor(shop->getNumber());
    Controllers::elevator->onResidentInFloor();
    EXPECT_EQ(shop->getState(), ShopState::Finished);

    DecoratingFloorInfo* decorating = longDecoration();
    const int64_t left = decorating->getDecorateLeftTime();
    // More time than the guest takes off must be left; otherwise the floor would be finished and
    // the pointer read below would no longer be its floor.
    ASSERT_GT(left, Configures::system->VIP1DecreaseFloorDecorateSeconds);
    ASSERT_TRUE(car().startTask(guest(4)));
    car().startSelectFloor();
    car().onMoveToTargetFloor(decorating->getNumber());
    Controllers::elevator->onResidentInFloor();
    EXPECT_EQ(decorating->getDecorateLeftTime(), left - Configures::system->VIP1DecreaseFloorDecorateSeconds);
}

TEST_F(ElevatorTest, CancelAsksFirst) {
    goldVisitorFor(readyShop());
    Controllers::elevator->cancelElevatorTask();
    EXPECT_EQ(topText(), infoText(10010));
    cancel();
    EXPECT_EQ(car().getTaskState(), 1);
    Controllers::elevator->cancelElevatorTask();
    // Scripted just before the confirmation, as the refused request draws nothing.
    script({40});
    ok();
    EXPECT_EQ(car().getTaskState(), 0);
    // Both requests are recorded, including the one that was taken back.
    EXPECT_EQ(eventCount("10003"), 2);
}

TEST_F(ElevatorTest, UpgradePaysDiamondsAndStopsAtTheTop) {
    setResource(ResourceId_Diamond, 1000000);
    Controllers::elevator->clickElevatorLevel();
    BoxViewBase* box = boxOf(1012);
    ASSERT_NE(box, nullptr);
    // Kept from before the upgrade, because the price of a step is stored on the level it starts
    // from.
    ElevatorCfg* level = car().getLevel();
    ASSERT_NE(level->next, nullptr);
    PostLog<ElevatorStatus> log({5});
    Controllers::elevator->clickUpgradeElevator(box);
    EXPECT_EQ(car().getLevel(), level->next);
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), 1000000 - level->cost);
    EXPECT_EQ(boxOf(1012), nullptr);
    EXPECT_EQ(log.count(5), 1);
    while (car().getLevel()->next) car().upgrade();
    const long left = user().getResourceCount(ResourceId_Diamond);
    // At the top level there is no next level to buy, so the tap must take no diamonds.
    Controllers::elevator->clickUpgradeElevator(nullptr);
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), left);

    // Short of diamonds: the recharge prompt, and the level stays.
    loadSave(*gamedata::readJson(gamedata::dataDir() + "config_default.json"));
    setResource(ResourceId_Diamond, 0);
    Controllers::elevator->clickUpgradeElevator(nullptr);
    EXPECT_EQ(car().getLevel()->lv, 1);
    EXPECT_FALSE(recharges.empty());
}

TEST_F(ElevatorTest, AnAdEffectEndingAfterItsTowerWasReplacedChangesNothing) {
    readyShop();
    adsAvailable = true;
    const auto& cfg = *cfgAt(Configures::elevatorAdsEffect, ElevatorTaskAdsEffectType_ShortenDecoration);
    auto watchAdFor = [&](DecoratingFloorInfo* floor) {
        // Emptied first, so that the match below sees this showing alone when the helper is used a
        // second time.
        adsShown.clear();
        ASSERT_TRUE(Controllers::elevator->startAdsEffect(floor));
        effectOk();
        ASSERT_THAT(adsShown, ElementsAre(cfg.adsID));
    };

    // The same floors loaded again while the ad plays, as a visit to a tower like this one.
    const int number = longDecoration()->getNumber();
    watchAdFor(dynamic_cast<DecoratingFloorInfo*>(Models::building->getFloor(number)));
    auto alike = Models::getSaveDoc();
    // The new tower has a decorating floor at the same number, so a lookup by number alone would
    // find a floor that looks right but belongs to another tower.
    ASSERT_TRUE(Models::init(*alike));
    auto* loaded = dynamic_cast<DecoratingFloorInfo*>(Models::building->getFloor(number));
    ASSERT_NE(loaded, nullptr);
    // Measured on the loaded floor, since the one the ad was started for belongs to the replaced
    // tower.
    const int64_t left = loaded->getDecorateLeftTime();
    pointCallback(cfg.adsID, AdsEvent_Complete);
    EXPECT_EQ(loaded->getDecorateLeftTime(), left) << "the effect was for the tower that went";

    // A smaller tower: the floor number is past its top.
    watchAdFor(loaded);
    auto smaller = gamedata::readJson(gamedata::dataDir() + "config_default.json");
    ASSERT_TRUE(Models::init(*smaller));
    // Makes sure that the old floor number does not exist in this tower, so the late callback has
    // no floor to find under it.
    ASSERT_LT(Models::building->getFloorCount(), number);
    EXPECT_NO_THROW(pointCallback(cfg.adsID, AdsEvent_Complete));
}
