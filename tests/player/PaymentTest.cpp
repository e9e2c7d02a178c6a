#include <gmock/gmock.h>

#include <limits>

#include "ControllerFixture.h"
#include "config/AchievementCfg.h"
#include "player/PlayerStatus.h"

using ::testing::ElementsAre;

namespace {

// Fixes the gold price for each test and counts the call-backs of payments that went through. The
// rate is written into the record that getStage() hands out, so it has to be put back afterwards
// or later readers of that record would see the test's price.
class PaymentTest : public ControllerFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because the next line already reads Models::building.
        ControllerFixture::SetUp();
        stage = Models::building->getStage();
        savedRate = stage->exchange_gold;
        // A quarter of a diamond per gold is exact in binary, so the rounding up seen in the tests
        // comes from the amounts alone: 70 gold cost 17.5, which becomes 18.
        stage->exchange_gold = 0.25f;
    }
    void TearDown() override {
        // Put back while the models still stand, before the base class takes its world down.
        stage->exchange_gold = savedRate;
        ControllerFixture::TearDown();
    }
    // Presses the missing-materials box's OK (first) or Cancel (second).
    void answerMaterials(bool ok) {
        StandInBox* box = standIn(1002);
        // A failed ASSERT leaves only this helper, not the test that called it; the test runs on
        // and fails at its own checks.
        ASSERT_NE(box, nullptr);
        auto& m = std::get<box_args::Materials>(*box->typed);
        (ok ? m.first : m.second)(nullptr);
    }
    // The price of the open offer in diamonds. It is 0 when box 1002 is not open, which lets a
    // test compare with 0 to say that nothing is offered.
    std::uint64_t offered() {
        StandInBox* box = standIn(1002);
        return box ? std::get<box_args::Materials>(*box->typed).value : 0;
    }

    BuildingCfg* stage = nullptr;
    float savedRate = 0;
    int paid = 0;
    // Adds up over the whole test, so a test that pays several times has to set paid back to 0 or
    // expect the sum.
    UserController::Callback onPaid = [this] { ++paid; };
};

}  // namespace

TEST_F(PaymentTest, EnoughOfEverythingAppliesAndCallsBack) {
    setResource(ResourceId_Gold, 500);
    setResource(1001, 4);
    Models::bag->updateCount({{900001, 2}});
    // Costs are given as positive counts and the last argument, -1, turns them into deductions:
    // 500 gold become 400 and 4 of stuff 1001 become 1. The prop 900001 is taken from the bag, not
    // from the user's resources, within the same call.
    Controllers::user->updateResourceCount(onPaid, {{ResourceId_Gold, 100}, {1001, 3}, {900001, 2}}, -1);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), 400);
    EXPECT_EQ(user().getResourceCount(1001), 1);
    EXPECT_EQ(Models::bag->getCount(900001), 0);
    Controllers::user->updateResourceCount(nullptr, {{ResourceId_Gold, 100}}, -1);  // an empty call-back only applies
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), 300);
}

TEST_F(PaymentTest, ShortfallBelowTheExchangeFloorCountIsOnlyANotice) {
    // The case rests on the tower being too low for the exchange. If the starting save ever grew
    // past that floor count, the payment would take the offer path, so this is asserted before
    // anything is paid.
    ASSERT_LT(Models::building->getFloorCount(), Configures::system->unlockExchange);
    setResource(ResourceId_Gold, 30);
    Controllers::user->updateResourceCount(onPaid, ResourceId_Gold, 100, -1);
    ASSERT_NE(confirm(), nullptr);
    EXPECT_EQ(confirm()->getTextLabel()->text(), infoText(21205));
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), 30);
    EXPECT_EQ(standIn(1002), nullptr);
}

TEST_F(PaymentTest, GoldShortfallIsOfferedInDiamonds) {
    growTo(Configures::system->unlockExchange);
    setResource(ResourceId_Gold, 30);
    setResource(ResourceId_Diamond, 20);
    Controllers::user->updateResourceCount(onPaid, ResourceId_Gold, 100, -1);
    EXPECT_EQ(offered(), 18u);  // ceil(0.25 x 70)
    // An open offer has taken nothing yet; the 30 gold go only when OK is pressed.
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), 30);
    // OK uses up the gold held and buys just the rest: 30 held and 70 exchanged make the 100,
    // which leaves 0 gold and 20 - 18 = 2 diamonds.
    answerMaterials(true);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), 0);
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), 2);
    // The box is looked for only after two frames, which gives its closing time to take effect.
    engine::test::runFrames(2);
    EXPECT_EQ(standIn(1002), nullptr);
}

