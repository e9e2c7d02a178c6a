/*
 * Drives the shop controller through a shop's cycle and the changes made to the shop between
 * sales. A sale needs a worker and paid goods, runs as Selling, becomes Finished with time or
 * diamonds, and ends when the gold is collected and the order disappears; many cases tap at the
 * wrong stage and expect nothing to be taken. Setup goes straight to the models, while the action
 * under test goes through the controller. The controller also remembers the shop and post last
 * tapped, which the post box cases rely on and which a redecoration or a load must clear.
 */
#include "TowerControllerFixture.h"
#include "framework/TextFormat.h"

using gamedata::PostLog;
using ::testing::ElementsAre;

namespace {

class ShopControllerTest : public TowerControllerFixture {
protected:
    void SetUp() override {
        TowerControllerFixture::SetUp();
        shop = makeShop();
        ASSERT_NE(shop, nullptr);
    }
    // A shop with one worker, its sale started and its goods paid.
    void startSale() {
        // Hires a new resident on each call and so takes a bed. A case that already has its worker
        // starts the next sale by hand.
        shop->hireWorker(hire(), ShopWorkerPostion_Seller);
        setResource(ResourceId_Goods, shop->getSellCostGoodsCount());
        Controllers::shop->clickStartSell(nullptr, shop);
        ASSERT_EQ(shop->getState(), ShopState::Selling);
    }
    // Builds the expected notice with the text table and formatter, so the checks do not depend on
    // its wording.
    std::string floorsNotice(int floors) const { return formatText(infoText(21206), {static_cast<long long>(floors)}); }

    ShopInfo* shop = nullptr;
};

}  // namespace

TEST_F(ShopControllerTest, StartingNeedsAWorkerAndPaysGoods) {
    // Goods are in stock, so the missing worker is what stops the sale, and the stock must stay at
    // 400.
    setResource(ResourceId_Goods, 400);
    Controllers::shop->clickStartSell(nullptr, shop);
    EXPECT_EQ(topText(), infoText(10028));
    ok();
    EXPECT_EQ(user().getResourceCount(ResourceId_Goods), 400);
    EXPECT_EQ(shop->getOrder(), nullptr);

    shop->hireWorker(hire(), ShopWorkerPostion_Buyer);
    const long goods = shop->getSellCostGoodsCount();
    // Three more than the price: the 3 left over proves that exactly the price was taken.
    setResource(ResourceId_Goods, goods + 3);
    int uid = shop->getUid();
    BoxViewBase* box = Controllers::box->showBox(GameView::BOX_SHOP, &uid);
    // Opened just before the tap, and kept open so that the second tap further down is seen to
    // post nothing.
    PostLog<ShopStatus> log({0});
    Controllers::shop->clickStartSell(box, shop);
    EXPECT_EQ(log.count(0), 1);
    EXPECT_EQ(user().getResourceCount(ResourceId_Goods), 3);
    EXPECT_EQ(boxOf(1001), nullptr);
    EXPECT_THAT(calls, ElementsAre("startSell"));
    // A selling shop is not started again.
    Controllers::shop->clickStartSell(nullptr, shop);
    EXPECT_EQ(log.count(0), 1);
    EXPECT_EQ(user().getResourceCount(ResourceId_Goods), 3);
}

TEST_F(ShopControllerTest, ShortGoodsStartNothing) {
    // With a worker in place, the lack of goods is the one obstacle.
    shop->hireWorker(hire(), ShopWorkerPostion_Seller);
    setResource(ResourceId_Goods, 0);
    Controllers::shop->clickStartSell(nullptr, shop);
    EXPECT_EQ(shop->getOrder(), nullptr);
    EXPECT_NE(confirm(), nullptr);  // the payment path's own notice
    EXPECT_TRUE(calls.empty());
}

TEST_F(ShopControllerTest, FastSellPaysDiamondsOnlyWhileSelling) {
    setResource(ResourceId_Diamond, 1000);
    // An idle shop has no order to speed up, so the diamonds stay untouched.
    Controllers::shop->clickFastSell(nullptr, shop);
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), 1000);
    startSale();
    // Read while the sale is still running, before the tap that finishes it.
    const long price = shop->getOrder()->getFastSellCostDiamondCount();
    Controllers::shop->clickFastSell(nullptr, shop);
    EXPECT_EQ(shop->getState(), ShopState::Finished);
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), 1000 - price);
    // Finished: a second tap takes nothing.
    Controllers::shop->clickFastSell(nullptr, shop);
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), 1000 - price);
}

