/*
 * Drives the mall's controller and model through a test store, pay, that records orders and price
 * queries and answers when a test tells it to. A test calls ready(), clicks a pack so that an
 * order lands in pay->orders, then reports the result with pay->finish(). The outcome is read from
 * the diamond count, the waiting box, the controller's pending and deferred counts and the
 * recorded pay log. Configuration tables and models are global, so a change to them outlasts a
 * test unless the fixture or the test puts it back.
 */
#include <regex>

#include "CommerceFixture.h"
#include "commerce/PayLog.h"
#include "kit/IDGenerator.h"
#include "kit/MarketChannelConfMgr.h"
#include "player/PlayerStatus.h"
#include "tower/MallDesigns.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr int kDiamonds = ResourceId_Diamond;

// The channel settings are cleared before and after each test, because the channel's name becomes
// part of the order ids and decides when the waiting box closes.
class MallTest : public CommerceFixture {
protected:
    void SetUp() override {
        CommerceFixture::SetUp();
        QD::MarketChannelConfMgr::getInstance()->clear();
        // The whole map is copied, so an entry a test adds disappears again on restore. TearDown
        // also runs when an ASSERT has left the test early.
        savedAddition = Configures::iap->addition;
    }
    void TearDown() override {
        Configures::iap->addition = savedAddition;
        QD::MarketChannelConfMgr::getInstance()->clear();
        // A test that stops in the middle of a visit would otherwise leave the flag set, and later
        // purchases would be deferred instead of granted.
        Models::isVisiting = false;
        CommerceFixture::TearDown();
    }
    // Both steps are needed before anything can be ordered: after init() alone a click sends no
    // order, as NothingIsSoldBeforeTheStoreIsReady shows.
    void ready() {
        Controllers::mall->init([](int) {});
        pay->becomeReady();
    }
    // Gives the shared configuration record, not a copy, so a price written through it stays until
    // it is written back. An id without a pack throws std::out_of_range.
    IAPPointCfg* pack(int id) { return Configures::iap->diamond.at(id); }
    // The avatar becomes the first of the gender's starting residents, so that gender needs at
    // least one: front() does not check for an empty list.
    void setProfile(int gender) {
        auto& starts = Configures::system->userInitResidentIds;
        user().setProfile("Ada", starts.at(static_cast<GenderType>(gender)).front());
    }
    // Pays a pack through the mall's button and answers for the store.
    std::string buy(int packId, bool success = true) {
        // The newest order is taken as the one this click made, so the store has to be ready
        // first.
        Controllers::mall->clickDiamond(nullptr, packId);
        if (pay->orders.empty()) return "";
        // Copied, so that the returned id does not depend on what the result does to the list of
        // orders.
        const PayInfo order = pay->orders.back();
        pay->finish(success, order.tradeId, order.productId);
        return order.tradeId;
    }
    long diamonds() const { return user().getResourceCount(kDiamonds); }

    // One granted purchase: the point's id, the diamonds held before the grant and the diamonds
    // granted. The defaulted comparison is what lets ElementsAre match whole entries.
    struct Logged {
        int point;
        long long held;
        long long granted;
        bool operator==(const Logged&) const = default;
    };
    // The pay log as the game server would receive it.
    class RecordingPayLog final : public PayLog {
    public:
        explicit RecordingPayLog(std::vector<Logged>& logs) : logs_(logs) {}
        void purchaseGranted(const IAPPointCfg& point, long long held, long long granted) override {
            logs_.push_back({point.id, held, granted});
        }

    private:
        std::vector<Logged>& logs_;
    };
    std::vector<Logged> payLogs;
    // Declared after payLogs because the recorder refers to that vector: members are destroyed in
    // reverse order, so the vector outlives the recorder.
    PayLogPort::Scoped payLog{std::make_unique<RecordingPayLog>(payLogs)};
    std::map<int, int> savedAddition;
};

}  // namespace

