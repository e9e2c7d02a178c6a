/*
 * Settles what the player pays and receives, and drives the daily reward and the profile boxes. A
 * payment is first planned against the held counts without touching them; it is then applied at
 * once, refused with a notice, sent to the recharge prompt, or offered for diamonds in the
 * missing-materials box. Accepting the offer plans again, because the counts may have moved.
 * Rewards of resources and stuffs take the same path with sign 1. The open offer is tracked by its
 * box id together with the shortfall map the box reads, so one offer is tracked at a time.
 */
#include "player/UserController.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "config/AchievementCfg.h"
#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "config/GameIds.h"
#include "engine/Log.h"
#include "framework/AdsService.h"
#include "framework/BoxArgs.h"
#include "framework/BoxViewBase.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/TimerManager.h"
#include "framework/Utils.h"
#include "framework/Tutorial.h"
#include "kit/OutsideValue.h"
#include "player/BagInfo.h"
#include "player/Models.h"
#include "player/PlayerCommerce.h"
#include "player/PlayerProgress.h"
#include "player/PlayerStatus.h"
#include "player/ProfileInfo.h"
#include "player/UserInfo.h"
#include "residents/HumanResourceInfo.h"
#include "tower/BuildingInfo.h"

namespace {

constexpr int kTextSinewNotForSale = 10030;
constexpr int kTextNotEnough = 21205;
constexpr int kTextNameRefused = 10049;
constexpr AdPoint kAdsDoubleDailyReward{AdsPointId_DailyReward};

// Props are counted in the bag, other ids among the user's resources. A missing model counts as 0,
// so a payment planned then shows up as a shortfall of the full amount.
long currentCount(int id) {
    if (Configures::prop && Configures::prop->count(id)) return Models::bag ? Models::bag->getCount(id) : 0;
    return Models::user ? Models::user->getResourceCount(id) : 0;
}

bool isProp(int id) { return Configures::prop && Configures::prop->count(id); }

// A count given (sign 1) or taken (sign -1), held at the count's limits.
long signedChange(long count, int sign) {
    // With sign 1 or -1 the product overflows in one case only: the smallest long times -1, which
    // has no positive counterpart. Equal signs then give the largest long, so a change cannot flip
    // its direction by wrapping.
    long change = 0;
    if (!__builtin_mul_overflow(count, static_cast<long>(sign), &change)) return change;
    return (count < 0) == (sign < 0) ? std::numeric_limits<long>::max() : std::numeric_limits<long>::min();
}

}  // namespace

UserController::~UserController() {
    // The timer's call-back holds this, so it must not fire after the controller is gone.
    if (_startTimer) TimerManager::getInstance()->stop(_startTimer);
}

void UserController::init(const std::function<void(int)>& done) {
    // Called without a check, so done must not be empty. It runs before the timer exists, and
    // getStartTimer still answers 0 inside it.
    done(0);
    // The save is loaded later in the start-up chain: the timer is the controller's, not the models'.
    _startTimer = TimerManager::getInstance()->allocForController([this](void*) { onStartTimer(); }, 1.0F, 1.0F, 1);
}

void UserController::onStartTimer() {
    // The one-shot timer is spent once it gets here. Clearing the id first keeps clickDailyReward
    // from stopping it again.
    _startTimer = 0;
    if (Models::user && Models::user->hasDailyReward()) clickDailyReward();
}

void UserController::notice(int textId) {
    if (Controllers::box)
        Controllers::box->showNoticeView(cfgAt(Configures::infos, static_cast<InfoKey>(textId)), nullptr);
}

// Adapts a plain call-back to an action that reports success, so its payment is not given back. An
// empty call-back yields an empty action, which applyPlan skips.
UserController::Applied UserController::always(const Callback& callback) {
    if (!callback) return {};
    return [callback] {
        callback();
        return true;
    };
}

void UserController::updateResourceCount(const Callback& callback, int id, long count, int sign) {
    payOrGiveBack(always(callback), std::map<int, long>{{id, count}}, sign);
}

void UserController::updateResourceCount(const Callback& callback, const std::map<int, long>& changes, int sign) {
    payOrGiveBack(always(callback), changes, sign);
}

