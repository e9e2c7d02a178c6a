/*
 * Checks the novice gift box and the recharge prompt, from what they display to the orders their
 * buttons start. Purchases run through a scripted store: ready() lets orders go out, a press on
 * the buy button adds one to pay->orders, and finish() reports its success or failure, which
 * settles the waiting overlay and, on success, closes the gift box. The tests change the shared
 * configuration to reach their cases, so the fixture saves those fields and puts them back.
 */
#include "BoxesFixture.h"
#include "config/ResidentCfg.h"

namespace {

constexpr int kDiamonds = ResourceId_Diamond;

class GiftBoxTest : public BoxesTest {
protected:
    void SetUp() override {
        BoxesTest::SetUp();
        // These point into configuration that outlives the box, so a changed price or sex would
        // stay in force for later code if it were not saved here.
        novice = Configures::iap->novice;
        savedPrice = novice->priceText;
        savedCurrency = novice->currency;
        savedCost = novice->cost;
        savedSex = user().getProfile()->getResidentCfg()->sex;
    }
    void TearDown() override {
        novice->priceText = savedPrice;
        novice->currency = savedCurrency;
        novice->cost = savedCost;
        // Restored before the base teardown, because the way to this record leads through the
        // user's profile.
        user().getProfile()->getResidentCfg()->sex = savedSex;
        BoxesTest::TearDown();
    }
    GiftBox* openGift() {
        Controllers::mall->clickShowNoviceGift();
        return openBox<GiftBox>(GameView::BOX_GIFT);
    }
    RechargeTipsBox* prompt() const { return openBox<RechargeTipsBox>(GameView::BOX_RECHARGE_TIPS); }

    IAPPointCfg* novice = nullptr;
    std::string savedPrice;
    std::string savedCurrency;
    float savedCost = 0;
    int savedSex = 0;
};

}  // namespace

TEST_F(GiftBoxTest, PictureFollowsTheAvatarsSex) {
    ResidentCfg* cfg = user().getProfile()->getResidentCfg();
    struct Case {
        int sex;
        bool man, woman;
    };
    for (const Case& c : {Case{1, true, false}, Case{2, false, true}, Case{0, false, false}}) {
        cfg->sex = c.sex;
        GiftBox* box = openGift();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(visible(box, "gift_man"), c.man) << c.sex;
        EXPECT_EQ(visible(box, "gift_woman"), c.woman) << c.sex;
        // Removes the box so that the next case opens a new one under its own sex value; a value
        // of 0 shows neither picture.
        GameView::getInstance()->removeAllBox();
    }
}

TEST_F(GiftBoxTest, PriceIsTheCostUntilTheStoresPricesCome) {
    novice->priceText = "";
    novice->cost = 30;
    // Set before ready(), so that the store comes up with its product details still outstanding
    // and the box has to fall back on the cost.
    pay->needDetails = true;
    ready();
    GiftBox* box = openGift();
    ASSERT_NE(box, nullptr);
    // The literal is in two pieces because a hex escape takes in all hex digits that follow:
    // written as one, the 3 and 0 of the price would become part of the escape.
    EXPECT_EQ(textOf(box, "txt_price"),
              "CN\xC2\xA5"
              "30.00")
        << "the English text table's price form";
    ASSERT_TRUE(pay->detailsCallback);
    ProductInfo product{novice->code, "US$4.99", "USD"};
    pay->detailsCallback(true, {&product});
    EXPECT_EQ(openBox<GiftBox>(GameView::BOX_GIFT), box);
    EXPECT_EQ(textOf(box, "txt_price"), "US$4.99") << "the open box shows the store's price";
}