// The gold held changes while the offer for 70 missing gold (18 diamonds) is open: OK takes what
// is held then, and never more diamonds than were offered.
TEST_F(PaymentTest, AcceptingAnOfferTakesWhatIsHeldWhenItIsAccepted) {
    struct Case {
        const char* name;
        // The balance set while the offer is open, in place of the 30 gold it was priced with.
        long goldThen;
        int paidCalls;
        long goldAfter;
        long diamondsAfter;
        std::uint64_t offeredAgain;  // 0: no new offer
    };
    // In the last row the price rises from 18 to 23, above what the player agreed to, so nothing
    // is taken and a new offer opens. It opens although only 20 diamonds are held, because the
    // diamonds are compared with the price when OK is pressed, not when the offer is made.
    const Case cases[] = {
        {"more gold: a smaller exchange", 60, 1, 0, 10, 0},  // 40 missing: 10 diamonds
        {"enough gold: no exchange", 100, 1, 0, 20, 0},
        {"less gold: offered again", 10, 0, 10, 20, 23},  // 90 missing: 23 diamonds
    };
    growTo(Configures::system->unlockExchange);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so the counter and both balances start afresh in each.
        paid = 0;
        setResource(ResourceId_Gold, 30);
        setResource(ResourceId_Diamond, 20);
        Controllers::user->updateResourceCount(onPaid, ResourceId_Gold, 100, -1);
        ASSERT_EQ(offered(), 18u);
        setResource(ResourceId_Gold, c.goldThen);
        answerMaterials(true);
        EXPECT_EQ(paid, c.paidCalls);
        EXPECT_EQ(user().getResourceCount(ResourceId_Gold), c.goldAfter);
        EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), c.diamondsAfter);
        // Without these frames offered() might still find the box that was just answered and read
        // its 18.
        engine::test::runFrames(2);
        EXPECT_EQ(offered(), c.offeredAgain);
        // A renewed offer is dismissed so that no box is carried over into a following row.
        if (c.offeredAgain) answerMaterials(false);
        engine::test::runFrames(2);
    }
}

TEST_F(PaymentTest, TooFewDiamondsForTheOfferOpensTheRecharge) {
    growTo(Configures::system->unlockExchange);
    setResource(ResourceId_Gold, 30);
    // Ten diamonds do not cover the 18, yet the offer opens all the same; the lack shows only on
    // OK.
    setResource(ResourceId_Diamond, 10);
    Controllers::user->updateResourceCount(onPaid, ResourceId_Gold, 100, -1);
    answerMaterials(true);
    // The recharge is asked for the missing part alone: 18 - 10 = 8. Nothing is paid, and the
    // offer closes nevertheless.
    EXPECT_THAT(recharges, ElementsAre(8));
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), 30);
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), 10);
    engine::test::runFrames(2);
    EXPECT_EQ(standIn(1002), nullptr);
}

TEST_F(PaymentTest, CancelAppliesNothing) {
    growTo(Configures::system->unlockExchange);
    setResource(ResourceId_Gold, 30);
    Controllers::user->updateResourceCount(onPaid, ResourceId_Gold, 100, -1);
    answerMaterials(false);
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), 30);
}

// The offer remembers its box by id: once something else closed it (a scene change), the next
// offer closes only what is left of its own, never a box opened since.
TEST_F(PaymentTest, AnOfferClosedByOthersLeavesTheBoxesOpenedSinceAlone) {
    growTo(Configures::system->unlockExchange);
    setResource(ResourceId_Gold, 30);
    Controllers::user->updateResourceCount(onPaid, ResourceId_Gold, 100, -1);
    ASSERT_NE(standIn(1002), nullptr);
    // Closes the offer without either of its buttons, so the payment gets no answer and paid stays
    // 0.
    Controllers::box->closeAllBox();
    BoxMaterials none;
    std::uint64_t nothing = 0;
    // Stands for a box opened by some other part of the game. Its arguments are passed by address
    // and live to the end of the test.
    BoxViewBase* other = Controllers::box->showBox(GameView::BOX_MATERIAL_TIPS, &none, &nothing);
    ASSERT_NE(other, nullptr);
    Controllers::user->updateResourceCount(onPaid, ResourceId_Gold, 100, -1);
    // Two boxes are expected: the foreign one, still first in the list, and the new offer behind
    // it.
    EXPECT_EQ(GameView::getInstance()->getBoxList().size(), 2u) << "the box opened meanwhile stays";
    EXPECT_EQ(GameView::getInstance()->getBoxList().front(), other);
    EXPECT_EQ(paid, 0);
}