// Pins the exact text of the mall's part of the save, then checks that the models read the same
// values back.
TEST_F(MallTest, SaveMemberRoundTrip) {
    Models::mall->setPurchasedNoviceGift();
    Models::mall->setPayTimestamp(2, 1700000123);
    Models::mall->setPayTimestamp(10, 1700000456);
    Models::mall->addGrantedOrder("norvik3_dev_170000000012345");
    rapidjson::Document doc;
    auto value = Models::mall->getJsonValue(doc.GetAllocator());
    doc.CopyFrom(*value, doc.GetAllocator());
    // The payment times stand in numeric order of pack id, 2 before 10; sorted as text, "10" would
    // come first.
    EXPECT_EQ(JsonLoader::jsonToStr(doc),
              "{\"isPurchasedNoviceGift\":true,\"payTs\":{\"2\":1700000123,\"10\":1700000456},"
              "\"grantedOrders\":[\"norvik3_dev_170000000012345\"]}");

    auto save = Models::getSaveDoc();
    ASSERT_TRUE(Models::init(*save));
    EXPECT_TRUE(Models::mall->getNoviceGiftFlag());
    EXPECT_EQ(Models::mall->getPayTimestamp(2), 1700000123);
    EXPECT_EQ(Models::mall->getPayTimestamp(10), 1700000456);
    // A pack without a recorded payment reads as time 0.
    EXPECT_EQ(Models::mall->getPayTimestamp(3), 0);
    EXPECT_TRUE(Models::mall->isOrderGranted("norvik3_dev_170000000012345"));

    // A save without the mall's member must still load, and must reset the gift flag and the
    // payment times instead of keeping those of the previous load.
    save->RemoveMember("mall");
    ASSERT_TRUE(Models::init(*save));
    EXPECT_FALSE(Models::mall->getNoviceGiftFlag());
    EXPECT_THAT(Models::mall->getPayTimes(), IsEmpty());
}

// The save's text keeps every granted order whole, so that a result the store repeats after a
// restart still grants nothing again.
TEST_F(MallTest, GrantedOrdersSurviveTheSavesTextWhole) {
    // The second id needs its explicit length: 5 letters, the NUL and 10 more characters make 16,
    // while a plain C string would end after "order". The third holds characters that JSON text
    // has to escape, such as the quote and the backslash.
    const std::string ids[] = {
        "norvik3_dev_170000000012345",
        std::string("order\0with a NUL", 16),
        "quote \" backslash \\ \u00e9 \u2028 </x>",
    };
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        Models::mall->addGrantedOrder(id);
        // Goes through the save's text, not just its document, so both the writing and the parsing
        // of the id are exercised.
        auto read = JsonLoader::stringToJson(Models::getSaveStr());
        ASSERT_TRUE(read && read->IsObject());
        ASSERT_TRUE(Models::init(*read));
        EXPECT_TRUE(Models::mall->isOrderGranted(id));
        // The first five characters must not count as the order. For the second id they are
        // "order", exactly what would be left if the NUL cut it.
        EXPECT_FALSE(Models::mall->isOrderGranted(id.substr(0, 5)));
    }
}

// getIsPurchasedNoviceGift() also answers true while the tower is too low, so true means "not on
// offer". With n floors built, a threshold of n + 1 hides the gift and a threshold of n offers it.
TEST_F(MallTest, NoviceGiftIsOfferedOnlyFromItsFloorCount) {
    const int saved = Configures::system->noviceGiftFloorNumber;
    Configures::system->noviceGiftFloorNumber = Models::building->getFloorCount() + 1;
    EXPECT_TRUE(Models::mall->getIsPurchasedNoviceGift());
    Configures::system->noviceGiftFloorNumber = Models::building->getFloorCount();
    EXPECT_FALSE(Models::mall->getIsPurchasedNoviceGift());
    // Created before the purchase, so that it catches the status the purchase posts.
    gamedata::PostLog<MallStatus> posts({2});
    Models::mall->setPurchasedNoviceGift();
    EXPECT_TRUE(Models::mall->getIsPurchasedNoviceGift());
    EXPECT_TRUE(ModelBaseInfo::_bDirty);
    EXPECT_EQ(posts.count(2), 1);
    Configures::system->noviceGiftFloorNumber = saved;
}

