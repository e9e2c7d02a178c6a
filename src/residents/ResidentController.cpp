/*
 * Turns the player's taps on recruitment, posts, firing and expelling into checks, dialogs and
 * calls on the register and the shops. A recruitment runs from clickEmploy through clickEmployType
 * and generated to the result box, where clickEmployResidents or clickCancelEmploy decides it.
 * Work that waits for a dialog, an ad or the next tick carries ids instead of pointers and looks
 * the objects up again when it runs. The chosen resident is kept as _currentId between opening a
 * box and picking a post in it.
 */
#include "residents/ResidentController.h"

#include <algorithm>
#include <map>

#include "config/GameIds.h"
#include "framework/AdsService.h"
#include "framework/NotificationManager.h"
#include "framework/TimerManager.h"
#include "framework/Tutorial.h"
#include "residents/HumanResourceInfo.h"
#include "residents/boxes/EmployTypeBoxView.h"
#include "tower/ControllerHelpers.h"
#include "tower/ResidentRegister.h"
#include "tower/TowerEvents.h"

namespace {

// These ids go to towerctl::notice when a tap is refused, and to towerctl::confirm when an action
// waits for the player's answer.
constexpr int kTextConfirmExpel = 10014;
constexpr int kTextExpelSelling = 10015;
constexpr int kTextMoreCandidatesThanBeds = 10016;
constexpr int kTextNoFreeBed = 10017;
constexpr int kTextSamePost = 10018;
constexpr int kTextReplaceSelling = 10019;
constexpr int kTextConfirmReplace = 10020;
constexpr int kTextMoveSelling = 10021;
constexpr int kTextNoneTicked = 10022;
constexpr int kTextFireSelling = 10026;
constexpr int kTextConfirmFire = 10027;
constexpr int kTextConfirmCancel = 10029;
constexpr int kTextTickedMoreThanBeds = 10031;
constexpr int kTextNoPost = 10037;
constexpr int kTextNoAd = 30003;

constexpr AdPoint kAdsEmploy{AdsPointId_Employ};

// Fetched anew at each use and possibly null, so callers test it before touching the register.
HumanResourceInfo* hr() { return ResidentRegisterPort::get().humanResources(); }

long freeBeds(HumanResourceInfo* model) {
    // Both sides become signed before the subtraction. With 10 beds and 12 residents the result is
    // -2, where unsigned arithmetic would wrap to a huge count and pass the free bed checks.
    return static_cast<long>(model->getResidentCapacity()) - static_cast<long>(model->residents.size());
}

// The hired resident of that configuration id, null once it is not (expelled, or another save).
ResidentInfo* hiredResident(int cfgId) {
    HumanResourceInfo* model = hr();
    // Id 0 stands for no resident, which is the value _currentId starts with and returns to after
    // an expulsion.
    return model && cfgId != 0 ? model->findResident(cfgId) : nullptr;
}

// Empties the post the resident holds, and its house sees it back home.
void leavePost(ResidentInfo* resident) {
    // The post is found through the resident's own shop and shopIndex, so this has to run while
    // they still describe the post to be emptied. A resident without a shop is left as it is.
    ShopInfo* shop = resident->getShop();
    if (!shop) return;
    shop->fireWorker(resident->shopIndex);
}

void recordAtWork(ResidentInfo* resident, bool atWork) { HouseInfo::recordAtWork(*resident, atWork); }

void nextTick(const std::function<void()>& fn) { TimerManager::getInstance()->performAtMainThread(fn); }

}  // namespace

void ResidentControllerStaffing::setResidentWork(BoxViewBase* box, ResidentInfo* resident, ShopInfo* shop,
                                                 ShopWorkerPostion post) {
    if (Controllers::resident) Controllers::resident->setResidentWork(box, resident, shop, post);
}

void ResidentControllerStaffing::clickEmploy(BoxViewBase* box) {
    if (Controllers::resident) Controllers::resident->clickEmploy(box);
}

ResidentInfo* ResidentController::getCurrentResident() const { return hiredResident(_currentId); }

