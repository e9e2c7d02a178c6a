/*
 * Drives the store box through the mall controller and checks what its rows show and what taps on
 * them do. Most tests open the box with openMall, find a row by offer id, then press widgets or
 * move the clock and look at the list again. A tab change, a purchase or a price answer replaces
 * the whole StoreBoxScrollView, so list and row pointers taken before one of these are stale and
 * must be fetched again. Tests that change the price or bonus tables first save the old values in
 * the fixture, which puts them back in TearDown.
 */
#include "BoxesFixture.h"
#include "config/TowerCfg.h"
#include "residents/views/ResidentView.h"

namespace {

constexpr int kDiamonds = ResourceId_Diamond;

// The purchase tables live in Configures::iap, outside the fixture, so a changed price or bonus
// has to be saved here before a test touches it.
class StoreBoxTest : public BoxesTest {
protected:
    // The restoring reaches through Configures::iap, so it comes before the base class takes its
    // own set-up down. at() finds each pack again because tests change a pack's text but do not
    // remove the pack.
    void TearDown() override {
        for (auto& [id, text] : savedPrices) Configures::iap->diamond.at(id)->priceText = text;
        // An empty map means that the test saved nothing; without this check such a test would
        // wipe the addition table.
        if (!savedAddition.empty()) Configures::iap->addition = savedAddition;
        BoxesTest::TearDown();
    }
    // With recharge 0 the box opens on its tabs, with 1 on the recharge list. The box is looked up
    // after the click and is null when none is open, so callers assert on it first. When two store
    // boxes are open the later one is found.
    StoreBox* openMall(int recharge) {
        Controllers::mall->clickMall(0, recharge);
        return openBox<StoreBox>(GameView::BOX_STORE);
    }
    static std::vector<int> kinds(StoreBoxScrollView* list) {
        std::vector<int> out;
        for (auto* item : list->getItems()) out.push_back(item->getKind());
        return out;
    }
    // Ids come in row order, so comparing them with an expected vector checks the order as well as
    // the content.
    static std::vector<int> ids(StoreBoxScrollView* list) {
        std::vector<int> out;
        for (auto* item : list->getItems()) out.push_back(item->getId());
        return out;
    }
    // The row of the list that shows this offer.
    static engine::ui::Widget* row(StoreBoxScrollView* list, int id) {
        // Item i and widget i of the list view belong together, so the index found among the items
        // picks the row. In the recharge list 10, 11, 1, 2, 3, 4, 5 the id 2 sits at index 3 and
        // gives item(3). An id that is not listed gives null, which tests use to show that an
        // offer has gone.
        const auto& items = list->getItems();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i]->getId() == id) return list->getListView()->item(static_cast<int>(i));
        return nullptr;
    }
    // Call it before changing the pack's text: a second call after the change would save the
    // changed text over the original.
    void keepPrice(int pack) { savedPrices[pack] = Configures::iap->diamond.at(pack)->priceText; }

    std::map<int, std::string> savedPrices;
    // A copy of the whole table, because a test may both add and erase keys in it.
    std::map<int, int> savedAddition;
};

}  // namespace

TEST_F(StoreBoxTest, OpenedNormallyShowsTheResidentsTabAndHidesTheRechargeTab) {
    StoreBox* box = openMall(0);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->getTabs().size(), 3u);
    EXPECT_TRUE(box->getTabs()[0]->isVisible());
    EXPECT_TRUE(box->getTabs()[1]->isVisible());
    EXPECT_FALSE(box->getTabs()[2]->isVisible());
    EXPECT_EQ(box->getSelectedTab(), box->getTabs()[0]);
    EXPECT_TRUE(box->getTabs()[0]->isSelected());
    EXPECT_FALSE(box->getTabs()[1]->isSelected());
    EXPECT_TRUE(visible(box, "title"));
    EXPECT_FALSE(visible(box, "title_pay"));

    StoreBoxScrollView* list = box->getListView();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getListType(), StoreBoxScrollView::LIST_RESIDENTS);
    const auto& offers = Models::mall->getShopResidents();
    ASSERT_FALSE(offers.empty());
    std::vector<int> expected;
    // The expected ids follow the model's own iteration order, so a list with the right offers in
    // another order fails too.
    for (auto& [id, record] : offers) expected.push_back(id);
    EXPECT_EQ(ids(list), expected);
    // Items and row widgets are held apart, so the widgets are counted as well.
    EXPECT_EQ(list->getListView()->itemCount(), static_cast<int>(expected.size()));

    const auto& [id, record] = *offers.begin();
    engine::ui::Widget* first = row(list, id);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(textOf(first, "lb_num"), std::to_string(record->getCfg()->cost));
    EXPECT_EQ(textOf(first, "lb_dreamJob"), cfgAt(Configures::floors, record->getCfg()->dream_job)->name);
    engine::Node* figure = seek(first, "ico_employee");
    ASSERT_NE(figure, nullptr);
    // Exactly one child shows that the figure was added, and added once.
    ASSERT_EQ(figure->treeChildren().size(), 1u);
    EXPECT_NE(dynamic_cast<ResidentView*>(figure->treeChildren()[0]), nullptr);
    auto* buyer = seek<engine::ui::LoadingBar>(first, "ico_star_in");
    ASSERT_NE(buyer, nullptr);
    // The bar shows the buyer value as a share of residentMaxLevel: a buyer of 4 with a maximum of
    // 10 would give 40. The casts keep whole-number division from cutting such a share down to 0.
    EXPECT_FLOAT_EQ(buyer->percent(), static_cast<float>(record->getCfg()->buyer) /
                                          static_cast<float>(Configures::system->residentMaxLevel) * 100.0f);
}