TEST_F(PaymentTest, TheExchangeAlsoCoversTheDiamondsThePaymentTakes) {
    growTo(Configures::system->unlockExchange);
    setResource(ResourceId_Gold, 30);
    setResource(ResourceId_Diamond, 20);
    // The 5 diamonds are held and therefore not part of the offer, which prices only the 70
    // missing gold. They count again on OK, where the exchange and the payment draw on the same
    // balance.
    Controllers::user->updateResourceCount(onPaid, {{ResourceId_Gold, 100}, {ResourceId_Diamond, 5}}, -1);
    EXPECT_EQ(offered(), 18u);
    answerMaterials(true);
    EXPECT_THAT(recharges, ElementsAre(3));  // 18 + 5 wanted, 20 held
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), 20);
    EXPECT_EQ(paid, 0);
    // Exactly enough: 18 for the exchange and 5 for the payment leave 0, so the limit itself is
    // accepted.
    setResource(ResourceId_Diamond, 23);
    Controllers::user->updateResourceCount(onPaid, {{ResourceId_Gold, 100}, {ResourceId_Diamond, 5}}, -1);
    answerMaterials(true);
    EXPECT_EQ(paid, 1);
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), 0);
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), 0);
}

TEST_F(PaymentTest, MissingDiamondsOpenTheRechargeInBothForms) {
    growTo(Configures::system->unlockExchange);
    setResource(ResourceId_Diamond, 30);
    setResource(ResourceId_Gold, 0);
    Controllers::user->updateResourceCount(onPaid, ResourceId_Diamond, 50, -1);
    Controllers::user->updateResourceCount(onPaid, {{ResourceId_Diamond, 50}}, -1);
    // Gold is short here too, but missing diamonds settle the matter first. The recharge is asked
    // for 50 - 30 = 20 and the price of the 10 gold is not added, nor is an offer opened.
    Controllers::user->updateResourceCount(onPaid, {{ResourceId_Gold, 10}, {ResourceId_Diamond, 50}}, -1);
    EXPECT_THAT(recharges, ElementsAre(20, 20, 20));
    EXPECT_EQ(standIn(1002), nullptr);
    EXPECT_EQ(paid, 0);
    EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), 30);
}

TEST_F(PaymentTest, ShortfallsWithoutADiamondPriceAreRefused) {
    growTo(Configures::system->unlockExchange);
    setResource(ResourceId_Sinew, 0);
    setResource(ResourceId_Gold, 100);
    // One cost without a price refuses the whole payment, so the 10 gold that could be paid stay
    // untouched. This map form answers with text 10030, while the single form further down shows
    // 21205.
    Controllers::user->updateResourceCount(onPaid, {{ResourceId_Gold, 10}, {ResourceId_Sinew, 5}}, -1);
    ASSERT_NE(confirm(), nullptr);
    EXPECT_EQ(confirm()->getTextLabel()->text(), infoText(10030));
    EXPECT_EQ(standIn(1002), nullptr);
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), 100);
    setResource(ResourceId_SlotsTicket, 0);
    Controllers::user->updateResourceCount(onPaid, ResourceId_SlotsTicket, 1, -1);
    EXPECT_EQ(confirm()->getTextLabel()->text(), infoText(21205));
    EXPECT_EQ(paid, 0);
}

TEST_F(PaymentTest, StuffAndPropShortfallsArePricedByTheirRecords) {
    growTo(Configures::system->unlockExchange);
    setResource(1001, 1);
    // priceShortfall takes what is missing, not what is asked. Below, 3 of stuff 1001 are asked
    // with 1 held, hence 2 here; the 3 props are missing in full, which needs a bag without any
    // 900001.
    const long price = UserController::priceShortfall({{1001, 2}, {900001, 3}});
    EXPECT_EQ(price, 2 * Configures::stuffs->at(1001)->diamond + 3 * Configures::prop->at(900001)->diamond);
    Controllers::user->updateResourceCount(onPaid, {{1001, 3}, {900001, 3}}, -1);
    EXPECT_EQ(offered(), static_cast<std::uint64_t>(price));
}