void ResidentController::clickEmploy(BoxViewBase*) {
    HumanResourceInfo* model = hr();
    if (!model || !Controllers::box) return;
    // Candidates still waiting for a decision come first: the result box opens again, and no new
    // recruitment can start from here until they are hired or let go.
    if (!model->employingResidents.empty()) {
        Controllers::box->showBox(GameView::BOX_EMPLOY_RESULT);
        return;
    }
    const bool ad = AdsServicePort::get().enabled(kAdsEmploy, true);
    addEvent("10301", 0, ad ? 1 : 0, 0, 0);
    Controllers::box->showBox(GameView::BOX_EMPLOY_TYPE);
}

// Common end of the paid and the ad recruitment. The candidates are put in the model before the
// animation starts, because onEmployAnimationPlayed then opens the box that lists them.
void ResidentController::generated(int boxId, EmployType type, unsigned long count) {
    HumanResourceInfo* model = hr();
    if (!model) return;
    model->generateEmployResidents(type, count);
    // A rewarded ad may report after the player closed the box; the candidates then wait for the
    // next recruitment tap.
    if (auto* types = dynamic_cast<EmployTypeBoxView*>(GameView::getInstance()->getBoxById(boxId)))
        types->showAnimation();
    // Counted whether or not the type box is still open, since the candidates exist either way.
    model->incTodayEmployCount(type);
}

void ResidentController::clickEmployType(BoxViewBase* box, EmployType type) {
    HumanResourceInfo* model = hr();
    if (!model) return;
    const long free = freeBeds(model);
    EmployCfg* cfg = cfgAt(Configures::employs, type);
    // A full tower refuses every type here, before an ad is shown or a price is asked.
    if (free <= 0) {
        towerctl::notice(kTextNoFreeBed);
        return;
    }
    const long cost = model->getEmployCost(type);
    const int boxId = towerctl::boxId(box);
    const auto count = static_cast<unsigned long>(cfgAt(Configures::system->employResidentCount, type));
    addEvent("10302", 0, static_cast<int>(type), 0, 0);
    if (type == EmployType_Ad) {
        addEvent("10303", 0, 0, 0, 0);
        AdsService& ads = AdsServicePort::get();
        if (ads.enabled(kAdsEmploy, true)) {
            // One recruitment per show, however often the ad reports completion.
            auto granted = std::make_shared<bool>(false);
            ads.show(kAdsEmploy, [this, boxId, type, count, granted](AdsEvent event) {
                if (event != AdsEvent_Complete || *granted) return;
                *granted = true;
                addEvent("10304", 0, 0, 0, 0);
                generated(boxId, type, count);
            });
        } else {
            towerctl::notice(kTextNoAd);
        }
        // An ad recruitment ends here in both cases: it never reaches the price, nor the question
        // about having more candidates than beds.
        return;
    }
    std::map<int, long> price{{cfg->cost_type, cost}};
    // A normal recruitment priced in another resource also takes 1 Sinew. When the price is
    // already in Sinew the entry must stay untouched: a cost of 5 would otherwise be overwritten
    // with 1.
    if (type == EmployType_Normal && cfg->cost_type != ResourceId_Sinew) price[ResourceId_Sinew] = 1;
    auto pay = [this, boxId, type, count, price] {
        // Candidates are generated only from the callback given to the payment path, not directly
        // after the call.
        towerctl::pay([this, boxId, type, count] { generated(boxId, type, count); }, price);
    };
    // Too few beds is a question, not a refusal, as the player may hire just some of the
    // candidates. With 3 candidates, 3 free beds go straight to payment and 2 ask first.
    if (free >= static_cast<long>(count)) {
        pay();
    } else {
        towerctl::confirm(kTextMoreCandidatesThanBeds, pay);
    }
}

void ResidentController::onEmployAnimationPlayed(BoxViewBase* box) {
    towerctl::closeBox(towerctl::boxId(box));
    if (Controllers::box) Controllers::box->showBox(GameView::BOX_EMPLOY_RESULT);
}