TEST_F(StoreBoxTest, OpenedToRechargeShowsNoTabAndListsFreePointsThenPacks) {
    StoreBox* box = openMall(1);
    ASSERT_NE(box, nullptr);
    for (auto* tab : box->getTabs()) EXPECT_FALSE(tab->isVisible());
    EXPECT_FALSE(visible(box, "title"));
    EXPECT_TRUE(visible(box, "title_pay"));
    StoreBoxScrollView* list = box->getListView();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getListType(), StoreBoxScrollView::LIST_RECHARGE);
    EXPECT_EQ(ids(list), (std::vector<int>{10, 11, 1, 2, 3, 4, 5}));
    // Read side by side with the ids above: the free points 10 and 11 are kind 4, and the packs 1
    // to 5 are kind 3.
    EXPECT_EQ(kinds(list), (std::vector<int>{4, 4, 3, 3, 3, 3, 3}));

    engine::ui::Widget* pack = row(list, 2);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(textOf(pack, "lb_num_diamond"), StoreBoxScrollView::priceText(*Configures::iap->diamond.at(2)));
    engine::Node* icon = seek(pack, "point_diamond");
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->treeChildren().size(), 1u);
    EXPECT_EQ(icon->treeChildren()[0]->name(), "ico_diamond2");
    EXPECT_EQ(textOf(icon, "lb_d_num"), "330");
}

TEST_F(StoreBoxTest, TappingTheSelectedTabKeepsItAndAnotherTabRebuildsTheList) {
    StoreBox* box = openMall(0);
    ASSERT_NE(box, nullptr);
    StoreBoxScrollView* residents = box->getListView();
    press(box->getTabs()[0]);
    EXPECT_TRUE(box->getTabs()[0]->isSelected());
    // The same pointer proves that nothing was rebuilt; equal content alone would not.
    EXPECT_EQ(box->getListView(), residents) << "the selected tab does not rebuild";

    press(box->getTabs()[1]);
    EXPECT_EQ(box->getSelectedTab(), box->getTabs()[1]);
    EXPECT_TRUE(box->getTabs()[1]->isSelected());
    EXPECT_FALSE(box->getTabs()[0]->isSelected());
    StoreBoxScrollView* decorations = box->getListView();
    ASSERT_NE(decorations, nullptr);
    EXPECT_EQ(decorations->getListType(), StoreBoxScrollView::LIST_DECORATIONS);
    ASSERT_FALSE(Models::mall->getShopDecorations().empty());
    EXPECT_EQ(decorations->getItems().size(), Models::mall->getShopDecorations().size());
    ASSERT_NE(decorations->parent(), nullptr);
    // A new list pointer does not show that the old list was taken out, so the children of their
    // shared container are counted.
    EXPECT_EQ(decorations->parent()->treeChildren().size(), 1u) << "the old list left its container";
}

