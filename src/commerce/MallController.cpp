/*
 * Sells diamond packs and the novice gift through the pay component, and residents, decorations
 * and ad-paid free diamonds from the mall. A store purchase runs from a click through showWaiting,
 * purchase and startPay to the pay component, and returns through onPayFinished to grant. _pending
 * ties each open order to its call-back and its waiting-screen holds, while results that cannot be
 * credited yet wait in deferred() until a timer finds the player's own save loaded. Store prices
 * travel separately: updateMallData queries them, and queued call-backs then refresh the open
 * boxes. Boxes are remembered by id, because they may close before an answer comes.
 */
#include "commerce/MallController.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

#include "commerce/AdsController.h"
#include "commerce/AdsInfo.h"
#include "commerce/MallInfo.h"
#include "commerce/PayLog.h"
#include "commerce/boxes/GiftBox.h"
#include "commerce/boxes/StoreBox.h"
#include "config/Configures.h"
#include "config/GameIds.h"
#include "engine/Application.h"
#include "engine/Clock.h"
#include "framework/BoxController.h"
#include "framework/BoxViewBase.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/TextFormat.h"
#include "framework/TimerManager.h"
#include "framework/Utils.h"
#include "framework/WaitingBox.h"
#include "kit/IDGenerator.h"
#include "kit/MarketChannelConfMgr.h"
#include "kit/Pay.h"
#include "kit/StatsCollector.h"
#include "netkit/WeakPackageManger.h"
#include "netkit/WeakVersionInfo.h"
#include "player/Models.h"
#include "player/ProfileInfo.h"
#include "player/PlayerProgress.h"
#include "player/UserController.h"
#include "player/UserInfo.h"
#include "residents/HumanResourceInfo.h"
#include "tower/TowerEvents.h"

namespace {

constexpr int kTextDetailsFailed = 10041;
constexpr int kTextPurchased = 10042;
constexpr int kTextRecharge = 10043;
constexpr int kTextNoBed = 10017;
constexpr int kTextFreeDiamonds = 10070;

int64_t nowSeconds() { return engine::Clock::instance().nowMillis() / 1000; }

std::string infoText(int id) { return cfgAt(Configures::infos, static_cast<InfoKey>(id)); }

void notice(const std::string& text) {
    if (Controllers::box) Controllers::box->showNoticeView(text, nullptr);
}

// Stands in for the pointer in call-backs that run later. 0 means no box was opened, and openBox
// answers null for it.
int boxId(const BoxViewBase* box) { return box ? box->getBoxId() : 0; }

// The open box with that id, null once it has closed.
BoxViewBase* openBox(int id) { return id ? GameView::getInstance()->getBoxById(id) : nullptr; }

void closeBox(int id) {
    if (BoxViewBase* box = openBox(id); box && Controllers::box) Controllers::box->closeBox(box);
}

std::string channelName() { return QD::MarketChannelConfMgr::getInstance()->getMarketChannelName(); }

// The diamonds of a pack or a free point; a point without rewards is a data error.
long long firstRewardCount(const IAPPointCfg* point) {
    if (point->reward.empty() || !point->reward.front()) throw std::out_of_range(kCfgKeyNotFound);
    return static_cast<long long>(point->reward.front()->count);
}

}  // namespace

MallController::~MallController() {
    // Both timers capture this, so they must not fire after the controller is gone.
    if (_deferTimer) TimerManager::getInstance()->stop(_deferTimer);
    if (_readyTimer) TimerManager::getInstance()->stop(_readyTimer);
    // Waits held for orders still open would otherwise cover the next session's screen.
    int waits = _waitsForNextOrder;
    // Adds the holds of open orders to those not yet tied to one: with one order holding 1 and
    // another 1 just shown, the screen is closed twice.
    for (const auto& [id, pending] : _pending) waits += pending.waits;
    if (WaitingBox* box = GameView::getInstance()->getWaittingBox())
        for (int i = 0; i < waits; ++i) box->close();
}

// Static, so paid results outlive the controller that received them and the next one can grant
// them.
std::deque<std::pair<MallController::Result, MallController::Callback>>& MallController::deferred() {
    static std::deque<std::pair<Result, Callback>> results;
    return results;
}

void MallController::init(const std::function<void(int)>& done) {
    ControllerBase::init([this, done](int result) {
        WeakPackageManger::initForGame();
        done(result);
        initPay();
    });
}