TEST_F(MallTest, OffersLeaveOutWhatThePlayerHasAndOtherSexesDecorations) {
    Models::mall->initWithConfigure();
    EXPECT_THAT(Models::mall->getShopDecorations(), IsEmpty()) << "no avatar yet";
    EXPECT_EQ(Models::mall->getShopResidents().size(), Configures::fasciaResidents->size());
    setProfile(2);
    ProfileInfo* profile = user().getProfile();
    const int sex = profile->getCfg()->sex;
    FasciaDecorateCfg* owned = nullptr;
    // Picks the first decoration in the table that fits the avatar's sex; the avatar is then given
    // it, so it has to drop out of the offers.
    for (auto& [id, cfg] : *Configures::fasciaDecorates)
        if (cfg->sex == sex && !owned) owned = cfg;
    ASSERT_NE(owned, nullptr);
    profile->addDecorate(owned, false);
    // The offers are worked out again here, since the avatar and its decoration came after the
    // first call.
    Models::mall->initWithConfigure();
    int expected = 0;
    for (auto& [id, cfg] : *Configures::fasciaDecorates) {
        const bool offered = Models::mall->getShopDecorations().count(id) > 0;
        EXPECT_EQ(offered, cfg->sex == sex && cfg != owned) << id;
        expected += offered;
    }
    // Keeps the loop from passing with nothing on offer: the table must hold a second decoration
    // for this sex besides the owned one.
    EXPECT_GT(expected, 0);
    for (const FasciaFloorPurchaseInfo& floor : Models::mall->getShopFloors()) {
        EXPECT_FALSE(Models::building->getIsBuiltFloor(floor.cfg->id));
        EXPECT_TRUE(floor.unlocked);
        EXPECT_EQ(floor.unlock, 0);
    }
    // None of the special floors is built in the fixture's tower, so every one in the table is
    // offered.
    EXPECT_EQ(Models::mall->getShopFloors().size(), Configures::fasciaFloors->size());
    ASSERT_TRUE(MallDesignsPort::installed());
    const std::vector<BuildableFloorInfo*> designs = MallDesignsPort::get().specialtyDesigns();
    // A fatal check, because the loop below indexes both lists with the same i. It compares
    // addresses, so designs copied from the mall's records would fail.
    ASSERT_EQ(designs.size(), Models::mall->getShopFloors().size());
    for (std::size_t i = 0; i < designs.size(); ++i)
        EXPECT_EQ(designs[i], &Models::mall->getShopFloors()[i]) << "the mall's own records, in its order";
}

TEST_F(MallTest, NothingIsSoldBeforeTheStoreIsReady) {
    Controllers::mall->init([](int) {});
    Controllers::mall->clickDiamond(nullptr, 1);
    EXPECT_THAT(pay->orders, IsEmpty());
    EXPECT_EQ(waiting(), 0);
    EXPECT_EQ(Controllers::mall->getPendingCount(), 0u);
    int ran = 0;
    // Before the store is ready the call back is dropped: it neither runs nor waits in the queue
    // for a later answer.
    Controllers::mall->updateMallData([&] { ++ran; }, false);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(Controllers::mall->getQueuedCount(), 0u);
}

TEST_F(MallTest, ReadyStoreDeliversUnfinishedPurchasesAndRefreshesASecondLater) {
    ready();
    EXPECT_TRUE(Controllers::mall->isPurchasesReady());
    // Unfinished purchases are asked for as soon as the store is ready, while the price query
    // waits for the timer. That leaves time to set needDetails before the second has passed.
    EXPECT_EQ(pay->unfinishedQueries, 1);
    pay->needDetails = true;
    gamedata::runSeconds(1);
    ASSERT_EQ(pay->queried.size(), 1u);
    std::vector<std::string> expected;
    // The query lists the diamond packs by ascending id, as the map holds them, with the novice
    // pack last.
    for (auto& [id, point] : Configures::iap->diamond) expected.push_back(point->code);
    expected.push_back(Configures::iap->novice->code);
    EXPECT_EQ(pay->queried[0], expected);
}