TEST_F(ShopControllerTest, TapCollectsFinishedGoldElseOpensTheBox) {
    Controllers::shop->clickShop(shop);
    ASSERT_NE(boxOf(1001), nullptr);
    // Closed so that the later check for 1001 tells whether the collecting tap opened it again.
    Controllers::box->closeAllBox();
    startSale();
    // Collecting is refused while the sale runs.
    setResource(ResourceId_Gold, 0);
    Controllers::shop->clickReceiveGolds(nullptr, shop);
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), 0);
    EXPECT_NE(shop->getOrder(), nullptr);
    // Finishes the sale on the model, without the diamond payment of clickFastSell.
    shop->fastSell();
    // Noted before collecting, since the order is gone afterwards.
    const long gold = shop->getOrder()->receiveGoldCount;
    PostLog<ShopStatus> log({2});
    Controllers::shop->clickShop(shop);
    EXPECT_EQ(boxOf(1001), nullptr);
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), gold);
    EXPECT_EQ(log.count(2), 1);
    EXPECT_EQ(shop->getOrder(), nullptr);
    // Without an order a second collection adds nothing.
    Controllers::shop->clickReceiveGolds(nullptr, shop);
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), gold);
}

TEST_F(ShopControllerTest, MovingAndRedecoratingRefusals) {
    Controllers::shop->clickMoveFloor(nullptr, shop);
    EXPECT_EQ(topText(), floorsNotice(Configures::system->unlockMove));
    ok();
    Controllers::shop->clickShopManage(shop);
    EXPECT_EQ(topText(), floorsNotice(Configures::system->unlockUpgrade));
    ok();
    // Reaching the floor count for moving is enough for the management box as well.
    growTo(Configures::system->unlockMove);
    Controllers::shop->clickShopManage(shop);
    EXPECT_NE(boxOf(1032), nullptr);
    Controllers::box->closeAllBox();
    startSale();
    Controllers::shop->clickMoveFloor(nullptr, shop);
    EXPECT_EQ(topText(), infoText(10004));
    ok();
    Controllers::shop->clickRedecorate(nullptr, shop);
    EXPECT_EQ(topText(), infoText(10005));
    ok();
    // Ending the sale and taking its gold on the model returns the shop to idle, which lifts both
    // refusals above.
    shop->fastSell();
    shop->receiveGold();
    Controllers::shop->clickRedecorate(nullptr, shop);
    EXPECT_EQ(topText(), infoText(10006));  // the building controller's own confirmation
    // Declined, because the same shop is needed for the moving question below.
    cancel();
    Controllers::shop->clickMoveFloor(nullptr, shop);
    EXPECT_EQ(topText(),
              formatText(infoText(10055), {static_cast<long long>(Configures::system->moveFloorCostDiamondCount)}));
}

TEST_F(ShopControllerTest, UpgradeConfirmsPaysAndStopsAtTheTop) {
    setResource(ResourceId_Diamond, 1000000);
    PostLog<ShopStatus> log({9});
    Controllers::shop->clickShopUpgrade(shop);
    EXPECT_EQ(topText(), infoText(10057));
    cancel();
    // Cancelling leaves the level as it was and posts no status, which the final count relies on.
    EXPECT_EQ(shop->getShopLevel(), 1);
    // Ends the loop after 20 rounds should the level stop rising, so a failure shows up as a
    // failed assertion and not as an endless run.
    int guard = 0;
    while (!shop->getIsMaxLevel() && guard++ < 20) {
        // Price and balance are read anew in each round, before the tap that changes them.
        const long price = shop->getUpgradeCostDiamondCount();
        const long before = user().getResourceCount(ResourceId_Diamond);
        Controllers::shop->clickShopUpgrade(shop);
        ok();
        EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), before - price);
    }
    ASSERT_TRUE(shop->getIsMaxLevel());
    const int top = shop->getShopLevel();
    // At the top level the tap is silent: the number of open boxes must not change, so neither a
    // question nor a notice appears.
    const std::size_t open = openBoxes();
    Controllers::shop->clickShopUpgrade(shop);
    EXPECT_EQ(openBoxes(), open);
    EXPECT_EQ(shop->getShopLevel(), top);
    // Climbing from level 1 to the top takes one step fewer than the top level; a top of 5 would
    // give 4 posts.
    EXPECT_EQ(log.count(9), top - 1);
}