void MallController::initPay() {
    Pay* pay = Pay::getInstance();
    // The pay component outlives the controllers (a logout makes new ones), so its call-backs
    // find the current controller; a purchase reported while there is none is kept.
    pay->setInitCB([] {
        if (Controllers::mall) Controllers::mall->onReady();
    });
    // A failed payment reported while there is no controller needs no keeping: nothing was paid,
    // and its waits were closed by the destructor.
    pay->setPayCallback([](bool success, bool recovery, const std::string& tradeId, const std::string& productId,
                           const std::string& info) {
        if (Controllers::mall) {
            Controllers::mall->onPayFinished(success, recovery, tradeId, productId, info);
        } else if (success) {
            deferred().emplace_back(Result{true, tradeId, productId}, nullptr);
        }
    });
    // Results left by an earlier controller have no running timer any more, since that controller
    // stopped its own.
    if (!deferred().empty()) startDeferTimer();
}

// May run again for the same controller, so a refresh timer still waiting is stopped before a new
// one is set.
void MallController::onReady() {
    _purchasesReady = true;
    Pay::getInstance()->queryUnfinished();
    if (_readyTimer) TimerManager::getInstance()->stop(_readyTimer);
    _readyTimer = TimerManager::getInstance()->allocForController(
        [this](void*) {
        // The timer fires once; clearing the id keeps the destructor and a later onReady from
        // stopping a timer that has ended.
        _readyTimer = 0;
        updateMallData([] {}, false);
        },
        1.0F, 1.0F, 1);
}

// Rebuilds the offers at once, then runs the call-back when prices are known. Before the store is
// ready the call-back is dropped; during a running query it joins the queue, and the showFailure
// of the call that started the query applies. If no details are needed, the queue runs
// immediately.
void MallController::updateMallData(const Callback& callback, bool showFailure) {
    if (Models::mall) Models::mall->initWithConfigure();
    if (!_purchasesReady) return;
    _queued.push_back(callback);
    if (_queryRunning) return;
    Pay* pay = Pay::getInstance();
    if (pay->isNeedRequestDetails()) {
        std::vector<std::string> ids;
        if (IAPCfg* iap = Configures::iap) {
            for (const auto& [id, point] : iap->diamond) ids.push_back(point->code);
            if (iap->novice) ids.push_back(iap->novice->code);
        }
        // Set before the query, so that an answer delivered inside the call finds the flag set and
        // can clear it.
        _queryRunning = true;
        // The weak reference expires with the controller, so a late answer is ignored instead of
        // reaching a destroyed object.
        pay->queryProductDetails(ids, [alive = std::weak_ptr<MallController*>(_alive), showFailure](
                                          bool success, const std::list<ProductInfo*>& products) {
            if (auto self = alive.lock()) (*self)->onProductDetails(success, products, showFailure);
        });
        return;
    }
    runQueued();
}

// On failure the queued call-backs stay in the list and run after the next successful round. The
// flag is cleared first in both cases, otherwise no further query could start.
void MallController::onProductDetails(bool success, const std::list<ProductInfo*>& products, bool showFailure) {
    _queryRunning = false;
    if (!success) {
        if (showFailure) notice(infoText(kTextDetailsFailed));
        return;
    }
    IAPCfg* iap = Configures::iap;
    for (const ProductInfo* product : products) {
        if (!product || !iap) continue;
        IAPPointCfg* match = nullptr;
        if (iap->novice && iap->novice->code == product->productId) match = iap->novice;
        else if (iap->discount && iap->discount->code == product->productId) match = iap->discount;
        else {
            for (const auto& [id, point] : iap->diamond) {
                if (point->code == product->productId) {
                    match = point;
                    break;
                }
            }
        }
        // A product that no table entry carries is skipped; entries the store did not return keep
        // the price text they had.
        if (!match) continue;
        match->priceText = product->price;
        match->currency = product->priceCurrencyCode;
    }
    runQueued();
}

void MallController::runQueued() {
    // A call-back may queue again; those wait for the next round.
    std::list<Callback> queued;
    queued.swap(_queued);
    for (auto& callback : queued)
        if (callback) callback();
}