TEST_F(MallTest, OrderCarriesThePackAndAFreshOrderId) {
    ready();
    // The scripted number becomes the tail of the order id, after the prefix, the channel and the
    // current time. At time 1700000000 the id would be norvik3_dev_170000000012345.
    script({12345});
    Controllers::mall->clickDiamond(nullptr, 2);
    ASSERT_EQ(pay->orders.size(), 1u);
    const PayInfo& order = pay->orders[0];
    EXPECT_EQ(order.tradeId, "norvik3_dev_" + std::to_string(now()) + "12345");
    EXPECT_EQ(order.productId, pack(2)->code);
    EXPECT_EQ(order.productName, pack(2)->name);
    EXPECT_FLOAT_EQ(order.price, pack(2)->cost);
    EXPECT_EQ(order.count, 1);
    EXPECT_EQ(order.extension, "");
    EXPECT_EQ(order.uid, QD::IDGenerator::getInstance()->getDeviceUUID());
    // Compared by address: the order carries the configuration's own record of the pack.
    EXPECT_EQ(order.userData, pack(2));
    EXPECT_THAT(events("10404"), ElementsAre("0,2,0,0"));
    EXPECT_TRUE(Controllers::mall->isPending(order.tradeId));
    EXPECT_EQ(waiting(), 1) << "the waiting box stays up until the store answers";
    // An id without a pack throws instead of placing an order.
    EXPECT_THROW(Controllers::mall->clickDiamond(nullptr, 99), std::out_of_range);
}

TEST_F(MallTest, ChannelsThatShowTheirOwnScreenCloseTheWaitingBoxFirst) {
    struct Case {
        const char* channel;
        const char* extension;
    };
    for (const Case& c : {Case{"vivo", "0"}, Case{"jinli", ""}}) {
        SCOPED_TRACE(c.channel);
        QD::MarketChannelConfMgr::getInstance()->clear();
        QD::MarketChannelConfMgr::getInstance()->setConfig("market.channel.name", c.channel);
        ready();
        Controllers::mall->clickDiamond(nullptr, 1);
        EXPECT_EQ(waiting(), 0);
        ASSERT_FALSE(pay->orders.empty());
        EXPECT_EQ(pay->orders.back().extension, c.extension);
        // rfind with start position 0 can match at the very beginning only, so this tests that the
        // id starts with the channel's prefix.
        EXPECT_EQ(pay->orders.back().tradeId.rfind(std::string("norvik3_") + c.channel + "_", 0), 0u);
        // The result closes nothing more: a wait shown by someone else stays.
        GameView::getInstance()->getWaittingBox()->show();
        pay->finish(true, pay->orders.back().tradeId, pay->orders.back().productId);
        EXPECT_EQ(waiting(), 1);
        // Closed by hand, so that the next channel's check for no waiting box starts from zero.
        GameView::getInstance()->getWaittingBox()->close();
    }
}

TEST_F(MallTest, PurchaseIsGrantedOnceEvenWhenTheStoreReportsItTwice) {
    ready();
    const long before = diamonds();
    const std::string trade = buy(1);
    EXPECT_EQ(diamonds(), before + 60);
    EXPECT_EQ(topText(), cfgAt(Configures::infos, static_cast<InfoKey>(10042)));
    EXPECT_EQ(waiting(), 0);
    EXPECT_FALSE(Controllers::mall->isPending(trade));
    EXPECT_EQ(Controllers::mall->getCurrentOrder(), nullptr);
    EXPECT_EQ(user().getPayCount(1), 1);
    EXPECT_EQ(Models::mall->getPayTimestamp(1), now());
    EXPECT_THAT(payLogs, ElementsAre(Logged{1, before, 60}));

    // The order is no longer pending, and a result for an order that is not pending can still be
    // granted, as for a purchase restored from an earlier run. The model's record of granted
    // orders is what stops this second grant.
    pay->finish(true, trade, pack(1)->code);
    EXPECT_EQ(diamonds(), before + 60);
    EXPECT_EQ(user().getPayCount(1), 1);
    EXPECT_EQ(payLogs.size(), 1u);

    // Also after the save was read again (a restore at the next start).
    auto save = Models::getSaveDoc();
    // The models are replaced here, so the granted order is known from the save alone.
    ASSERT_TRUE(Models::init(*save));
    pay->finish(true, trade, pack(1)->code);
    EXPECT_EQ(diamonds(), before + 60);
}