TEST_F(GiftBoxTest, OpeningLeavesAnotherRequestsWaitingOverlayUp) {
    WaitingBox* overlay = GameView::getInstance()->getWaittingBox();
    overlay->show();
    overlay->show();
    Controllers::box->showBox(GameView::BOX_GIFT);
    // The overlay counts its requests: two shows make 2, and opening the box may neither add to
    // that nor clear it.
    EXPECT_EQ(waiting(), 2);
    EXPECT_TRUE(overlay->isVisible());
    GameView::getInstance()->removeAllBox();
    overlay->close();
    overlay->close();
    Controllers::box->showBox(GameView::BOX_GIFT);
    EXPECT_EQ(waiting(), 0);
    EXPECT_FALSE(overlay->isVisible());

    // Its purchase's wait goes with the purchase; the other request's stays.
    GameView::getInstance()->removeAllBox();
    ready();
    overlay->show();
    GiftBox* box = openGift();
    ASSERT_NE(box, nullptr);
    // The overlay takes the touches; the button is reached as its listener would be.
    box->onBtnClick(seek<engine::ui::Widget>(box, "btn_buy"));
    // One wait belongs to the earlier show() and one to the purchase. The failed order below takes
    // off just its own, so the count goes from 2 to 1 and the overlay stays visible.
    EXPECT_EQ(waiting(), 2);
    ASSERT_EQ(pay->orders.size(), 1u);
    pay->finish(false, pay->orders.back().tradeId, pay->orders.back().productId);
    EXPECT_EQ(waiting(), 1);
    EXPECT_TRUE(overlay->isVisible());
}

TEST_F(GiftBoxTest, BuyButtonBuysTheNovicePackWhichClosesTheBox) {
    ready();
    GiftBox* box = openGift();
    ASSERT_NE(box, nullptr);
    press(seek(box, "btn_buy"));
    ASSERT_EQ(pay->orders.size(), 1u);
    EXPECT_EQ(pay->orders.back().productId, novice->code);
    // The handler tells widgets apart, so passing it the close button must leave the order count
    // at 1.
    box->onBtnClick(box->getCloseBtn());
    EXPECT_EQ(pay->orders.size(), 1u) << "another widget buys nothing";
    pay->finish(true, pay->orders.back().tradeId, pay->orders.back().productId);
    EXPECT_EQ(openBox<GiftBox>(GameView::BOX_GIFT), nullptr) << "a bought pack closes its box";
    EXPECT_EQ(waiting(), 0);

    box = openGift();
    ASSERT_NE(box, nullptr);
    press(box->getCloseBtn());
    EXPECT_EQ(openBox<GiftBox>(GameView::BOX_GIFT), nullptr);
}

TEST_F(GiftBoxTest, DiamondShortfallOffersAPackInThePromptWhoseButtonsCloseIt) {
    ready();
    setResource(kDiamonds, 10);
    bool paid = false;
    // Spending 50 with 10 in hand is 40 short, so the call-back is held back and the prompt opens.
    // It stays unpaid to the end of the test, since the order started from the prompt is never
    // finished.
    Controllers::user->updateResourceCount([&paid] { paid = true; }, kDiamonds, 50, -1);
    EXPECT_FALSE(paid);
    RechargeTipsBox* box = prompt();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->getConfirmText(), nullptr);
    EXPECT_FALSE(box->getConfirmText()->text().empty());
    EXPECT_EQ(box->getCloseBtn(), nullptr) << "the prompt has no close button";
    press(seek(box, "btn_cancel"));
    EXPECT_EQ(prompt(), nullptr);
    EXPECT_TRUE(pay->orders.empty());

    Controllers::user->updateResourceCount([&paid] { paid = true; }, kDiamonds, 50, -1);
    box = prompt();
    ASSERT_NE(box, nullptr);
    press(seek(box, "btn_buy"));
    EXPECT_EQ(prompt(), nullptr);
    ASSERT_EQ(pay->orders.size(), 1u) << "the offered pack's purchase started";
    EXPECT_EQ(pay->orders.back().productId, Configures::iap->diamond.at(1)->code) << "the smallest pack that covers 40";
    EXPECT_FALSE(paid);
}

TEST_F(GiftBoxTest, PromptWithoutCallBacksIgnoresItsButtonsAndStaysOpen) {
    std::string text = "Recharge?";
    // The cast is needed because showBox() takes its data as a non-const pointer. Only the text is
    // supplied this way, so the buttons have nothing to call.
    Controllers::box->showBox(GameView::BOX_RECHARGE_TIPS, const_cast<char*>(text.c_str()));
    RechargeTipsBox* box = prompt();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getConfirmText()->text(), "Recharge?");
    press(seek(box, "btn_buy"));
    press(seek(box, "btn_cancel"));
    EXPECT_EQ(prompt(), box);
}