// The click handlers call showWaiting just before this, so normally one hold is open. For the two
// named channels closeWaiting takes it back and startPay moves 0 holds to the order; elsewhere it
// moves 1.
void MallController::purchase(IAPPointCfg* point, const Callback& callback) {
    const std::string channel = channelName();
    if (channel == "jinli" || channel == "vivo") {
        // These stores show their own screen at once; ours would sit on top of it.
        closeWaiting();
        startPay(point, callback, channel == "vivo" ? "0" : "");
        return;
    }
    startPay(point, callback, "");
}

// For channel "vivo", seconds 1000 and random 12345 the id is "norvik3_vivo_100012345". The random
// part tells apart orders made within the same second.
std::string MallController::makeOrderId(const std::string& channel, int64_t seconds, long random) {
    return "norvik3_" + channel + "_" + std::to_string(seconds) + std::to_string(random);
}

void MallController::startPay(IAPPointCfg* point, const Callback& callback, const std::string& extension) {
    // The holds now belong to this order alone; a click made while it is open starts counting from
    // 0 again.
    const int waits = std::exchange(_waitsForNextOrder, 0);
    if (!_purchasesReady || !point) {
        // No order exists yet, so the holds are closed here. The empty trade id below matches no
        // pending entry, and the call-back is not run.
        for (int i = 0; i < waits; ++i) closeWaiting();
        onPayFinished(false, false, "", "", "");
        return;
    }
    const std::string channel = channelName();
    const std::string tradeId = makeOrderId(channel, nowSeconds(), Utils::getRandomNumber(10000, 99999));
    auto order = std::make_unique<PayInfo>();
    order->uid = QD::IDGenerator::getInstance()->getDeviceUUID();
    order->tradeId = tradeId;
    order->productId = point->code;
    order->productName = point->name;
    order->price = point->cost;
    order->count = 1;
    order->extension = extension;
    order->userData = point;
    order->roleLevel = 0;
    order->roleBalance = 0;
    addEvent("10404", 0, point->id, 0, 0);
    // Entered before pay is called, so a result that arrives during the call already finds its
    // call-back and holds.
    auto [it, inserted] = _pending.emplace(tradeId, Pending{callback, waits});
    // Should the id exist already, the first call-back stays and the holds are added up, so that
    // the one result closes them all.
    if (!inserted) it->second.waits += waits;
    // The pay component gets a bare pointer; _order keeps the record alive until onPayFinished
    // releases it.
    _order = std::move(order);
    Pay::getInstance()->pay(_order.get());
}

IAPPointCfg* MallController::findPaidPoint(const std::string& productId) const {
    IAPCfg* iap = Configures::iap;
    if (!iap) return nullptr;
    if (iap->novice && iap->novice->code == productId) return iap->novice;
    for (const auto& [id, point] : iap->diamond)
        if (point->code == productId) return point;
    return nullptr;
}

// True only when a reward can be stored in the player's own save; during a visit the loaded models
// are not the ones to credit.
bool MallController::canGrant() const {
    return Models::user && Models::mall && !Models::isVisiting && Controllers::user;
}

// Ends an order whatever its result. A purchase this controller did not start, such as a recovered
// one, has no pending entry: its call-back stays empty and it closes no waits, yet it is granted
// like any other. On failure the call-back is not run; only the waits are closed.
void MallController::onPayFinished(bool success, bool, const std::string& tradeId, const std::string& productId,
                                   const std::string&) {
    Callback callback;
    int waits = 0;
    auto it = _pending.find(tradeId);
    if (it != _pending.end()) {
        callback = it->second.callback;
        waits = it->second.waits;
    }
    if (success && findPaidPoint(productId)) {
        const Result result{true, tradeId, productId};
        // Kept until the own save is loaded again: a paid purchase is never dropped.
        if (!grant(result, callback)) deferResult(result, callback);
    }
    for (int i = 0; i < waits; ++i) closeWaiting();
    _order.reset();
    _pending.erase(tradeId);
}