void ResidentController::clickEmployResidents(BoxViewBase* box, const std::vector<int>& positions) {
    HumanResourceInfo* model = hr();
    if (!model) return;
    // Confirming with nothing ticked only closes the box. cancelEmploy is not called, so the
    // candidates stay pending and clickEmploy shows them again.
    if (positions.empty()) {
        towerctl::confirm(kTextNoneTicked, [boxId = towerctl::boxId(box)] { towerctl::closeBox(boxId); });
        return;
    }
    // The box stays open with its ticks, so the player can untick some: 3 ticked with 2 free beds
    // is refused, 2 ticked is accepted.
    if (freeBeds(model) < static_cast<long>(positions.size())) {
        towerctl::notice(kTextTickedMoreThanBeds);
        return;
    }
    // The model does the hiring and returns the residents, which are then announced to the tower
    // before the box closes.
    std::vector<ResidentInfo*> hired = model->employSelectedResidents(positions);
    TowerEventsPort::get().employResidents(hired);
    towerctl::closeBox(towerctl::boxId(box));
}

void ResidentController::clickCancelEmploy(BoxViewBase* box) {
    towerctl::confirm(kTextConfirmCancel, [boxId = towerctl::boxId(box)] {
        towerctl::closeBox(boxId);
        // The register is looked up when the player confirms, not when the dialog opens.
        if (HumanResourceInfo* model = hr()) model->cancelEmploy();
    });
}

void ResidentController::clickResident(BoxViewBase*, ResidentInfo* resident) {
    // The pointer must be the very object registered under its id. A pending candidate or a
    // resident from an earlier load fails this even when its configuration id matches.
    if (!resident || hiredResident(resident->getCfgId()) != resident || !Controllers::box) return;
    _currentId = resident->getCfgId();
    int id = resident->getCfgId();
    Controllers::box->showBox(GameView::BOX_RESIDENT_INFO, &id);
}

void ResidentController::clickWorkList(BoxViewBase*, ResidentInfo* resident) {
    if (!resident || hiredResident(resident->getCfgId()) != resident || !Controllers::box) return;
    _currentId = resident->getCfgId();
    int id = resident->getCfgId();
    Controllers::box->showBox(GameView::BOX_SHOP_LIST, &id);
}

void ResidentController::clickSelectResidentToPostion(BoxViewBase* box, ShopInfo* shop, ShopWorkerPostion post) {
    // Relies on clickResident or clickWorkList having set the current resident; if it has since
    // left the register, the tap does nothing.
    ResidentInfo* resident = getCurrentResident();
    if (!resident) return;
    if (shop) {
        setResidentWork(box, resident, shop, post);
        return;
    }
    // A null shop means the resident is to have no post, which is refused while it is working.
    if (resident->getIsWorking()) {
        towerctl::notice(kTextFireSelling);
        return;
    }
    if (resident->getIsHasJob()) {
        leavePost(resident);
        recordAtWork(resident, false);
    }
    // The box is closed on the next tick and by id, so nothing here holds a pointer to it in the
    // meantime.
    nextTick([boxId = towerctl::boxId(box)] {
        towerctl::closeBox(boxId);
        TutorialPort::get().checkGuide(nullptr);
    });
}