// Works out a payment without changing a count, so it can be thrown away or repeated. The changes
// are sorted by owner, bag or user, because each model applies its own map. The result can be
// carried out even with a shortfall: it then takes what is there and leaves the rest to the
// exchange.
UserController::Plan UserController::plan(const std::map<int, long>& changes, int sign) {
    Plan p;
    for (auto& [id, count] : changes) {
        const long current = currentCount(id);
        const long change = signedChange(count, sign);
        const long after = outside::addSaturated(current, change);
        auto& target = isProp(id) ? p.bagChanges : p.userChanges;
        if (after >= 0) {
            target[id] = change;
        } else {
            // Holding 30 and paying 50 makes after -20: the shortfall is 20 and the planned change
            // -30, which brings the count to exactly 0.
            p.shortfalls[id] = -after;
            target[id] = -current;
        }
    }
    return p;
}

long UserController::Plan::diamondsTaken() const {
    // A planned change of -40 answers 40, while a grant or an absent entry answers 0. Callers
    // reach this after ruling out a diamond shortfall, so the figure is the full amount the
    // payment asks.
    auto it = userChanges.find(ResourceId_Diamond);
    return it != userChanges.end() && it->second < 0 ? -it->second : 0;
}

void UserController::applyPlan(const Plan& p, const Applied& applied, long exchanged) {
    // Both models are updated before the action runs, so the action sees the counts as they stand
    // after the payment.
    if (Models::user) Models::user->updateResourceCount(p.userChanges);
    if (Models::bag && !p.bagChanges.empty()) Models::bag->updateCount(p.bagChanges);
    if (applied && !applied()) {
        // What the payment was for is gone: everything it took comes back the same way.
        std::map<int, long> back;
        // Subtracting the change reverses it: a planned -30 comes back as 30. The two maps share
        // no id, since an id is either a prop or not.
        for (const auto* changes : {&p.userChanges, &p.bagChanges}) {
            for (auto& [id, change] : *changes) back[id] -= change;
        }
        // The part bought in the exchange was never in the player's counts, so its price in
        // diamonds is returned instead of the materials.
        if (exchanged > 0) back[ResourceId_Diamond] += exchanged;
        // A resource the player held none of is planned as a change of 0, and there is nothing of
        // it to return.
        std::erase_if(back, [](const auto& entry) { return entry.second == 0; });
        engine::logTag(engine::LogLevel::Info, "user",
                       "payment for an action that no longer applies: %zu resources given back", back.size());
        // The refund carries no action, so it cannot ask for a refund of its own and the recursion
        // ends here.
        if (!back.empty()) payOrGiveBack({}, back, 1);
    }
    TutorialPort::get().checkGuide(nullptr);
}