// False means "try again later" and is returned only when nothing has been changed. True means the
// result is settled, which includes an unknown product and an order granted before.
bool MallController::grant(const Result& result, const Callback& pendingCallback) {
    if (!canGrant()) return false;
    IAPPointCfg* point = findPaidPoint(result.productId);
    if (!point) return true;
    MallInfo* mall = Models::mall;
    // The store may report one order more than once (a restore after a delivered result).
    if (mall->isOrderGranted(result.tradeId)) return true;
    // Recorded before the call-back and the rewards run, so the same order reported again
    // meanwhile is turned away above.
    mall->addGrantedOrder(result.tradeId);
    StatsCollector::getInstance()->finishBill(result.tradeId, std::to_string(point->id), point->cost, point->currency,
                                              1, channelName());
    notice(infoText(kTextPurchased));
    if (pendingCallback) pendingCallback();
    if (!canGrant()) return true;  // the call-back ended the session; nothing is left to grant into
    IAPCfg* iap = Configures::iap;
    // The gift pays out its whole reward list and takes no first-purchase addition. The models are
    // read anew from here on, because the call-back may have replaced them.
    if (point == iap->novice) {
        Controllers::user->receiveReward(point->reward);
        if (Models::mall) Models::mall->setPurchasedNoviceGift();
        return true;
    }
    long long n = firstRewardCount(point);
    // Must be read before addPayCount below: once the pack counts as bought, the addition is 0.
    const int addition = getPayAddition(point->id);
    // The addition is a percentage: 50 on 60 diamonds gives 0.5 * 60 + 60 = 90. A fraction is cut
    // off, so 50 on 5 gives 7.
    if (addition >= 1)
        n = static_cast<long long>(static_cast<float>(addition) / 100.0F * static_cast<float>(n) +
                                   static_cast<float>(n));
    // The balance before this purchase is credited, as the log gets the added amount separately.
    const long long held = Models::user->getResourceCount(ResourceId_Diamond);
    PayLogPort::get().purchaseGranted(*point, held, n);
    Models::user->addPayCount(point->id);
    Models::mall->setPayTimestamp(point->id, nowSeconds());
    Controllers::user->updateResourceCount([] {}, ResourceId_Diamond, static_cast<long>(n), 1);
    return true;
}

void MallController::deferResult(const Result& result, const Callback& callback) {
    deferred().emplace_back(result, callback);
    startDeferTimer();
}

void MallController::startDeferTimer() {
    if (!_deferTimer)
        // Runs on across the load that brings the own tower back, which is what it waits for.
        _deferTimer = TimerManager::getInstance()->allocForController([this](void*) { flushDeferred(); }, 1.0F, 1.0F,
                                                                      TimerManager::REPEAT_FOREVER);
}

// Checks canGrant before each result, since a granted one may end the session through its
// call-back; the rest then stay queued. The timer stops only when the queue is empty, so it keeps
// ticking through a visit.
void MallController::flushDeferred() {
    while (!deferred().empty() && canGrant()) {
        auto [result, callback] = deferred().front();
        // Removed before granting, because grant runs foreign code that may reach the same queue;
        // the copies taken above stay valid.
        deferred().pop_front();
        grant(result, callback);
    }
    if (deferred().empty() && _deferTimer) {
        TimerManager::getInstance()->stop(_deferTimer);
        _deferTimer = 0;
    }
}

// The extra percentage for the first purchase of a pack, given only when the language is "zh". A
// pack with 50 in the table returns 50 until addPayCount has run for it, then 0.
int MallController::getPayAddition(int point) const {
    if (engine::Application::language() != "zh") return 0;
    IAPCfg* iap = Configures::iap;
    if (!iap) return 0;
    auto it = iap->addition.find(point);
    if (it == iap->addition.end()) return 0;
    if (Models::user && Models::user->getPayCount(point) > 0) return 0;
    return it->second;
}

// Each show is counted until startPay hands the count to an order, so that exactly as many closes
// can follow.
void MallController::showWaiting() {
    if (WaitingBox* box = GameView::getInstance()->getWaittingBox()) box->show();
    ++_waitsForNextOrder;
}

// The count stops at 0, because holds already moved to an order are closed through here as well.
void MallController::closeWaiting() {
    if (_waitsForNextOrder > 0) --_waitsForNextOrder;
    if (WaitingBox* box = GameView::getInstance()->getWaittingBox()) box->close();
}

// The call-back is empty because the diamonds are credited by grant, not by the click.
void MallController::clickDiamond(BoxViewBase*, int packId) {
    IAPPointCfg* pack = cfgAt(Configures::iap ? &Configures::iap->diamond : nullptr, packId);
    showWaiting();
    purchase(pack, [] {});
}

