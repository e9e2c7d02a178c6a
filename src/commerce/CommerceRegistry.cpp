/*
 * Connects the commerce controllers and models to the port interfaces that the rest of the game
 * calls. The adapters hold no state: each call looks up the current pointer in Controllers or
 * Models, so they can be installed before those objects exist and survive their replacement. When
 * the object is absent, a call does nothing or returns a neutral answer. registerCommerce puts the
 * saved members, the slot box, the ports and the commerce boxes in place.
 */
#include "commerce/CommerceRegistry.h"

#include <memory>

#include "commerce/AdsController.h"
#include "commerce/AdsInfo.h"
#include "commerce/MallController.h"
#include "commerce/MallInfo.h"
#include "commerce/SlotsController.h"
#include "commerce/SlotsViewBox.h"
#include "commerce/boxes/CommerceBoxesRegistry.h"
#include "commerce/boxes/DailyRewardBoxView.h"
#include "framework/AdsService.h"
#include "framework/BoxArgs.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/NotificationManager.h"
#include "mining/views/MiningSlots.h"
#include "player/Models.h"
#include "player/PlayerCommerce.h"
#include "player/views/MainUiOffers.h"
#include "tower/MallDesigns.h"
#include "tower/NoviceGift.h"

namespace {

class SlotMachine final : public MiningSlots {
public:
    void showSlotsBox() override {
        if (Controllers::slots) Controllers::slots->clickShowSlotsBox();
    }
};

// Without a controller no point may show an ad.
bool adsEnabled(int point, bool withRate) { return Controllers::ads && Controllers::ads->checkEnable(point, withRate); }

// Without a controller nothing is shown and onEvent is not called. The inner lambda keeps its own
// copy of onEvent, since the result can arrive after the caller's function object is gone, and
// drops the point and record id.
void showAds(int point, const std::function<void(AdsEvent)>& onEvent) {
    if (!Controllers::ads) return;
    Controllers::ads->showAds(
        point,
        [onEvent](int, int, AdsEvent event) {
        if (onEvent) onEvent(event);
        },
        true);
}

// The loaded save's mall, read at each call: a load or a visit replaces it.
class MallSpecialties final : public MallDesigns {
public:
    // Rebuilding destroys the mall's previous offers, so pointers from an earlier specialtyDesigns
    // call must not be used afterwards.
    void refreshLists() override {
        if (Models::mall) Models::mall->initWithConfigure();
    }
    // Returns addresses of the mall's floors, not copies; fetch the list again after each
    // refreshLists. Empty without a mall.
    std::vector<BuildableFloorInfo*> specialtyDesigns() const override {
        std::vector<BuildableFloorInfo*> designs;
        if (Models::mall)
            for (FasciaFloorPurchaseInfo& floor : Models::mall->getShopFloors()) designs.push_back(&floor);
        return designs;
    }
};

// With no mall loaded the gift counts as bought, so it is not offered while there is no save to
// record the purchase.
bool noviceGiftBought() { return !Models::mall || Models::mall->getIsPurchasedNoviceGift(); }

class MallNoviceGift final : public NoviceGift {
public:
    bool purchased() const override { return noviceGiftBought(); }
};

class MallOffers final : public MainUiOffers {
public:
    bool noviceGiftPurchased() override { return noviceGiftBought(); }
    // 0 stands for both a missing mall and a point never paid, as in MallInfo::getPayTimestamp.
    long payTimestamp(int payPoint) override {
        return Models::mall ? static_cast<long>(Models::mall->getPayTimestamp(payPoint)) : 0;
    }
    int payAddition(int payPoint) override {
        return Controllers::mall ? Controllers::mall->getPayAddition(payPoint) : 0;
    }
    // setPurchasedNoviceGift sets its flag before it posts this status, so onBought already gets
    // true from noviceGiftPurchased.
    void observeNoviceGift(void* observer, const std::function<void()>& onBought) override {
        NotificationManager::getInstance()
            ->getImpl(MallStatus_NoviceGiftBought)
            ->addObserver(
                MallStatus_NoviceGiftBought,
                [onBought](const MallStatus&, MallInfo*, const MallEvent&) {
            if (onBought) onBought();
                },
                observer, nullptr, PRIORITY_NORMAL);
    }
};

class AdsForGame final : public AdsService {
public:
    bool enabled(AdPoint point, bool withRate) override { return adsEnabled(static_cast<int>(point), withRate); }
    void show(AdPoint point, const std::function<void(AdsEvent)>& onEvent) override {
        showAds(static_cast<int>(point), onEvent);
    }
    // Like show, but hands on the point the controller reports with the event, for callers that
    // serve several points with one function.
    void showReportingPoint(AdPoint point, const std::function<void(AdPoint, AdsEvent)>& onEvent) override {
        if (!Controllers::ads) return;
        Controllers::ads->showAds(
            static_cast<int>(point),
            [onEvent](int reported, int, AdsEvent event) {
            if (onEvent) onEvent(AdPoint{reported}, event);
            },
            true);
    }
    // The owner pointer is the key that stopListening removes by, so both calls need the same one.
    // Without a controller the request is dropped, not kept for later, so listen again once there
    // is one.
    void listen(void* owner, const std::function<void(AdsEvent)>& onEvent) override {
        if (Controllers::ads)
            Controllers::ads->addEventListener(owner, [onEvent](AdsStyles, AdsEvent event) {
                if (onEvent) onEvent(event);
            });
    }
    void stopListening(void* owner) override {
        if (Controllers::ads) Controllers::ads->removeEventListener(owner);
    }
};

class MallForPlayer final : public PlayerCommerce {
public:
    void showRecharge(long missing) override {
        if (Controllers::mall) Controllers::mall->showDiamondDefaultPurchaseView(missing);
    }
    // A box closed while its ad played gets no effect; the claim is still paid.
    void showDailyRewardAnimation(int boxId, const std::function<void()>& done) override {
        // dynamic_cast yields null for a missing box as well as for a box of another kind, so both
        // take the branch that runs done at once. Otherwise the animation receives done.
        auto* daily = dynamic_cast<DailyRewardBoxView*>(GameView::getInstance()->getBoxById(boxId));
        if (daily) daily->showRewardAnimation(done);
        else if (done) done();
    }
};

}  // namespace