void UserController::payOrGiveBack(const Applied& applied, const std::map<int, long>& changes, int sign) {
    // With no user model nothing is paid and applied is not run.
    if (!Models::user) return;
    // Diamonds alone need no plan and no exchange. Holding 10 and paying 25 leaves -15, so the
    // recharge prompt is asked for 15 and nothing is taken.
    if (changes.size() == 1 && changes.begin()->first == ResourceId_Diamond) {
        const long change = signedChange(changes.begin()->second, sign);
        const long after = outside::addSaturated(Models::user->getResourceCount(ResourceId_Diamond), change);
        if (after < 0) {
            PlayerCommercePort::get().showRecharge(-after);
            return;
        }
        // Taken before the action runs, as in applyPlan, and put back with the opposite sign if
        // the action answers false.
        Models::user->updateResourceCount({{ResourceId_Diamond, change}});
        if (applied && !applied()) {
            engine::logTag(engine::LogLevel::Info, "user", "payment for an action that no longer applies: given back");
            Models::user->updateResourceCount({{ResourceId_Diamond, -change}});
        }
        return;
    }
    // Up to the acceptance of an offer the counts stay untouched, so the early returns below have
    // nothing to undo.
    const Plan p = plan(changes, sign);
    if (p.shortfalls.empty()) {
        applyPlan(p, applied, 0);
        return;
    }
    // Missing diamonds cannot be paid in diamonds: the recharge prompt stands in for the action.
    auto diamonds = p.shortfalls.find(ResourceId_Diamond);
    if (diamonds != p.shortfalls.end()) {
        PlayerCommercePort::get().showRecharge(diamonds->second);
        return;
    }
    const int floors = Models::building ? Models::building->getFloorCount() : 0;
    // The exchange is open from unlockExchange floors on. With fewer, a shortfall ends in a
    // notice, and a missing building model counts as 0 floors.
    if (floors < Configures::system->unlockExchange) {
        notice(kTextNotEnough);
        return;
    }
    int unpriced = 0;
    const long price = priceShortfall(p.shortfalls, &unpriced);
    if (price < 0) {
        // unpriced names the entry that stopped the pricing, which lets sinew have its own text.
        notice(unpriced == ResourceId_Sinew ? kTextSinewNotForSale : kTextNotEnough);
        return;
    }
    // The counts may change while the offer is open: OK takes what is held then, and never more
    // diamonds than were offered.
    openMaterialBox(p.shortfalls, price, [this, applied, changes, sign, price] {
        const Plan now = plan(changes, sign);
        // Enough came in while the box was open: the payment goes through as an ordinary one and
        // costs no diamonds.
        if (now.shortfalls.empty()) {
            applyPlan(now, applied, 0);
            return;
        }
        // Diamonds that ran short meanwhile have no price in diamonds. The -1 sends this case
        // through payOrGiveBack, which shows the recharge prompt.
        const long nowPrice = now.shortfalls.count(ResourceId_Diamond) ? -1 : priceShortfall(now.shortfalls);
        // With 12 diamonds offered, a price of 15 now leads to a new offer at 15, while a price of
        // 9 is accepted and takes 9.
        if (nowPrice < 0 || nowPrice > price) {
            // The offer no longer covers the shortfall: offered again as it stands now.
            payOrGiveBack(applied, changes, sign);
            return;
        }
        // The plan's own diamonds are checked together with the price, so the exchange is not
        // taken when the payment after it could not be covered.
        exchangeAndApply(nowPrice, now.diamondsTaken(),
                         [this, now, applied, nowPrice] { applyPlan(now, applied, nowPrice); });
    });
}

// Sums the price entry by entry: gold and goods by the building stage's exchange rate, ids 1000 to
// 1999 and props by the diamond price in their configuration. The first entry without a price ends
// the sum with -1 and its id goes into unpriced; an empty map costs 0.
long UserController::priceShortfall(const std::map<int, long>& missing, int* unpriced) {
    long price = 0;
    BuildingCfg* stage = Models::building ? Models::building->getStage() : nullptr;
    for (auto& [id, count] : missing) {
        if (id == ResourceId_Gold || id == ResourceId_Goods) {
            // The rates belong to the stage, so without one gold and goods have no price.
            if (!stage) {
                if (unpriced) *unpriced = id;
                return -1;
            }
            const float rate = id == ResourceId_Gold ? stage->exchange_gold : stage->exchange_goods;
            const long long part = cfgPriceFromRate(rate, count);
            // A negative part means the stage's rate cannot be used. It must not reach the sum,
            // where it would lower the price of the other entries.
            if (part < 0) {
                engine::logTag(engine::LogLevel::Error, "user", "stage %d has no usable exchange rate for %d",
                               stage->id, id);
                if (unpriced) *unpriced = id;
                return -1;
            }
            price += static_cast<long>(part);
        } else if (id >= 1000 && id <= 1999) {
            // The configured price is per unit: 3 missing at 4 diamonds each add 12.
            price += count * cfgAt(Configures::stuffs, id)->diamond;
        } else if (isProp(id)) {
            price += count * cfgAt(Configures::prop, id)->diamond;
        } else {
            if (unpriced) *unpriced = id;
            return -1;
        }
    }
    return price;
}

// For callers that have worked out the shortfall themselves. The price is fixed when the box opens
// and is not computed again on OK, unlike in payOrGiveBack. apply has to take the rest of the
// payment, the alsoTaken diamonds included.
void UserController::finishActionWithDiamond(const Callback& apply, const std::map<int, long>& missing,
                                             long alsoTaken) {
    int unpriced = 0;
    const long price = priceShortfall(missing, &unpriced);
    if (price < 0) {
        notice(unpriced == ResourceId_Sinew ? kTextSinewNotForSale : kTextNotEnough);
        return;
    }
    openMaterialBox(missing, price, [this, price, alsoTaken, apply] { exchangeAndApply(price, alsoTaken, apply); });
}