// The box opens at once with the prices known so far and is refreshed when the store answers, if
// it is still open by then.
void MallController::clickShowNoviceGift() {
    const int gift = boxId(Controllers::box ? Controllers::box->showBox(GameView::BOX_GIFT) : nullptr);
    updateMallData(
        [gift] {
        if (auto* box = dynamic_cast<GiftBox*>(openBox(gift))) box->updateDressContainer();
        },
        false);
}

void MallController::clickNoviceGift(BoxViewBase* giftBox) {
    IAPPointCfg* novice = Configures::iap ? Configures::iap->novice : nullptr;
    if (!novice) throw std::out_of_range(kCfgKeyNotFound);
    showWaiting();
    // Runs inside grant before the reward is handed out, so the balance logged is the one before
    // the gift; the added amount is 0 because the gift is not logged as diamonds.
    purchase(novice, [gift = boxId(giftBox), novice] {
        closeBox(gift);
        if (Models::user)
            PayLogPort::get().purchaseGranted(*novice, Models::user->getResourceCount(ResourceId_Diamond), 0);
    });
}

// Offers the first pack in table order that covers the need, or the last pack if none does. With
// packs of 60, 300 and 980, a need of 200 offers 300 and a need of 2000 offers 980. Without any
// pack the store opens instead.
void MallController::showDiamondDefaultPurchaseView(long long needed) {
    IAPCfg* iap = Configures::iap;
    if (!iap || iap->diamond.empty()) {
        clickMall(0, 1);
        return;
    }
    IAPPointCfg* offered = nullptr;
    for (const auto& [id, pack] : iap->diamond) {
        if (firstRewardCount(pack) >= needed) {
            offered = pack;
            break;
        }
    }
    if (!offered) offered = iap->diamond.rbegin()->second;
    const std::string text =
        formatText(infoText(kTextRecharge), {needed, firstRewardCount(offered), static_cast<double>(offered->cost)});
    if (!Controllers::box) return;
    // Each prompt's buttons close that prompt, not a later one.
    auto prompt = std::make_shared<int>(0);
    const int packId = offered->id;
    // The id is known only after showBox returns, so the buttons share an int that is filled below
    // and read when one is pressed.
    BoxCallback ok = [this, prompt, packId](void*) {
        const int box = *prompt;
        clickDiamond(nullptr, packId);
        closeBox(box);
    };
    BoxCallback cancel = [prompt](void*) { closeBox(*prompt); };
    *prompt =
        boxId(Controllers::box->showBox(GameView::BOX_RECHARGE_TIPS, const_cast<char*>(text.c_str()), &ok, &cancel));
}

// Only flag 1 reports the opening to the statistics; the box itself opens for any flag.
void MallController::clickMall(int tab, int flag) {
    if (flag == 1) {
        bool adAvailable = false;
        bool anyReady = false;
        if (Configures::iap) {
            const int64_t now = nowSeconds();
            for (const auto& [id, point] : Configures::iap->free) {
                // A free point's code is the number of its ad point, written as text.
                const int adsPoint = Utils::translate<int>(point->code);
                if (!adAvailable && Controllers::ads && Controllers::ads->checkEnable(adsPoint, true))
                    adAvailable = true;
                const int64_t last = Models::mall ? Models::mall->getPayTimestamp(id) : 0;
                // A point never used has time 0 and so counts as ready. With an interval of 3600
                // and a last use at 1000, it is ready again from 4600 on.
                if (now - last >= point->interval) anyReady = true;
            }
        }
        // The two values run opposite ways: 1 stands for an ad being available, but 0 for a free
        // point being ready.
        addEvent("10401", 0, adAvailable ? 1 : 0, anyReady ? 0 : 1, 0);
    }
    // Without the store the refresh below never comes, and a new game's mall has made no offers
    // yet; the offers need no store, so the box opens on offers made from the tables.
    if (!_purchasesReady && Models::mall) Models::mall->initWithConfigure();
    const int store = boxId(Controllers::box ? Controllers::box->showBox(GameView::BOX_STORE, &tab, &flag) : nullptr);
    updateMallData(
        [store] {
        if (auto* box = dynamic_cast<StoreBox*>(openBox(store))) box->onUpdate();
        },
        false);
}