TEST_F(StoreBoxTest, DecorationRowShowsItsBonusInTheTemplateOfItsEffect) {
    struct Case {
        int effect, num;
        bool percent;
        const char* text;
    };
    // The sign shown depends on the effect and need not be that of num: effect 1 turns 5 into -5%,
    // and effect 4 turns -7 into +7. The percent flag only decides whether the % mark is added.
    for (const Case& c : {Case{3, -20, true, "-20%"}, Case{2, 15, false, "+15"}, Case{1, 5, true, "-5%"},
                          Case{4, -7, false, "+7"}, Case{5, 10, true, "+10%"}}) {
        FasciaDecorateCfg cfg;
        cfg.effect = c.effect;
        cfg.num = c.num;
        cfg.percent = c.percent;
        EXPECT_EQ(StoreBoxScrollView::buffText(cfg), c.text) << c.effect << " " << c.num;
    }

    StoreBox* box = openMall(0);
    ASSERT_NE(box, nullptr);
    press(box->getTabs()[1]);
    StoreBoxScrollView* list = box->getListView();
    ASSERT_EQ(list->getItems().size(), Models::mall->getShopDecorations().size());
    // The loop takes a different branch for each kind of decoration; the counters, checked after
    // it, make sure that both branches ran.
    int withBonus = 0, without = 0;
    for (auto& [id, record] : Models::mall->getShopDecorations()) {
        engine::ui::Widget* r = row(list, id);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(textOf(r, "lb_name_clothes"), record->cfg->name);
        EXPECT_EQ(textOf(r, "lb_num"), std::to_string(record->cfg->cost));
        engine::Node* clock = seek(r, "ico_clock");
        ASSERT_NE(clock, nullptr);
        if (record->cfg->effect == 0) {
            // A decoration without a bonus shows none.
            EXPECT_TRUE(clock->treeChildren().empty()) << id;
            ++without;
            continue;
        }
        ASSERT_EQ(clock->treeChildren().size(), 1u) << id;
        engine::Node* buff = clock->treeChildren()[0];
        // The name of the child tells which template was chosen for the effect.
        EXPECT_EQ(buff->name(), StoreBoxScrollView::buffTemplates().at(record->cfg->effect));
        EXPECT_TRUE(buff->isVisible());
        EXPECT_EQ(textOf(buff, "lb_num_buff"), StoreBoxScrollView::buffText(*record->cfg));
        ++withBonus;
    }
    EXPECT_GT(withBonus, 0);
    EXPECT_GT(without, 0) << "the data has a decoration without a bonus";
}

TEST_F(StoreBoxTest, FreeDiamondRowCountsDownAndLightsUpOnlyWithAnAd) {
    const auto* point = Configures::iap->free.at(10);
    // The times below rest on this interval: a point taken 10 seconds ago has 600 - 10 = 590
    // seconds left, shown as 00:09:50.
    ASSERT_EQ(point->interval, 600);
    // Stored before the box opens, so that the row is already cooling down when it is first built.
    Models::mall->setPayTimestamp(10, now() - 10);
    StoreBox* box = openMall(1);
    ASSERT_NE(box, nullptr);
    engine::ui::Widget* free = row(box->getListView(), 10);
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(textOf(free, "lb_left_time"), "00:09:50");
    EXPECT_TRUE(visible(free, "lb_left_time"));
    EXPECT_FALSE(visible(free, "lb_free"));
    EXPECT_EQ(textOf(free, "lb_d_num"), "5");
    auto* buy = seek<engine::ui::Widget>(free, "btn_buy");
    ASSERT_NE(buy, nullptr);
    EXPECT_FALSE(buy->isTouchEnabled());
    EXPECT_FALSE(buy->isBright());

    // The cool-down ends; the next second's refresh lights the button while ads may show.
    clock().advance(590);
    // The point's age is now 10 + 590 = 600 seconds, but the row changes only at its refresh, so
    // slightly more than one second of frames is run.
    engine::test::runFor(1.2);
    free = row(box->getListView(), 10);
    EXPECT_TRUE(visible(free, "lb_free"));
    EXPECT_FALSE(visible(free, "lb_left_time"));
    buy = seek<engine::ui::Widget>(free, "btn_buy");
    EXPECT_TRUE(buy->isTouchEnabled());
    EXPECT_TRUE(buy->isBright());

    // Only the ad is taken away while the cool-down stays over. The button goes dark but the free
    // label remains: the labels follow the time alone, the button needs both the time and an ad.
    ads->available[2] = false;
    engine::test::runFor(1.2);
    EXPECT_FALSE(buy->isTouchEnabled());
    EXPECT_FALSE(buy->isBright());
    EXPECT_TRUE(visible(free, "lb_free"));
}

