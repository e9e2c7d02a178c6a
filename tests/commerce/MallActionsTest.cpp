/*
 * Taps the mall controller's buttons for shop residents, shop decorations and free diamonds, then
 * checks what reached the player, the offers, the open boxes, the posted statuses and the reported
 * events. The offers are a snapshot built by initWithConfigure: the fixture builds them once, and
 * a test that changes the profile or the tables afterwards has to build them again before it
 * looks. Hires are observed from outside the models, through a listener on the tower's event port
 * that writes into a vector of the fixture.
 */
#include "CommerceFixture.h"
#include "player/PlayerStatus.h"
#include "tower/TowerEvents.h"

#include <memory>
#include <optional>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr int kDiamonds = ResourceId_Diamond;
constexpr int kFree = 10;  // free point with ad point 110 and a 600-second cool-down

// The configuration ids of the residents the tower reports hired.
class EmployedResidents final : public TowerEvents {
public:
    // Keeps a reference only, so the vector must outlive the listener.
    explicit EmployedResidents(std::vector<int>& ids) : ids_(ids) {}
    void employResidents(const std::vector<ResidentInfo*>& list) override {
        for (ResidentInfo* r : list) ids_.push_back(r->getCfgId());
    }

private:
    std::vector<int>& ids_;
};

class MallActionsTest : public CommerceFixture {
protected:
    void SetUp() override {
        CommerceFixture::SetUp();
        // Installed here and not in the member's initialiser, so that the port is taken over only
        // after the base set-up has run.
        employedReport.emplace(std::make_unique<EmployedResidents>(employed));
        Models::mall->initWithConfigure();
    }
    void TearDown() override {
        // Uninstalled before the base tear-down, in the reverse order of SetUp.
        employedReport.reset();
        CommerceFixture::TearDown();
    }
    long diamonds() const { return user().getResourceCount(kDiamonds); }

    // Declared before employedReport: members are destroyed in reverse order, so the listener goes
    // before the vector it refers to.
    std::vector<int> employed;
    std::optional<TowerEventsPort::Scoped> employedReport;
};

}  // namespace

// Buys one resident for each bed, then tries one more. The ids are chosen before the first
// purchase, because a purchase takes its entry out of the map this loop walks.
TEST_F(MallActionsTest, ShopResidentIsPaidHiredAndLeavesTheOffersUntilTheBedsRunOut) {
    const unsigned long beds = Models::hr->getResidentCapacity();
    ASSERT_GE(beds, 1u);
    setResource(kDiamonds, 100000);
    gamedata::PostLog<MallStatus> posts({1});
    std::vector<int> bought;
    for (auto& [id, record] : Models::mall->getShopResidents()) {
        if (bought.size() == beds) break;
        bought.push_back(id);
    }
    ASSERT_EQ(bought.size(), beds) << "the data offers a resident per bed";
    long expected = diamonds();
    for (int id : bought) {
        expected -= cfgAt(Configures::fasciaResidents, id)->cost;
        Controllers::mall->clickPurchaseResident(nullptr, id);
        EXPECT_TRUE(Models::hr->getIsEmployedResident(id));
        EXPECT_EQ(Models::mall->getShopResidents().count(id), 0u);
    }
    EXPECT_EQ(diamonds(), expected);
    // Comparing whole vectors also checks the order and the number of reports: a hire reported
    // twice, or not at all, would fail here.
    EXPECT_EQ(employed, bought);
    EXPECT_EQ(posts.count(1), static_cast<int>(beds));
    Models::mall->initWithConfigure();
    for (int id : bought) EXPECT_EQ(Models::mall->getShopResidents().count(id), 0u) << "hired, so not offered again";

    // Every bed is taken now: a notice, and nothing is paid.
    ASSERT_FALSE(Models::mall->getShopResidents().empty());
    // Taken from what is still offered, so the refusal comes from the full beds and not from a
    // missing offer.
    const int next = Models::mall->getShopResidents().begin()->first;
    Controllers::mall->clickPurchaseResident(nullptr, next);
    EXPECT_EQ(topText(), cfgAt(Configures::infos, static_cast<InfoKey>(10017)));
    EXPECT_EQ(diamonds(), expected);
    EXPECT_FALSE(Models::hr->getIsEmployedResident(next));
}