void registerCommerce() {
    // A null value means there is no saved mall to read. initWithJson is then not run, and with it
    // the building of the offers that it ends with.
    Models::registerMember<MallInfo>("mall", Models::mall, [](const rapidjson::Value* value) {
        auto* mall = new MallInfo();
        if (value) mall->initWithJson(*value);
        return mall;
    });
    // The result of initWithJson is not needed: a value that is no object leaves the new AdsInfo
    // with empty counts, which is a valid start.
    Models::registerMember<AdsInfo>("ads", Models::ads, [](const rapidjson::Value* value) {
        auto* ads = new AdsInfo();
        if (value) ads->initWithJson(*value);
        return ads;
    });

    // Looked up first, so that a repeated call does not add the slot box a second time.
    if (!BoxRegistry::find(GameView::BOX_SLOTS)) {
        BoxRegistry::add(
            GameView::BOX_SLOTS, [] { return static_cast<BoxViewBase*>(SlotsViewBox::create()); },
            [](BoxViewBase* box, const BoxArgs& args) {
            // The opener receives the base type and a variant of arguments. A box of another class
            // or arguments other than Ints leave the box unfilled.
            auto* slots = dynamic_cast<SlotsViewBox*>(box);
            const auto* icons = std::get_if<box_args::Ints>(&args);
            if (slots && icons) slots->showBox(icons->values);
            });
    }

    // Each install is handed a unique_ptr, so the adapter's ownership passes to the port.
    MallDesignsPort::install(std::make_unique<MallSpecialties>());

    MainUiOffersPort::install(std::make_unique<MallOffers>());
    // A floor bought brings the gift button back while the novice gift is still for sale.
    NoviceGiftPort::install(std::make_unique<MallNoviceGift>());

    AdsServicePort::install(std::make_unique<AdsForGame>());
    PlayerCommercePort::install(std::make_unique<MallForPlayer>());

    // The slot-machine buttons of the mining HUD and of the manual-mining result.
    MiningSlotsPort::install(std::make_unique<SlotMachine>());

    registerCommerceBoxes();
}