void ResidentController::setResidentWork(BoxViewBase* box, ResidentInfo* resident, ShopInfo* shop,
                                         ShopWorkerPostion post) {
    if (!resident || !shop || hiredResident(resident->getCfgId()) != resident) return;
    if (resident->getIsWorking()) {
        towerctl::notice(kTextMoveSelling);
        return;
    }
    if (resident->getShop() == shop && resident->shopIndex == post) {
        towerctl::notice(kTextSamePost);
        return;
    }
    // Only the two shop posts are accepted; any other value throws before a worker is looked up or
    // moved.
    if (post != ShopWorkerPostion_Buyer && post != ShopWorkerPostion_Seller) throw std::out_of_range(kCfgKeyNotFound);
    ResidentInfo* current = shop->getWorker(post);
    if (!current) {
        // The old post is emptied before the new one is filled, so the resident never holds two.
        // leavePost does nothing for a resident without a job.
        leavePost(resident);
        shop->hireWorker(resident, post);
        recordAtWork(resident, true);
        TowerEventsPort::get().hireResident(resident, nullptr);
        nextTick([boxId = towerctl::boxId(box)] {
            towerctl::closeBox(boxId);
            TutorialPort::get().checkGuide(nullptr);
        });
        return;
    }
    // An open order blocks replacing a worker, while an empty post can be filled regardless of it.
    if (shop->getOrder()) {
        towerctl::notice(kTextReplaceSelling);
        return;
    }
    const int boxId = towerctl::boxId(box);
    const int residentId = resident->getCfgId();
    const int shopUid = shop->getUid();
    towerctl::confirm(kTextConfirmReplace, [boxId, residentId, shopUid, post] {
        nextTick([boxId, residentId, shopUid, post] {
            towerctl::closeBox(boxId);
            // The tower may have changed during the tick.
            ResidentInfo* resident = hiredResident(residentId);
            auto* shop = towerctl::floorByUid<ShopInfo>(shopUid);
            // Every condition tested before the dialog is tested again on the objects just found;
            // if one no longer holds, the replacement is dropped silently.
            if (!resident || !shop || shop->getOrder() || resident->getIsWorking()) return;
            ResidentInfo* former = shop->getWorker(post);
            // The post may have become empty while the dialog was open. Nobody is fired then, and
            // the event below reports a null former worker.
            if (former) {
                shop->fireWorker(post);
                recordAtWork(former, false);
            }
            leavePost(resident);
            shop->hireWorker(resident, post);
            recordAtWork(resident, true);
            TowerEventsPort::get().hireResident(resident, former);
            TutorialPort::get().checkGuide(nullptr);
        });
    });
}

void ResidentController::clickFireResident(BoxViewBase*, ResidentInfo* resident) {
    if (!resident || hiredResident(resident->getCfgId()) != resident) return;
    if (!resident->getIsHasJob()) {
        towerctl::notice(kTextNoPost);
        return;
    }
    if (resident->getIsWorking()) {
        towerctl::notice(kTextFireSelling);
        return;
    }
    towerctl::confirm(kTextConfirmFire, [residentId = resident->getCfgId()] {
        ResidentInfo* resident = hiredResident(residentId);
        if (!resident) return;
        TowerEventsPort::get().fireResidents({resident});
        // The post and the working state can change while the dialog is open, so both are read
        // again before the post is emptied.
        if (resident->getIsHasJob() && !resident->getIsWorking()) {
            leavePost(resident);
            recordAtWork(resident, false);
            TutorialPort::get().checkGuide(nullptr);
        }
    });
}

void ResidentController::clickExpelResident(BoxViewBase* box, ResidentInfo* resident) {
    if (!resident || hiredResident(resident->getCfgId()) != resident) return;
    if (resident->getIsWorking()) {
        towerctl::notice(kTextExpelSelling);
        return;
    }
    towerctl::confirm(kTextConfirmExpel, [this, boxId = towerctl::boxId(box), residentId = resident->getCfgId()] {
        towerctl::closeBox(boxId);
        HumanResourceInfo* model = hr();
        ResidentInfo* resident = hiredResident(residentId);
        if (!model || !resident || resident->getIsWorking()) return;
        // Cleared before the resident leaves the register, so getCurrentResident answers null from
        // here on.
        if (_currentId == residentId) _currentId = 0;
        // The register hands over ownership, which keeps the resident alive for the event below;
        // it is destroyed when this callback ends.
        const std::unique_ptr<ResidentInfo> expelled = model->expelResident(resident);
        TowerEventsPort::get().expelResidents(expelled.get());
        TutorialPort::get().checkGuide(nullptr);
    });
}

void ResidentController::clickShowAllResident() {
    if (Controllers::box) Controllers::box->showBox(GameView::BOX_RESIDENT_LIST);
}