TEST_F(MallActionsTest, ShopResidentWithoutEnoughDiamondsOffersTheRechargeAndBuysNothing) {
    setResource(kDiamonds, 0);
    const int id = Models::mall->getShopResidents().begin()->first;
    Controllers::mall->clickPurchaseResident(nullptr, id);
    EXPECT_FALSE(Models::hr->getIsEmployedResident(id));
    EXPECT_EQ(Models::mall->getShopResidents().count(id), 1u);
    EXPECT_NE(standIn(1029), nullptr);
    // An id that is not among the offers throws from the lookup; it isn't silently ignored.
    EXPECT_THROW(Controllers::mall->clickPurchaseResident(nullptr, 123), std::out_of_range);
}

TEST_F(MallActionsTest, ShopDecorationJoinsTheAvatarsCollection) {
    auto& starts = Configures::system->userInitResidentIds;
    // Decorations are offered only for the avatar's sex, so without a profile the rebuilt list
    // would be empty.
    user().setProfile("Ada", starts.at(GenderType_Boy).front());
    Models::mall->initWithConfigure();
    ASSERT_FALSE(Models::mall->getShopDecorations().empty());
    // Copies the entry, so id can still be used after the purchase has removed it from the map.
    const auto [id, record] = *Models::mall->getShopDecorations().begin();
    const long cost = record->cfg->cost;
    // Exactly the price: a balance equal to the cost must be enough, and the 0 left afterwards
    // shows it was charged once.
    setResource(kDiamonds, cost);
    gamedata::PostLog<MallStatus> posts({0});
    Controllers::mall->clickPurchaseDecoration(nullptr, id);
    EXPECT_EQ(diamonds(), 0);
    EXPECT_TRUE(user().getProfile()->getIsCollectedDecoration(id));
    EXPECT_EQ(Models::mall->getShopDecorations().count(id), 0u);
    EXPECT_EQ(posts.count(0), 1);
    EXPECT_EQ(decorationsObtained, 1);
    Models::mall->initWithConfigure();
    EXPECT_EQ(Models::mall->getShopDecorations().count(id), 0u);
}

// Two taps with different ad results, then the cool-down. Result 2 alone pays nothing; result 3
// followed by 2 pays the reward, stamps the time the cool-down counts from and raises the pay
// count.
TEST_F(MallActionsTest, FreeDiamondsFollowTheirCoolDownAndNeedAWatchedAd) {
    IAPPointCfg* free = Configures::iap->free.at(kFree);
    const long reward = free->reward.front()->count;
    const long before = diamonds();
    Controllers::mall->clickFreeDiamond(nullptr, kFree);
    EXPECT_THAT(events("10402"), ElementsAre("0,0,0,0"));
    ASSERT_EQ(ads->shows.size(), 1u);
    ads->report(2);  // closed early
    // Lets timers and clock move on, so that a reward granted late would show up before the
    // balance is compared.
    gamedata::runSeconds(3);
    clock().advance(3);
    gamedata::runSeconds(1);
    EXPECT_EQ(diamonds(), before);

    Controllers::mall->clickFreeDiamond(nullptr, kFree);
    ads->report(3);
    ads->report(2);
    EXPECT_EQ(diamonds(), before + reward);
    EXPECT_EQ(Models::mall->getPayTimestamp(kFree), now());
    EXPECT_EQ(user().getPayCount(kFree), 1);
    char text[100];
    std::snprintf(text, sizeof text, "You received %ld %s!", reward,
                  cfgAt(Configures::stuffs, kDiamonds)->name.c_str());
    EXPECT_EQ(topText(), text);
    EXPECT_THAT(events("10403"), ElementsAre("0,0,0,0"));

    const std::size_t shown = ads->shows.size();
    // Tests both sides of the limit. With an interval of 600, the tap after 599 seconds shows no
    // ad, and the tap one second later, at exactly 600, shows one.
    clock().advance(free->interval - 1);
    Controllers::mall->clickFreeDiamond(nullptr, kFree);
    EXPECT_EQ(ads->shows.size(), shown);
    // The two events are those of the two earlier taps, since the list keeps growing through the
    // test.
    EXPECT_EQ(events("10402").size(), 2u) << "a tap in the cool-down sends nothing";
    clock().advance(1);
    Controllers::mall->clickFreeDiamond(nullptr, kFree);
    EXPECT_EQ(ads->shows.size(), shown + 1);
    EXPECT_THROW(Controllers::mall->clickFreeDiamond(nullptr, 77), std::out_of_range);
}