TEST_F(ShopControllerTest, ExhibitionCostsOnePropFirstAndStopsAtThree) {
    ASSERT_FALSE(shop->getFloorCfg()->exhibition.empty());
    const int prop = shop->getFloorCfg()->exhibition[0];
    const auto& upgrade = cfgAt(Configures::prop, prop)->upgarde;
    // Exactly enough for three steps: one prop for the first, then the two table amounts. With
    // amounts of 2 and 3 this would be 6, leaving 5 after the first step and 0 after the third.
    Models::bag->updateCount({{prop, 1 + upgrade.at(0) + upgrade.at(1)}});
    Controllers::shop->clickExhibitionUpgrade(shop, 0);
    EXPECT_EQ(shop->getExhibitionLevel(0), 1);
    EXPECT_EQ(Models::bag->getCount(prop), upgrade.at(0) + upgrade.at(1));
    Controllers::shop->clickExhibitionUpgrade(shop, 0);
    Controllers::shop->clickExhibitionUpgrade(shop, 0);
    EXPECT_EQ(shop->getExhibitionLevel(0), 3);
    EXPECT_EQ(Models::bag->getCount(prop), 0);
    // Level 3 is the limit, so a fourth tap brings a notice.
    Controllers::shop->clickExhibitionUpgrade(shop, 0);
    EXPECT_EQ(topText(), infoText(10058));
}

TEST_F(ShopControllerTest, EmptyPostTapHintsRecruitmentInASmallTower) {
    // No one is idle and the tower is small, so the hint to recruit lies on top of the post box.
    Controllers::shop->clickResident(nullptr, shop, ShopWorkerPostion_Seller);
    ASSERT_NE(standIn(1008), nullptr);
    const auto& post = std::get<box_args::ShopPost>(*standIn(1008)->typed);
    EXPECT_EQ(post.shopUid, shop->getUid());
    EXPECT_EQ(post.post, ShopWorkerPostion_Seller);
    EXPECT_EQ(topText(), infoText(10050));
    ok();
    // Accepting the hint closes the post box and opens recruitment in its place.
    EXPECT_EQ(boxOf(1008), nullptr);
    EXPECT_NE(boxOf(1014), nullptr);

    // A bigger tower, or an idle resident, opens the post box alone.
    struct Case {
        int floors;
        bool idle;
    };
    // The first case is one floor above the hint's limit with nobody idle; the second has four
    // floors but an idle resident. Each condition alone must suppress the hint.
    for (const Case c : {Case{Configures::system->showEmployTipMaxFloorCount + 1, false}, Case{4, true}}) {
        Controllers::box->closeAllBox();
        // A fresh save removes what earlier rounds built and hired. The shop must be made again
        // too, as the old pointer belongs to the replaced tower.
        loadSave(*gamedata::readJson(gamedata::dataDir() + "config_default.json"));
        shop = makeShop();
        growTo(c.floors);
        if (c.idle) {
            ASSERT_NE(hire(), nullptr);
        }
        Controllers::shop->clickResident(nullptr, shop, ShopWorkerPostion_Buyer);
        // Exactly one box means that no hint was laid over it.
        EXPECT_EQ(openBoxes(), 1u);
        EXPECT_NE(boxOf(1008), nullptr);
    }
}

TEST_F(ShopControllerTest, WorkerTapOpensTheResidentBox) {
    ResidentInfo* worker = hire();
    shop->hireWorker(worker, ShopWorkerPostion_Buyer);
    Controllers::shop->clickResident(nullptr, shop, ShopWorkerPostion_Buyer);
    ASSERT_NE(standIn(1007), nullptr);
    // The resident box is opened with the configuration id of the worker.
    EXPECT_EQ(std::get<box_args::Int>(*standIn(1007)->typed).value, worker->getCfgId());
}

TEST_F(ShopControllerTest, EmptyingAPostFiresAndClosesOneTickLater) {
    ResidentInfo* worker = hire();
    shop->hireWorker(worker, ShopWorkerPostion_Buyer);
    // Makes the seller's post the remembered one while the worker stands at the buyer's.
    Controllers::shop->clickResident(nullptr, shop, ShopWorkerPostion_Seller);
    Controllers::box->closeAllBox();
    // The remembered post is the seller's, which is empty: nobody is fired.
    int uid = shop->getUid();
    BoxViewBase* box = Controllers::box->showBox(GameView::BOX_SHOP_EMPLOY, &uid);
    PostLog<ShopStatus> fired({4});
    // A null resident stands for emptying the remembered post.
    Controllers::shop->clickSelectResidentToPostion(box, nullptr);
    EXPECT_EQ(fired.count(4), 0);
    // The box closes even though nobody was fired, but not until the following frames.
    EXPECT_NE(boxOf(1008), nullptr);
    engine::test::runFrames(2);
    EXPECT_EQ(boxOf(1008), nullptr);

    // Tapped while the post is still empty, because a filled post opens the resident's box
    // instead.
    Controllers::shop->clickResident(nullptr, shop, ShopWorkerPostion_Seller);
    shop->hireWorker(hire(), ShopWorkerPostion_Seller);
    setResource(ResourceId_Goods, shop->getSellCostGoodsCount());
    Controllers::shop->clickStartSell(nullptr, shop);
    Controllers::box->closeAllBox();
    Controllers::shop->clickSelectResidentToPostion(nullptr, nullptr);
    EXPECT_EQ(topText(), infoText(10026));
    ok();
    // The same request is refused during the sale and accepted once the sale is over and its gold
    // collected.
    shop->fastSell();
    shop->receiveGold();
    Controllers::shop->clickSelectResidentToPostion(nullptr, nullptr);
    // The log has been open since the first attempt, so a count of 1 also shows that the two
    // earlier attempts posted nothing.
    EXPECT_EQ(fired.count(4), 1);
    EXPECT_EQ(shop->getWorker(ShopWorkerPostion_Seller), nullptr);
}