TEST_F(MallTest, FailedCancelledOrUnknownPurchasesGrantNothing) {
    ready();
    const long before = diamonds();
    int ran = 0;
    // purchase() takes a call back, which clickDiamond() does not, so ran shows that a failed
    // order leaves it uncalled.
    Controllers::mall->purchase(pack(3), [&] { ++ran; });
    const std::string trade = pay->orders.back().tradeId;
    pay->finish(false, trade, pack(3)->code);
    EXPECT_FALSE(Controllers::mall->isPending(trade));
    Controllers::mall->clickDiamond(nullptr, 3);
    // The store reports success for a product that matches no configured pack. Nothing is granted,
    // yet the order stops pending and the waiting box closes.
    pay->finish(true, pay->orders.back().tradeId, "com.example.unknown");
    EXPECT_EQ(diamonds(), before);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(waiting(), 0);
    EXPECT_EQ(user().getPayCount(3), 0);
    EXPECT_THAT(payLogs, IsEmpty());
    EXPECT_EQ(confirm(), nullptr);
    EXPECT_EQ(Controllers::mall->getPendingCount(), 0u);
}

TEST_F(MallTest, RestoredPurchaseOfAnEarlierRunIsGrantedWithoutACallBack) {
    ready();
    const long before = diamonds();
    // No order with this id was placed in this session, so the pack is found by its product code
    // alone: pack 2 gives 330 diamonds.
    pay->finish(true, "norvik3_dev_169999999954321", pack(2)->code);
    EXPECT_EQ(diamonds(), before + 330);
    EXPECT_EQ(waiting(), 0);
}

TEST_F(MallTest, FirstPurchaseAdditionOnAChineseDevice) {
    // The addition is a percentage on the first purchase: pack 1 gives 60 + 60 x 50 / 100 = 90
    // diamonds, then a plain 60 the second time, 150 together.
    Configures::iap->addition[1] = 50;
    ready();
    EXPECT_EQ(Controllers::mall->getPayAddition(1), 0) << "only on Chinese devices";
    engine::Application::setLanguage("zh");
    EXPECT_EQ(Controllers::mall->getPayAddition(1), 50);
    // A pack without an entry in the table has no addition.
    EXPECT_EQ(Controllers::mall->getPayAddition(42), 0);
    const long before = diamonds();
    buy(1);
    EXPECT_EQ(diamonds(), before + 90);
    EXPECT_EQ(Controllers::mall->getPayAddition(1), 0);
    buy(1);
    EXPECT_EQ(diamonds(), before + 150);
    EXPECT_THAT(payLogs, ElementsAre(Logged{1, before, 90}, Logged{1, before + 90, 60}));
}

TEST_F(MallTest, NovicePackClosesItsBoxAndLogsBeforeTheRewards) {
    ready();
    BoxViewBase* gift = Controllers::box->showBox(GameView::BOX_GIFT);
    ASSERT_NE(gift, nullptr);
    const long before = diamonds();
    Controllers::mall->clickNoviceGift(gift);
    EXPECT_EQ(waiting(), 1);
    ASSERT_EQ(pay->orders.size(), 1u);
    EXPECT_EQ(pay->orders[0].productId, Configures::iap->novice->code);
    gamedata::PostLog<MallStatus> posts({2});
    pay->finish(true, pay->orders[0].tradeId, Configures::iap->novice->code);
    EXPECT_EQ(standIn(1026), nullptr);
    // The amount held is still the one from before the purchase, which shows that the log is
    // written ahead of the rewards. The granted amount is logged as 0 although the pack's reward
    // adds diamonds.
    EXPECT_THAT(payLogs, ElementsAre(Logged{20, before, 0}));
    EXPECT_EQ(diamonds(), before + Configures::iap->novice->reward.front()->count);
    EXPECT_TRUE(Models::mall->getNoviceGiftFlag());
    EXPECT_EQ(posts.count(2), 1);
    EXPECT_EQ(waiting(), 0);
}

// A purchase paid while a friend's tower is shown is set aside and tried again by a timer, which
// grants it once the visit is over.
TEST_F(MallTest, PurchaseArrivingDuringAVisitWaitsForTheOwnTower) {
    ready();
    Controllers::mall->clickDiamond(nullptr, 1);
    const PayInfo order = pay->orders.back();
    const long before = diamonds();
    Models::isVisiting = true;
    pay->finish(true, order.tradeId, order.productId);
    EXPECT_EQ(waiting(), 0);
    EXPECT_EQ(Controllers::mall->getDeferredCount(), 1u);
    // Long enough for the timer to come round during the visit, which must leave the purchase
    // waiting.
    gamedata::runSeconds(2);
    EXPECT_EQ(diamonds(), before);
    Models::isVisiting = false;
    gamedata::runSeconds(1);
    EXPECT_EQ(diamonds(), before + 60);
    EXPECT_EQ(Controllers::mall->getDeferredCount(), 0u);
    // A purchase granted after waiting is remembered like any other, so the repeated result adds
    // nothing.
    pay->finish(true, order.tradeId, order.productId);
    EXPECT_EQ(diamonds(), before + 60);
}