TEST_F(MallActionsTest, OpeningTheRechargePageReportsTheFreeDiamonds) {
    // With 0 as the second argument the mall opens without reporting; the calls with 1 below do
    // report.
    Controllers::mall->clickMall(0, 0);
    EXPECT_THAT(events("10401"), IsEmpty());
    ASSERT_NE(standIn(1019), nullptr);
    EXPECT_FALSE(std::get<box_args::Store>(*standIn(1019)->typed).flag);

    Models::mall->setPayTimestamp(kFree, now());
    Controllers::mall->clickMall(0, 1);
    EXPECT_THAT(events("10401"), ElementsAre("0,1,0,0"));  // point 11 is out of its cool-down
    // Now no free point is out of its cool-down and ad 2 is unavailable as well; together this
    // turns the report from 0,1,0,0 into 0,0,1,0.
    for (auto& [id, point] : Configures::iap->free) Models::mall->setPayTimestamp(id, now());
    ads->available[2] = false;
    Controllers::mall->clickMall(0, 1);
    EXPECT_THAT(events("10401"), ElementsAre("0,1,0,0", "0,0,1,0"));
}

// A shop record whose own id differs from the key its table holds it under (the loader now refuses
// such a table; one loaded from memory can still hold it): the offer is keyed by the id a purchase
// removes it by, so the bought resident and decoration leave the offers at once, are not offered
// again, and the next rebuild frees nothing twice.
TEST_F(MallActionsTest, AShopRecordWhoseIdIsNotItsKeyLeavesTheOffersWhenBought) {
    auto& starts = Configures::system->userInitResidentIds;
    user().setProfile("Ada", starts.at(GenderType_Boy).front());
    const ResidentCfg* avatar = user().getProfile()->getCfg();
    ASSERT_NE(avatar, nullptr);
    FasciaResidentCfg* resident = Configures::fasciaResidents->begin()->second;
    FasciaDecorateCfg* decoration = nullptr;
    // Picks the first decoration of the avatar's sex, since one of the other sex would not be
    // offered at all.
    for (auto& [key, cfg] : *Configures::fasciaDecorates)
        if (cfg->sex == avatar->sex && !decoration) decoration = cfg;
    ASSERT_NE(decoration, nullptr);
    // Puts a changed id back when the test ends, also when a failed ASSERT leaves it early. The
    // old value is copied at construction, so the guards must exist before the ids are changed.
    struct Renamed {
        int& id;
        const int kept;
        ~Renamed() { id = kept; }
    };
    const Renamed residentId{resident->id, resident->id}, decorationId{decoration->id, decoration->id};
    // A record held under key 7, say, now has the id 507, so a lookup by the wrong one of the two
    // misses.
    resident->id += 500;
    decoration->id += 500;
    Models::mall->initWithConfigure();
    setResource(kDiamonds, 100000);

    // Searches by the configuration's address, which finds the offer under whichever key it sits.
    // The result points at the map's own key and is valid only while that offer exists; null means
    // not offered.
    auto offeredResident = [&]() -> const int* {
        for (auto& [id, record] : Models::mall->getShopResidents())
            if (record->getCfg() == resident) return &id;
        return nullptr;
    };
    auto offeredDecoration = [&]() -> const int* {
        for (auto& [id, record] : Models::mall->getShopDecorations())
            if (record->cfg == decoration) return &id;
        return nullptr;
    };
    ASSERT_NE(offeredResident(), nullptr);
    ASSERT_NE(offeredDecoration(), nullptr);
    Controllers::mall->clickPurchaseResident(nullptr, *offeredResident());
    Controllers::mall->clickPurchaseDecoration(nullptr, *offeredDecoration());
    // The tower reports the changed id, the same one the offer was keyed by.
    EXPECT_EQ(employed, std::vector<int>{resident->id});
    EXPECT_TRUE(user().getProfile()->getIsCollectedDecoration(decoration->id));
    EXPECT_EQ(offeredResident(), nullptr) << "bought, so no longer offered";
    EXPECT_EQ(offeredDecoration(), nullptr);

    Models::mall->initWithConfigure();
    EXPECT_EQ(offeredResident(), nullptr) << "hired, so not offered again";
    EXPECT_EQ(offeredDecoration(), nullptr) << "collected, so not offered again";
}