void UserController::exchangeAndApply(long price, long alsoTaken, const Callback& apply) {
    const long diamonds = Models::user ? Models::user->getResourceCount(ResourceId_Diamond) : 0;
    // Diamonds the payment takes on its own come on top of the exchange.
    if (diamonds < price + alsoTaken) {
        // With a price of 30, 20 more taken by the payment and 45 held, the prompt asks for the
        // missing 5, and neither amount is taken.
        PlayerCommercePort::get().showRecharge(price + alsoTaken - diamonds);
        return;
    }
    // Takes the exchange price alone; the alsoTaken diamonds were only checked above and are left
    // for apply to take.
    Models::user->updateResourceCount({{ResourceId_Diamond, -price}});
    if (apply) apply();
}

void UserController::openMaterialBox(const std::map<int, long>& missing, long price, const Callback& accepted) {
    auto ok = std::make_shared<BoxCallback>([this, accepted](void*) {
        // Closed first: the answer may open the offer again.
        closeMaterialBox();
        accepted();
    });
    auto cancel = std::make_shared<BoxCallback>([this](void*) { closeMaterialBox(); });
    // The box reads the shortfall while it is open.
    _materialShortfalls = missing;
    std::uint64_t value = static_cast<std::uint64_t>(price);
    if (!Controllers::box) return;
    // An offer still open is closed first, because _materialBox can follow one box and both would
    // read the same shortfall map.
    closeMaterialBox();
    BoxViewBase* box =
        Controllers::box->showBox(GameView::BOX_MATERIAL_TIPS, &_materialShortfalls, &value, ok.get(), cancel.get());
    if (!box) engine::logTag(engine::LogLevel::Error, "user", "the missing-materials box cannot be opened");
    // 0 stands for no open offer, which is also the state after a box that failed to open.
    _materialBox = box ? box->getBoxId() : 0;
}

BoxViewBase* UserController::getMaterialBox() const {
    return _materialBox ? GameView::getInstance()->getBoxById(_materialBox) : nullptr;
}

void UserController::closeMaterialBox() {
    // By id: the box may have been closed meanwhile (a load, a scene change), and another taken its place.
    BoxViewBase* box = getMaterialBox();
    // Cleared before the box closes, so code that runs during the closing finds no offer.
    _materialBox = 0;
    if (box && Controllers::box) Controllers::box->closeBox(box);
}

void UserController::receiveReward(const std::vector<RewardCfg*>& rewards) { receiveRewardWithRate(rewards, 1); }

// The rate multiplies resources and stuffs only: 50 gold at rate 2 gives 100, while a resident or
// a set of decorations is given once whatever the rate. Null entries are skipped.
void UserController::receiveRewardWithRate(const std::vector<RewardCfg*>& rewards, int rate) {
    for (RewardCfg* reward : rewards) {
        if (!reward) continue;
        switch (reward->type) {
        case RewardType_Resource:
        case RewardType_Stuff:
            updateResourceCount(nullptr, static_cast<int>(reward->cfgid), static_cast<long>(reward->count) * rate, 1);
            break;
        case RewardType_Resident: {
            ResidentCfg* cfg = cfgAt(Configures::residents, static_cast<int>(reward->cfgid));
            // If the resident cannot be taken in, this is logged and the loop goes on, so the
            // remaining rewards still arrive.
            if (!Models::hr || !Models::hr->employTargetCfgResident(cfg)) {
                engine::logTag(engine::LogLevel::Warn, "user", "resident reward %d found no free bed", cfg->id);
            }
            break;
        }
        case RewardType_Decorations: {
            ProfileInfo* profile = Models::user ? Models::user->getProfile() : nullptr;
            for (auto& [id, n] : reward->decorationMap()) {
                DecorateCfg* decoration = cfgAt(Configures::decorates, id);
                if (profile) profile->addDecorate(decoration, true);
            }
            // Reported once per reward, after its whole map has been added, so progress is counted
            // on the finished set.
            PlayerProgressPort::get().decorationsObtained();
            break;
        }
        default: break;
        }
    }
}