TEST_F(StoreBoxTest, PackRowShowsItsPriceAndTheFirstPurchaseBadgeUntilBought) {
    engine::Application::setLanguage("zh");
    // The copy is taken before the three changes below, which give one pack for each case: 100
    // shows dis_hundred, 50 shows dis_sixty, and no entry shows no badge.
    savedAddition = Configures::iap->addition;
    Configures::iap->addition[1] = 100;
    Configures::iap->addition[2] = 50;
    Configures::iap->addition.erase(3);
    keepPrice(1);
    // With an empty text the row has to form the price itself.
    Configures::iap->diamond.at(1)->priceText = "";
    StoreBox* box = openMall(1);
    ASSERT_NE(box, nullptr);
    StoreBoxScrollView* list = box->getListView();

    engine::ui::Widget* first = row(list, 1);
    // The literal is split because a hex escape takes in every hex digit that follows, so the 6
    // would become part of \xA5.
    EXPECT_EQ(textOf(first, "lb_num_diamond"),
              "CN\xC2\xA5"
              "6.00")
        << "the English text table's price form";
    EXPECT_TRUE(visible(first, "discount_bg"));
    EXPECT_TRUE(visible(first, "dis_hundred"));
    EXPECT_FALSE(visible(first, "dis_sixty"));
    engine::ui::Widget* second = row(list, 2);
    EXPECT_TRUE(visible(second, "discount_bg"));
    EXPECT_FALSE(visible(second, "dis_hundred"));
    EXPECT_TRUE(visible(second, "dis_sixty"));
    EXPECT_FALSE(visible(row(list, 3), "discount_bg"));

    // A bought pack stores its pay time; the box rebuilds and the badge is gone.
    user().addPayCount(1);
    Models::mall->setPayTimestamp(1, now());
    // The rebuild comes from storing the pay time, with no tap or frame in between. The old list
    // is compared by address only.
    ASSERT_NE(box->getListView(), list);
    EXPECT_FALSE(visible(row(box->getListView(), 1), "discount_bg"));
    // The first purchase counts for each pack separately, so buying pack 1 leaves the badge of
    // pack 2.
    EXPECT_TRUE(visible(row(box->getListView(), 2), "discount_bg"));
}

TEST_F(StoreBoxTest, BuyButtonsReachTheMallAndABoughtResidentLeavesTheList) {
    ready();
    StoreBox* box = openMall(1);
    ASSERT_NE(box, nullptr);
    press(seek(row(box->getListView(), 3), "btn_buy"));
    ASSERT_EQ(pay->orders.size(), 1u) << "the pack's purchase started";
    EXPECT_EQ(pay->orders.back().productId, Configures::iap->diamond.at(3)->code);
    EXPECT_TRUE(ads->shows.empty());
    // The open order is answered first, so that the next tap starts with nothing waiting.
    pay->finish(false, pay->orders.back().tradeId, pay->orders.back().productId);
    ASSERT_EQ(waiting(), 0);
    press(seek(row(box->getListView(), 10), "btn_buy"));
    ASSERT_EQ(ads->shows.size(), 1u) << "the free point asks for its ad";
    // The count is still 1: the free row asked for an ad and started no order.
    EXPECT_EQ(pay->orders.size(), 1u);
    ads->report(2);  // closed without a reward
    // The recharge box is removed so that the next lookup finds the residents' box.
    GameView::getInstance()->removeAllBox();

    setResource(kDiamonds, 100000);
    box = openMall(0);
    ASSERT_NE(box, nullptr);
    const int id = Models::mall->getShopResidents().begin()->first;
    const std::size_t before = box->getListView()->getItems().size();
    // Lists replaced earlier go at the end of a frame; after this one the single live list is the
    // one on show.
    engine::test::runFrames(1);
    ASSERT_EQ(engine::Object::liveCount("StoreBoxScrollView"), 1u);
    press(seek(row(box->getListView(), id), "btn_buy"));
    EXPECT_TRUE(Models::hr->getIsEmployedResident(id));
    // The list whose row was tapped outlives the tap and goes with the frame.
    EXPECT_EQ(engine::Object::liveCount("StoreBoxScrollView"), 2u);
    engine::test::runFrames(1);
    EXPECT_EQ(engine::Object::liveCount("StoreBoxScrollView"), 1u);
    EXPECT_EQ(box->getListView()->getItems().size(), before - 1);
    EXPECT_EQ(row(box->getListView(), id), nullptr);
    EXPECT_EQ(box->getSelectedTab(), box->getTabs()[0]);
}