void MallController::clickPurchaseResident(BoxViewBase*, int residentId) {
    HumanResourceInfo* hr = Models::hr;
    if (!hr || !Models::mall || !Controllers::user) return;
    // Checked before the payment, so no diamonds are taken for a resident who has no bed.
    if (hr->getResidentCapacity() <= hr->residents.size()) {
        notice(infoText(kTextNoBed));
        return;
    }
    FasciaResidentPurchaseInfo* record = cfgAt(Models::mall->getShopResidents(), residentId);
    // The call-back below keeps this table entry and the id, not the offer record, which a rebuild
    // of the offers may replace before the payment is done.
    FasciaResidentCfg* cfg = record->getCfg();
    Controllers::user->updateResourceCount(
        [residentId, cfg] {
        HumanResourceInfo* hr = Models::hr;
        if (!hr) return;
        ResidentInfo* hired = hr->employTargetCfgResident(cfg);
        // Found again: the offers may have been rebuilt since the payment began.
        if (MallInfo* mall = Models::mall) {
            auto it = mall->getShopResidents().find(residentId);
            if (it != mall->getShopResidents().end()) mall->purchaseFasciaResident(it->second);
        }
        if (hired) TowerEventsPort::get().employResidents({hired});
        },
        ResourceId_Diamond, static_cast<long>(cfg->cost), -1);
}

// Follows the same path as a resident's purchase, without a limit on space: the decoration is
// added once the diamonds are taken, and the offer is looked up again by id.
void MallController::clickPurchaseDecoration(BoxViewBase*, int decorationId) {
    if (!Models::mall || !Controllers::user) return;
    FasciaDecorationPurchaseInfo* record = cfgAt(Models::mall->getShopDecorations(), decorationId);
    FasciaDecorateCfg* cfg = record->cfg;
    Controllers::user->updateResourceCount(
        [decorationId, cfg] {
        ProfileInfo* profile = Models::user ? Models::user->getProfile() : nullptr;
        if (profile) profile->addDecorate(cfg, true);
        if (MallInfo* mall = Models::mall) {
            auto it = mall->getShopDecorations().find(decorationId);
            if (it != mall->getShopDecorations().end()) mall->purchaseFasciaDecoration(it->second);
        }
        PlayerProgressPort::get().decorationsObtained();
        },
        ResourceId_Diamond, static_cast<long>(cfg->cost), -1);
}

// Checks the interval again at the click, as the store may have been open for a while. The click
// event is sent before the ad is checked, so it also counts clicks for which no ad can be shown.
void MallController::clickFreeDiamond(BoxViewBase*, int freeId) {
    IAPPointCfg* point = cfgAt(Configures::iap ? &Configures::iap->free : nullptr, freeId);
    const int64_t last = Models::mall ? Models::mall->getPayTimestamp(freeId) : 0;
    if (nowSeconds() - last < point->interval) return;
    const int adsPoint = Utils::translate<int>(point->code);
    addEvent("10402", 0, 0, 0, 0);
    if (!Controllers::ads || !Controllers::ads->checkEnable(adsPoint, true)) return;
    Controllers::ads->showAds(
        adsPoint,
        [point, freeId](int, int, AdsEvent event) {
        // Other events give nothing and leave the time untouched, so a broken-off ad can be tried
        // again without waiting.
        if (event != AdsEvent_Complete) return;
        // The ad takes time, and the session may have ended while it played.
        if (!Models::user || !Models::mall || !Controllers::user) return;
        const long long n = firstRewardCount(point);
        Models::user->addPayCount(freeId);
        // The interval starts when the ad completes, not at the click.
        Models::mall->setPayTimestamp(freeId, nowSeconds());
        Controllers::user->updateResourceCount([] {}, ResourceId_Diamond, static_cast<long>(n), 1);
        notice(formatText(infoText(kTextFreeDiamonds),
                          {static_cast<int>(n), cfgAt(Configures::stuffs, ResourceId_Diamond)->name}));
        if (Controllers::mall) Controllers::mall->addEvent("10403", 0, 0, 0, 0);
        },
        true);
}

// The call-back runs whether there was nothing to update, the update worked or it failed, and it
// is not told which. The cached tables are reloaded only after a successful update.
void MallController::updateRes(const Callback& callback) {
    WeakPackageManger::getInstance()->checkResUpdate([callback](WeakVersionInfo* record) {
        if (!record) {
            if (callback) callback();
            return;
        }
        WeakPackageManger::getInstance()->updateRes(
            *record,
            [callback](bool ok) {
            if (ok) {
                Configures::updateCacheData();
                WeakPackageManger::initForGame();
            }
            if (callback) callback();
            },
            nullptr);
    });
}
