/*
 * Drives the shop box against a live shop model and reads the result back from its widgets by
 * name. A test usually opens the box through the box controller with the shop's uid, then hires,
 * sells, ticks the timer or collects on the model side, and looks at the same box again. What it
 * checks is therefore the box's own reaction to model changes, not just its first drawing. The
 * figure log records which resident portraits are drawn while it is linked.
 */
#include "BoxTestHelpers.h"
#include "tests/tower_controllers/TowerControllerFixture.h"

#include "config/ResidentCfg.h"
#include "config/SystemCfg.h"
#include "engine/ui/Widgets.h"
#include "framework/TextFormat.h"
#include "framework/TimerManager.h"
#include "tower/OrderInfo.h"
#include "tower/boxes/ShopBoxView.h"
#include "tower/boxes/TowerBoxesRegistry.h"

namespace {

using boxtest::find;
using boxtest::shownIn;
using boxtest::textOf;

class ShopBoxViewTest : public TowerControllerFixture {
protected:
    void SetUp() override {
        // The static initialiser runs registerTowerBoxes() at the first test of the process and
        // not again; the comma expression gives the bool its value.
        static const bool registered = (registerTowerBoxes(), true);
        (void)registered;
        TowerControllerFixture::SetUp();
        shop = makeShop();
        ASSERT_NE(shop, nullptr);
        figures.link();
    }
    void TearDown() override {
        // Unlinked before the base fixture goes, the reverse of the order in SetUp.
        figures.unlink();
        TowerControllerFixture::TearDown();
    }
    ShopBoxView* open() {
        int uid = shop->getUid();
        Controllers::box->showBox(GameView::BOX_SHOP, &uid);
        // The cast gives null when no box of this type is open, so callers assert on the result
        // before they use it.
        return dynamic_cast<ShopBoxView*>(boxOf(GameView::BOX_SHOP));
    }
    void startSale() {
        shop->hireWorker(hire(), ShopWorkerPostion_Seller);
        // The cost is read after the hire, so any change the worker makes to it is counted, and
        // the stock is exactly enough for one sale.
        setResource(ResourceId_Goods, shop->getSellCostGoodsCount());
        Controllers::shop->clickStartSell(nullptr, shop);
        ASSERT_EQ(shop->getState(), ShopState::Selling);
    }
    static void tick(int seconds) {
        // Time is fed in steps of one second: tick(3) is three calls with 1.0f, not one call with
        // 3.0f.
        for (int i = 0; i < seconds; ++i) TimerManager::getInstance()->onTimer(1.0f);
    }
    ShopInfo* shop = nullptr;
    boxtest::FigureLog figures;
};

TEST_F(ShopBoxViewTest, AnEmptyShopOffersTheSupplyPanelAndEmptyPosts) {
    ShopBoxView* box = open();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(shownIn(box, "controlOfSupply"));
    EXPECT_FALSE(shownIn(box, "controlOfSell"));
    EXPECT_EQ(textOf(box, "lb_num_sellTime"), Utils::timeSplit(static_cast<long>(shop->getSellTotalTime())));
    for (ShopWorkerPostion post : {ShopWorkerPostion_Buyer, ShopWorkerPostion_Seller}) {
        engine::Node* panel = box->getPostPanel(post);
        EXPECT_TRUE(shownIn(panel, "btn_nullWorker"));
        EXPECT_FALSE(shownIn(panel, "btn_worker"));
        EXPECT_TRUE(shownIn(panel, "textOfImformation"));
        EXPECT_FALSE(shownIn(panel, "imformationOfItem"));
    }
    EXPECT_EQ(textOf(box->getPostPanel(ShopWorkerPostion_Buyer), "lb_numOfItem"),
              std::to_string(shop->getSellCostGoodsCount()));
    setResource(ResourceId_Goods, 400);
    // Neither post has a worker yet, so the attempt ends in a tip and no sale starts.
    Controllers::shop->clickStartSell(box, shop);
    EXPECT_EQ(topText(), infoText(10028));
}

TEST_F(ShopBoxViewTest, TheSaleCountsDownThenOffersTheGoldAndGoesBackToSupply) {
    startSale();
    ShopBoxView* box = open();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(shownIn(box, "controlOfSell"));
    EXPECT_TRUE(shownIn(box, "btn_fastOver"));
    EXPECT_FALSE(shownIn(box, "btn_getMoney"));
    EXPECT_FALSE(shownIn(box, "btn_fastOver_free"));
    OrderInfo* order = shop->getOrder();
    // Kept so that the check after the ticks proves the text has moved, besides agreeing with the
    // order.
    const std::string before = textOf(box, "lb_num_timeLeft");
    EXPECT_EQ(before, Utils::timeSplit(static_cast<long>(order->getSellLeftTime())));
    tick(2);
    EXPECT_NE(textOf(box, "lb_num_timeLeft"), before);
    EXPECT_EQ(textOf(box, "lb_num_timeLeft"), Utils::timeSplit(static_cast<long>(order->getSellLeftTime())));
    EXPECT_EQ(textOf(box, "lb_num_diamond"), std::to_string(order->getFastSellCostDiamondCount()));
    auto* bar = dynamic_cast<engine::ui::LoadingBar*>(find(box, "bar_clock"));
    ASSERT_NE(bar, nullptr);
    // Progress is a fraction and the bar takes a percentage: at 0.25 the bar stands at 25 and the
    // hand at a quarter of its background's width.
    EXPECT_FLOAT_EQ(bar->percent(), order->getSellProgress() * 100.0f);
    EXPECT_FLOAT_EQ(find(box, "ico_hand")->position().x,
                    find(box, "bg_hand")->contentSize().width * order->getSellProgress());

    // The cast drops the fraction and the extra tick makes up for it: 7.6 seconds left gives 7 + 1
    // = 8 ticks, enough to pass the end.
    tick(static_cast<int>(order->getSellLeftTime()) + 1);
    ASSERT_EQ(shop->getState(), ShopState::Finished);
    EXPECT_FALSE(shownIn(box, "btn_fastOver"));
    EXPECT_TRUE(shownIn(box, "btn_getMoney"));

    Controllers::shop->clickReceiveGolds(nullptr, shop);
    ASSERT_EQ(boxOf(GameView::BOX_SHOP), box) << "collecting without the box's own tap leaves it open";
    EXPECT_TRUE(shownIn(box, "controlOfSupply"));
    EXPECT_FALSE(shownIn(box, "controlOfSell"));
}

TEST_F(ShopBoxViewTest, CrownsShowTheWorkersDreamAndTheResultLineItsBonus) {
    ResidentInfo* worker = hire();
    ASSERT_NE(worker, nullptr);
    shop->hireWorker(worker, ShopWorkerPostion_Buyer);
    ResidentCfg* cfg = worker->getResidentCfg();
    // The loop edits the configuration record in place, so a copy is taken here and written back
    // after the last case.
    const ResidentCfg saved = *cfg;
    struct Case {
        const char* name;
        bool job, industry;
        bool gold, silver;
    };
    // The first case matches both job and industry, yet expects gold alone: the job match takes
    // precedence over the industry match.
    for (const Case& c : {Case{"dream job", true, true, true, false}, Case{"dream industry", false, true, false, true},
                          Case{"neither", false, false, false, false}}) {
        SCOPED_TRACE(c.name);
        cfg->dream_job = c.job ? shop->getFloorCfg()->id : -1;
        cfg->dream_industry = c.industry ? shop->getFloorCfg()->industry : -1;
        ShopBoxView* box = open();
        ASSERT_NE(box, nullptr);
        engine::Node* panel = box->getPostPanel(ShopWorkerPostion_Buyer);
        EXPECT_EQ(shownIn(panel, "icoOfCrownGold"), c.gold);
        EXPECT_EQ(shownIn(panel, "icoOfCrownSilvery"), c.silver);
        EXPECT_TRUE(shownIn(panel, "btn_worker"));
        const int64_t base = shop->getFloorCfg()->goods.at(static_cast<std::size_t>(shop->getShopLevel()));
        // The sign is dropped because the format writes its own minus. With a base of 100 goods, a
        // cost of 90 and an addition of -10, the line ends in "10(-10%)".
        const int percent = std::abs(shop->getSellReduceGoodsAddition());
        EXPECT_EQ(textOf(panel, "lb_numOfResult"),
                  formatText("%s%d(-%d%%)",
                             {infoText(21202), static_cast<long>(base - shop->getSellCostGoodsCount()), percent}));
        auto* stars = dynamic_cast<engine::ui::LoadingBar*>(find(panel, "bar_star"));
        EXPECT_FLOAT_EQ(stars->percent(), ShopBoxView::starPercent(cfg->buyer, Configures::system->residentMaxLevel));
        ASSERT_FALSE(figures.drawn().empty());
        // The log keeps growing over the cases, so the newest entry is the one that belongs to
        // this opening.
        EXPECT_EQ(figures.drawn().back().resident, worker);
        EXPECT_EQ(figures.drawn().back().state, FigureState::ShopPortrait);
        // Closed so that the next case opens the box afresh and reads the edited configuration.
        Controllers::box->closeBox(box);
    }
    *cfg = saved;
}

TEST_F(ShopBoxViewTest, StaffingChangesRefillThePostsAndARoughFloorClosesTheBox) {
    ShopBoxView* box = open();
    ASSERT_NE(box, nullptr);
    shop->hireWorker(hire(), ShopWorkerPostion_Seller);
    EXPECT_TRUE(shownIn(box->getPostPanel(ShopWorkerPostion_Seller), "btn_worker"));
    shop->fireWorker(ShopWorkerPostion_Seller);
    EXPECT_TRUE(shownIn(box->getPostPanel(ShopWorkerPostion_Seller), "btn_nullWorker"));

    // The status is posted by hand with the building as its subject; no floor is changed, so the
    // notification alone must close the box.
    BuildingStatus code = BuildingStatus_Redecorated;
    NotificationManager::getInstance()->getImpl(code)->post(code, Models::building);
    EXPECT_EQ(boxOf(GameView::BOX_SHOP), nullptr);
}

}  // namespace