TEST_F(MallTest, StorePricesReplaceTheTablesAndQueuedCallBacksRunOnce) {
    ready();
    pay->needDetails = true;
    int ran = 0;
    Controllers::mall->updateMallData([&] { ++ran; }, true);
    // The two call backs add 1 and 10, so a total of 11 shows that each ran exactly once.
    Controllers::mall->updateMallData([&] { ran += 10; }, true);
    EXPECT_EQ(pay->queried.size(), 1u) << "one query at a time";
    EXPECT_TRUE(Controllers::mall->isQueryRunning());
    // A failed answer shows a message but keeps both call backs queued; the next successful answer
    // runs them.
    pay->detailsCallback(false, {});
    EXPECT_EQ(topText(), cfgAt(Configures::infos, static_cast<InfoKey>(10041)));
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(Controllers::mall->getQueuedCount(), 2u);

    const std::string oldPrice = pack(2)->priceText;
    ProductInfo product{pack(1)->code, "$0.99", "USD", "", "", ""};
    ProductInfo discount{Configures::iap->discount->code, "$0.49", "USD", "", "", ""};
    // A product whose code is not in the tables. The answer also leaves out pack 2, which must
    // keep its old price.
    ProductInfo stranger{"com.example.other", "$9", "USD", "", "", ""};
    // A null call back asks for the prices without adding to the queue. The failed query has
    // ended, so this one does go out.
    Controllers::mall->updateMallData(nullptr, false);
    ASSERT_EQ(pay->queried.size(), 2u);
    pay->detailsCallback(true, {&product, &discount, &stranger});
    EXPECT_EQ(ran, 11);
    EXPECT_EQ(Controllers::mall->getQueuedCount(), 0u);
    EXPECT_EQ(pack(1)->priceText, "$0.99");
    EXPECT_EQ(pack(1)->currency, "USD");
    EXPECT_EQ(Configures::iap->discount->priceText, "$0.49");
    EXPECT_EQ(pack(2)->priceText, oldPrice);
    pack(1)->priceText = "";
    pack(1)->currency = "CNY";
    Configures::iap->discount->currency = "CNY";
}

// A logout deletes the controller while the store still owes its prices; the late answer must
// reach no deleted controller, and the next controller's own query is answered as usual.
TEST_F(MallTest, StorePricesAnsweredAfterALogoutReachOnlyTheControllerThatAsked) {
    ready();
    pay->needDetails = true;
    int ran = 0;
    Controllers::mall->updateMallData([&] { ++ran; }, true);
    ASSERT_EQ(pay->queried.size(), 1u);
    // Copied, because the next controller's query puts its own call back in pay->detailsCallback.
    Pay::DetailsCallback late = pay->detailsCallback;
    OwnedControllers::drop(Controllers::mall);
    const std::string oldPrice = pack(1)->priceText;
    ProductInfo product{pack(1)->code, "$0.99", "USD", "", "", ""};
    // Both kinds of late answer are tried; neither may run the old queue or write a price.
    late(true, {&product});
    late(false, {});
    EXPECT_EQ(ran, 0) << "the deleted controller's queue went with it";
    EXPECT_EQ(pack(1)->priceText, oldPrice);

    commerceControllers.create(Controllers::mall);
    ready();
    Controllers::mall->updateMallData([&] { ran += 10; }, true);
    // The store's list of queries spans both controllers: one from the deleted controller, one
    // from the new.
    ASSERT_EQ(pay->queried.size(), 2u);
    pay->detailsCallback(true, {&product});
    EXPECT_EQ(ran, 10);
    EXPECT_EQ(pack(1)->priceText, "$0.99");
    // The price went into the shared pack record, which later tests read too.
    pack(1)->priceText = oldPrice;
    pack(1)->currency = "CNY";
}