TEST_F(ShopControllerTest, RememberedShopIsForgottenWhenRedecorated) {
    Controllers::shop->clickResident(nullptr, shop, ShopWorkerPostion_Seller);
    ASSERT_EQ(Controllers::shop->getPostShop(), shop);
    // The floor is replaced here, so the shop pointer must not be used as a shop from this point
    // on.
    Models::building->redecorateFloor(shop, nullptr);
    EXPECT_EQ(Controllers::shop->getPostShop(), nullptr);
    Controllers::box->closeAllBox();
    // With no remembered shop the request is ignored and opens no box.
    Controllers::shop->clickSelectResidentToPostion(nullptr, nullptr);
    EXPECT_EQ(openBoxes(), 0u);
}

TEST_F(ShopControllerTest, NoPendingMaterialIsIgnored) {
    Controllers::shop->clickReceiveStuff(shop->getUid());
    EXPECT_TRUE(arrows.empty());
    EXPECT_EQ(openBoxes(), 0u);
}

TEST_F(ShopControllerTest, CollectingTheDroppedMaterialAddsOneAndRefreshesTheArrow) {
    // A first-level warehouse without material 1001 always drops it with the gold.
    setResource(1001, 0);
    // Material 1002 already stands at two, so after the first pickup 1001 is what is still short.
    setResource(1002, 2);
    startSale();
    shop->fastSell();
    Controllers::shop->clickShop(shop);
    ASSERT_EQ(shop->getPendingStuff().size(), 1u);
    ASSERT_EQ(shop->getPendingStuff().begin()->second, 1001);
    PostLog<ShopStatus> log({8});
    Controllers::shop->clickReceiveStuff(shop->getUid());
    EXPECT_EQ(log.count(8), 1);
    EXPECT_EQ(user().getResourceCount(1001), 1);
    EXPECT_TRUE(shop->getPendingStuff().empty());
    EXPECT_THAT(arrows, ElementsAre(false));  // the first level needs two of each
    // The pending entry was used up, so a second pickup adds neither material nor another arrow
    // update.
    Controllers::shop->clickReceiveStuff(shop->getUid());
    EXPECT_EQ(user().getResourceCount(1001), 1);
    // Holding what the upgrade takes, the next pickup shows the arrow.
    setResource(1001, 2);
    // Pays for the fast sale below. The worker from startSale() still holds the post, so goods are
    // the other thing needed.
    setResource(ResourceId_Diamond, 1000);
    setResource(ResourceId_Goods, shop->getSellCostGoodsCount());
    Controllers::shop->clickStartSell(nullptr, shop);
    Controllers::shop->clickFastSell(nullptr, shop);
    Controllers::shop->clickShop(shop);
    // With 1001 and 1002 both at two, the next drop is 1003.
    ASSERT_EQ(shop->getPendingStuff().begin()->second, 1003);
    Controllers::shop->clickReceiveStuff(shop->getUid());
    // The list keeps both updates in order: false after the first pickup, true after this one.
    EXPECT_THAT(arrows, ElementsAre(false, true));
}

TEST_F(ShopControllerTest, ALoadForgetsTheRememberedFloors) {
    Controllers::shop->clickResident(nullptr, shop, ShopWorkerPostion_Seller);
    // Gives the decorating controller a floor to remember as well, so the load is checked on both
    // controllers.
    Controllers::decorating->clickRough(Models::building->createRough());
    ASSERT_NE(Controllers::shop->getPostShop(), nullptr);
    ASSERT_NE(Controllers::decorating->getRough(), nullptr);
    loadSave(*gamedata::readJson(gamedata::dataDir() + "config_default.json"));
    // Both floors belonged to the replaced tower, so the controllers must give null and not a
    // pointer into it.
    EXPECT_EQ(Controllers::shop->getPostShop(), nullptr);
    EXPECT_EQ(Controllers::decorating->getRough(), nullptr);
}