// The reward's type decides where it goes: 0 to the resources, 2 to the residents, 3 to the
// profile's decorations and 4 to the bag. The rate multiplies gold and props (100 x 2 and 1 x 2),
// but the resident with count 5 still arrives once. Type 1 gives nothing, otherwise its 1000 gold
// would show in the sum.
TEST_F(PaymentTest, RewardsOfEachType) {
    const long gold = user().getResourceCount(ResourceId_Gold);
    RewardCfg goldReward;
    goldReward.type = 0;
    goldReward.cfgid = ResourceId_Gold;
    goldReward.count = 100;
    RewardCfg resident;
    resident.type = 2;
    resident.cfgid = Configures::residents->begin()->first;
    resident.count = 5;
    RewardCfg prop;
    prop.type = 4;
    prop.cfgid = 900001;
    prop.count = 1;
    RewardCfg nothing;
    nothing.type = 1;
    nothing.cfgid = ResourceId_Gold;
    nothing.count = 1000;
    Controllers::user->receiveRewardWithRate({&goldReward, &resident, &prop, &nothing}, 2);
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), gold + 200);
    EXPECT_EQ(Models::hr->residents.size(), 1u);
    EXPECT_EQ(Models::bag->getCount(900001), 2);

    auto* choice = Configures::system->userInitResidentIds.begin()->second.front();
    // Decorations are collected in the user's profile, so one has to exist before the reward is
    // received.
    user().setProfile("Gus", choice);
    // For type 3 the cfgid is an object of ids and counts instead of a number, so this reward is
    // read from JSON rather than filled in by hand.
    auto doc = gamedata::parse(R"({"type":3,"cfgid":{")" +
                               std::to_string(std::prev(Configures::decorates->end())->first) + R"(":1},"count":1})");
    RewardCfg decorations;
    decorations.initWithJson(*doc);
    Controllers::user->receiveReward({&decorations});
    EXPECT_TRUE(user().getProfile()->getCollected().at(std::prev(Configures::decorates->end())->first)->isNew);
    EXPECT_EQ(decorationsObtained, 1);
}

TEST_F(PaymentTest, DailyRewardIsClaimedOnceWhateverTheTaps) {
    growTo(6);
    // Keeps the end of each animation back instead of running it, so two taps can both be under
    // way before either reward is given.
    struct HeldAnimations final : PlayerCommerce {
        explicit HeldAnimations(std::vector<UserController::Callback>& held) : held(held) {}
        void showRecharge(long) override {}
        void showDailyRewardAnimation(int, const std::function<void()>& done) override { held.push_back(done); }
        std::vector<UserController::Callback>& held;
    };
    std::vector<UserController::Callback> animations;
    // Declared after the vector it refers to, so it is destroyed first and its reference stays
    // valid.
    PlayerCommercePort::Scoped held(std::make_unique<HeldAnimations>(animations));
    const long gold = user().getResourceCount(ResourceId_Gold);
    Controllers::user->clickDailyReward();
    StandInBox* box = standIn(1051);
    ASSERT_NE(box, nullptr);
    Controllers::user->receiveDailyReward(box, false);
    // The second tap also starts an animation, because the day counts as claimed only once an
    // animation has ended.
    Controllers::user->receiveDailyReward(box, false);
    ASSERT_EQ(animations.size(), 2u);
    animations[0]();
    // The first ending claimed the day; this one finds it claimed and adds neither a day nor gold.
    animations[1]();
    EXPECT_EQ(user().getDailyRewardCounts(), 1);
    RewardCfg* first = Configures::dailyReward->at(1)->rewards.front();
    ASSERT_EQ(first->cfgid, ResourceId_Gold);
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), gold + first->count);
    EXPECT_FALSE(user().hasDailyReward());
    // After the claim a tap does not even start an animation, so the count stays at 2.
    Controllers::user->receiveDailyReward(box, false);
    EXPECT_EQ(animations.size(), 2u);
}