TEST_F(StoreBoxTest, ClosingTheBoxStopsTheListsTimer) {
    StoreBox* box = openMall(1);
    ASSERT_NE(box, nullptr);
    // Counting live objects shows whether the list was really freed, which a missing box alone
    // would not prove.
    const std::size_t lists = engine::Object::liveCount("StoreBoxScrollView");
    EXPECT_EQ(lists, 1u);
    press(box->getCloseBtn());
    engine::test::runFrames(2);
    EXPECT_EQ(openBox<StoreBox>(GameView::BOX_STORE), nullptr);
    EXPECT_EQ(engine::Object::liveCount("StoreBoxScrollView"), 0u);
    EXPECT_EQ(engine::Object::liveCount("StoreBoxScrollView::ItemData"), 0u);
    engine::test::runFor(2);  // a timer left behind would reach the freed list
}

TEST_F(StoreBoxTest, TheResidentFiguresOutliveTheMallRebuildingItsOffersWhileTheStoreIsNotReady) {
    // Offline the store never gets ready: opening the mall again only makes its offers anew.
    StoreBox* box = openMall(0);
    ASSERT_NE(box, nullptr);
    engine::test::runFrames(2);
    Controllers::mall->clickMall(0, 0);
    // Proves that the second click opened another box on top, so the removal below takes that one
    // and leaves the first.
    ASSERT_NE(GameView::getInstance()->getTopBox(), box);
    GameView::getInstance()->removeBox(GameView::getInstance()->getTopBox());
    // The first box's figures go on animating over records that went.
    engine::test::runFor(4.0);
    EXPECT_EQ(openBox<StoreBox>(GameView::BOX_STORE), box);
    // The id comes from the offers made anew, yet it finds a row in the first box's older list,
    // because the same offer was made again under the same id.
    const int id = Models::mall->getShopResidents().begin()->first;
    engine::Node* figure = seek(row(box->getListView(), id), "ico_employee");
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->treeChildren().size(), 1u);
    // A purchase from the first box's row buys the current offer, and the list is made again
    // from the current records.
    setResource(kDiamonds, 100000);
    press(seek(row(box->getListView(), id), "btn_buy"));
    EXPECT_TRUE(Models::hr->getIsEmployedResident(id));
    EXPECT_EQ(row(box->getListView(), id), nullptr) << "the bought offer left the list";
}

TEST_F(StoreBoxTest, TheFirstOpeningWithoutAStoreListsTheOffersOfTheTables) {
    // A new game's save holds no mall: the offers are first made when the mall opens, and offline
    // the store never answers the call that would refresh the box.
    Models::mall->clearOldData();
    // Both preconditions matter: offers already present, or a ready store, would let the list fill
    // in another way.
    ASSERT_TRUE(Models::mall->getShopResidents().empty());
    ASSERT_FALSE(Controllers::mall->isPurchasesReady());
    StoreBox* box = openMall(0);
    ASSERT_NE(box, nullptr);
    const auto& offers = Models::mall->getShopResidents();
    ASSERT_FALSE(offers.empty()) << "opening the mall makes the offers";
    std::vector<int> expected;
    for (auto& [id, record] : offers) expected.push_back(id);
    ASSERT_NE(box->getListView(), nullptr);
    EXPECT_EQ(ids(box->getListView()), expected);
    EXPECT_EQ(box->getListView()->getListView()->itemCount(), static_cast<int>(expected.size()));
}

TEST_F(StoreBoxTest, ThePricesRefreshOnlyAStoreStillOpen) {
    // The price query now stays unanswered until the test calls detailsCallback, which leaves time
    // to open two boxes and close one.
    pay->needDetails = true;
    ready();
    StoreBox* first = openMall(0);
    ASSERT_NE(first, nullptr);
    Controllers::mall->clickMall(0, 0);
    auto* second = openBox<StoreBox>(GameView::BOX_STORE);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(pay->queried.size(), 1u) << "one query for both";
    // Closed while the answer is still due, so the answer must reach the first box without
    // touching this one.
    Controllers::box->closeBox(second);
    StoreBoxScrollView* before = first->getListView();
    // The answer carries no prices at all, and the list is still made again.
    pay->detailsCallback(true, {});
    EXPECT_NE(first->getListView(), before) << "the open box's list is made again with the prices";
    EXPECT_EQ(openBox<StoreBox>(GameView::BOX_STORE), first);
}