TEST_F(MallTest, DiamondShortfallOffersThePackThatCoversIt) {
    ready();
    struct Case {
        long long needed;
        int pack;
    };
    // 60 diamonds are covered exactly by pack 1; 100 are more than its 60, so pack 2 with 330 is
    // offered.
    for (const Case& c : {Case{5000, 5}, Case{100, 2}, Case{60, 1}}) {
        SCOPED_TRACE(c.needed);
        Controllers::mall->showDiamondDefaultPurchaseView(c.needed);
        StandInBox* prompt = standIn(1029);
        ASSERT_NE(prompt, nullptr);
        // args refers to data inside the prompt, so it is not used again after the buy call back,
        // which closes the prompt.
        const auto& args = std::get<box_args::TextCallbacks>(*prompt->typed);
        char text[200];
        std::snprintf(text, sizeof text, "You need %lld more diamonds. Buy %lld\ndiamonds for CN¥%.2f?", c.needed,
                      static_cast<long long>(pack(c.pack)->reward.front()->count), double(pack(c.pack)->cost));
        EXPECT_EQ(args.text, text);
        args.first(nullptr);
        EXPECT_EQ(standIn(1029), nullptr);
        ASSERT_FALSE(pay->orders.empty());
        EXPECT_EQ(pay->orders.back().productId, pack(c.pack)->code);
        // A failed result ends the order without a grant, so the next case starts with no order
        // open.
        pay->finish(false, pay->orders.back().tradeId, "");
    }
    // Cancel closes the prompt only.
    const std::size_t sent = pay->orders.size();
    Controllers::mall->showDiamondDefaultPurchaseView(10);
    std::get<box_args::TextCallbacks>(*standIn(1029)->typed).second(nullptr);
    EXPECT_EQ(standIn(1029), nullptr);
    EXPECT_EQ(pay->orders.size(), sent);
    EXPECT_EQ(waiting(), 0);
}

TEST_F(MallTest, ShortDiamondPaymentReachesTheRechargePrompt) {
    ready();
    // 10 diamonds held against a price of 50 leave 40 missing, the number the prompt must name.
    // The payment's call back does not run.
    setResource(kDiamonds, 10);
    int paid = 0;
    Controllers::user->updateResourceCount([&] { ++paid; }, kDiamonds, 50, -1);
    EXPECT_EQ(paid, 0);
    ASSERT_NE(standIn(1029), nullptr);
    EXPECT_NE(std::get<box_args::TextCallbacks>(*standIn(1029)->typed).text.find("40 more"), std::string::npos);
}

TEST_F(MallTest, NoPacksOpensTheMallOnItsRechargePage) {
    std::map<int, IAPPointCfg*> packs;
    // The table is emptied for this one call and swapped back at once, before a failing ASSERT
    // could leave the test without its packs.
    packs.swap(Configures::iap->diamond);
    Controllers::mall->showDiamondDefaultPurchaseView(100);
    packs.swap(Configures::iap->diamond);
    StandInBox* store = standIn(1019);
    ASSERT_NE(store, nullptr);
    const auto& args = std::get<box_args::Store>(*store->typed);
    EXPECT_EQ(args.page, 0);
    EXPECT_TRUE(args.flag);
    EXPECT_EQ(standIn(1029), nullptr);
}

TEST_F(MallTest, PurchaseReportedBetweenTwoSessionsIsGrantedInTheNextOne) {
    ready();
    const long before = diamonds();
    Controllers::mall->clickDiamond(nullptr, 2);
    EXPECT_EQ(waiting(), 1);
    OwnedControllers::drop(Controllers::mall);  // logged out: the controllers are gone
    EXPECT_EQ(waiting(), 0) << "the open order's wait goes with its controller";
    // Reported while no controller exists, so the result has to be kept outside it. It is not the
    // open order either: its id differs and it names pack 1, so 60 diamonds arrive later and not
    // pack 2's 330.
    pay->finish(true, "norvik3_dev_17000000005555", pack(1)->code);
    EXPECT_EQ(diamonds(), before);
    commerceControllers.create(Controllers::mall);
    ready();
    // The new controller being ready is not enough; the grant comes when the timer runs.
    gamedata::runSeconds(1);
    EXPECT_EQ(diamonds(), before + 60);
    EXPECT_EQ(MallController::getDeferredCount(), 0u);
}