TEST_F(PaymentTest, DoubledDailyRewardWaitsForTheAdToComplete) {
    growTo(6);
    // Offers an ad at point 116 alone and hands its event call-back to the test, which then plays
    // the ad's course by hand.
    struct OnePoint final : AdsService {
        explicit OnePoint(std::function<void(AdsEvent)>& events) : events(events) {}
        bool enabled(AdPoint point, bool) override { return point == AdPoint{116}; }
        void show(AdPoint point, const std::function<void(AdsEvent)>& onEvent) override {
            if (point == AdPoint{116}) events = onEvent;
        }
        void showReportingPoint(AdPoint, const std::function<void(AdPoint, AdsEvent)>&) override {}
        void listen(void*, const std::function<void(AdsEvent)>&) override {}
        void stopListening(void*) override {}
        std::function<void(AdsEvent)>& events;
    };
    std::function<void(AdsEvent)> adEvents;
    AdsServicePort::Scoped ads(std::make_unique<OnePoint>(adEvents));
    // The reward can be asked for without a box; true asks for the doubled reward behind the ad.
    Controllers::user->receiveDailyReward(nullptr, true);
    ASSERT_TRUE(adEvents);
    // Opening the ad claims nothing. Only the Complete event adds the day and twice the gold.
    adEvents(AdsEvent_Open);
    EXPECT_EQ(user().getDailyRewardCounts(), 0);
    const long before = user().getResourceCount(ResourceId_Gold);
    adEvents(AdsEvent_Complete);
    EXPECT_EQ(user().getDailyRewardCounts(), 1);
    RewardCfg* first = Configures::dailyReward->at(1)->rewards.front();
    ASSERT_EQ(first->cfgid, ResourceId_Gold);
    EXPECT_EQ(user().getResourceCount(ResourceId_Gold), before + 2 * first->count);
}

TEST_F(PaymentTest, TheStartTimerOffersADueDailyRewardOnce) {
    growTo(6);
    Controllers::user->init([](int) {});
    EXPECT_NE(Controllers::user->getStartTimer(), 0);
    // Two half-second steps make up the timer's second: nothing may show after the first, and the
    // box opens on the next.
    TimerManager::getInstance()->onTimer(0.5f);
    EXPECT_EQ(standIn(1051), nullptr);
    TimerManager::getInstance()->onTimer(0.5f);
    ASSERT_NE(standIn(1051), nullptr);
    EXPECT_EQ(Controllers::user->getStartTimer(), 0);
    // The box goes without a claim, so the reward is still due; the three seconds that follow show
    // that the offer is not repeated.
    GameView::getInstance()->removeAllBox();
    gamedata::runSeconds(3);
    EXPECT_EQ(standIn(1051), nullptr);
}

// A stage rate that reads as zero or infinite (a zero or missing divisor in the data) gives no
// diamond price: the exchange is refused as unpriced, never paid at a wrapped-around price.
TEST_F(PaymentTest, AnUnusableExchangeRateRefusesTheExchange) {
    growTo(Configures::system->unlockExchange);
    // Read again after the tower has grown, so that the rate changed below belongs to the building
    // as it now stands.
    stage = Models::building->getStage();
    const float saved = stage->exchange_gold;
    // A rate of 0 would make any gold free, and infinity or NaN has no integer value to round to,
    // so converting it would be undefined.
    for (float rate : {0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(rate);
        stage->exchange_gold = rate;
        setResource(ResourceId_Gold, 30);
        // Far more than any sensible price, so a refusal cannot come from a lack of diamonds.
        setResource(ResourceId_Diamond, 1000);
        int unpriced = 0;
        // The result -1 means that there is no price, and the second argument then receives the id
        // that could not be priced.
        EXPECT_EQ(UserController::priceShortfall({{ResourceId_Gold, 70}}, &unpriced), -1);
        EXPECT_EQ(unpriced, ResourceId_Gold);
        Controllers::user->updateResourceCount(onPaid, ResourceId_Gold, 100, -1);
        EXPECT_EQ(standIn(1002), nullptr) << "nothing is offered";
        ASSERT_NE(confirm(), nullptr);
        EXPECT_EQ(confirm()->getTextLabel()->text(), infoText(21205));
        EXPECT_EQ(paid, 0);
        EXPECT_EQ(user().getResourceCount(ResourceId_Diamond), 1000);
        EXPECT_EQ(user().getResourceCount(ResourceId_Gold), 30);
    }
    stage->exchange_gold = saved;
}