void UserController::clickDailyReward() {
    if (Controllers::box) Controllers::box->showBox(GameView::BOX_DAILY_REWARD);
    addEvent("10501", 0, Models::user ? Models::user->getCurDailyRewardDayIndex() : 0, 0, 0);
    // The box is open now, so a start-up offer still pending is cancelled; otherwise it would open
    // the box a second time.
    if (_startTimer) {
        TimerManager::getInstance()->stop(_startTimer);
        _startTimer = 0;
    }
}

// Starts the claim but grants nothing itself: the animation is given a call-back that ends in
// claimDailyReward. The box is remembered by id, since it may close while an ad or the animation
// plays and a kept pointer would dangle.
void UserController::receiveDailyReward(BoxViewBase* box, bool doubled) {
    if (!Models::user || !Models::user->hasDailyReward()) return;
    const int rate = doubled ? 2 : 1;
    const int boxId = box ? box->getBoxId() : 0;
    auto claim = [this, boxId, rate]() { claimDailyReward(boxId, rate); };
    auto animate = [boxId, claim]() { PlayerCommercePort::get().showDailyRewardAnimation(boxId, claim); };
    if (!doubled) {
        animate();
        return;
    }
    AdsService& ads = AdsServicePort::get();
    // Without an available ad the tap has no effect and the reward stays due.
    if (!ads.enabled(kAdsDoubleDailyReward, true)) return;
    ads.show(kAdsDoubleDailyReward, [animate](AdsEvent event) {
        // Other ad events, such as one that ends without completion, leave the reward unclaimed.
        if (event == AdsEvent_Complete) animate();
    });
}

void UserController::claimDailyReward(int boxId, int rate) {
    // Two taps during the animation reach here twice: only a reward still due is claimed.
    if (!Models::user || !Models::user->hasDailyReward()) return;
    // Counted before anything is granted, so hasDailyReward already answers false if the granting
    // leads back here.
    Models::user->addDailyRewardDays();
    // Read after the claim is counted, yet it names the day just claimed: with 7 configured days
    // and 3 earlier claims the count is now 4, the index method takes 1 off for today's claim, and
    // the result is 3 % 7 + 1 = 4.
    const int index = Models::user->getCurDailyRewardDayIndex();
    DailyRewardCfg* day = cfgAt(Configures::dailyReward, index);
    receiveRewardWithRate(day->rewards, rate);
    BoxViewBase* box = boxId ? GameView::getInstance()->getBoxById(boxId) : nullptr;
    if (box && Controllers::box) Controllers::box->closeBox(box);
    addEvent(rate == 2 ? "10503" : "10502", 0, index, 0, 0);
}

void UserController::clickUserInfo() {
    if (Controllers::box) Controllers::box->showBox(GameView::BOX_USER_INFO);
}

void UserController::clickChangeDecoration() {
    if (Controllers::box) Controllers::box->showBox(GameView::BOX_CHANGE_DRESS);
}

void UserController::clickChangeProfile(BoxViewBase*) {
    if (Controllers::box) Controllers::box->showBox(GameView::BOX_CHANGE_AVATAR);
}

void UserController::clickSaveDecoration(BoxViewBase* box, const std::map<int, DecorateCfg*>& decorations) {
    if (Models::user && Models::user->getProfile()) Models::user->getProfile()->updateDecoration(decorations);
    if (box && Controllers::box) Controllers::box->closeBox(box);
}

void UserController::clickChangeProfile(BoxViewBase* box, const std::string& name, ResidentInfo* resident) {
    // A new name is capped as the first one is; the box stays open for another try.
    if (name.size() > UserInfo::kMaxNameBytes) {
        notice(kTextNameRefused);
        return;
    }
    if (Models::user) {
        if (resident) {
            for (auto& [gender, list] : Configures::system->userInitResidentIds) {
                for (auto* entry : list) {
                    // Matched by pointer, so the resident must share the configuration object of
                    // an initial entry. One that matches none leaves the profile and its name as
                    // they are.
                    if (entry->resident == resident->getResidentCfg()) Models::user->changeProfile(name, entry);
                }
            }
        } else {
            // A null entry means a rename that keeps the present resident and decorations.
            Models::user->changeProfile(name, nullptr);
        }
    }
    if (box && Controllers::box) Controllers::box->closeBox(box);
}
