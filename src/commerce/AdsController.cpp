/*
 * Runs ad shows from request to result and tells listeners when a style of ad becomes available or
 * not. showAds opens a record and passes its id to the ads service; reports come back with that id
 * through onSDKEvent to onEvent, which decides when the show is over, counts it and calls the
 * caller and then the listeners. A timer ticks each second to close overdue waiting boxes, fail
 * expired shows and poll availability. Records are reused once inactive, so code that may run
 * call-backs must hold ids or copies, not rely on a record's contents.
 */
#include "commerce/AdsController.h"

#include "config/Configures.h"
#include "engine/Clock.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/TimerManager.h"
#include "framework/Utils.h"
#include "framework/WaitingBox.h"
#include "kit/AdsHelper.h"
#include "player/Models.h"
#include "player/StatsInfo.h"

namespace {

// How long the waiting box may cover the screen; the show itself goes on after it closes.
constexpr int64_t kWaitSeconds = 5;
// One day, after which a show without a final report is failed and its record freed.
constexpr int64_t kExpirySeconds = 86400;
// A rewarded ad closed without its reward report may still send it within this time.
constexpr int64_t kCloseGraceSeconds = 1;

int64_t nowSeconds() { return engine::Clock::instance().nowMillis() / 1000; }

void showWaiting() {
    if (WaitingBox* box = GameView::getInstance()->getWaittingBox()) box->show();
}

void closeWaiting() {
    if (WaitingBox* box = GameView::getInstance()->getWaittingBox()) box->close();
}

AdsPointCfg* pointCfg(int point) { return cfgAt(Configures::adsPoint, point); }

}  // namespace

// Both styles start as unavailable, so an ad that is already loaded is reported as AdsEvent_Enable
// on the first check that has a listener.
AdsController::AdsController() {
    _availability[AdsStyles_Interstitial] = false;
    _availability[AdsStyles_Video] = false;
}

AdsController::~AdsController() {
    // The timer's function captures this controller, so it must not fire after the controller is
    // gone.
    if (_checkTimer) TimerManager::getInstance()->stop(_checkTimer);
    // Waits still open for a show would otherwise cover the next session's screen.
    for (auto& record : _records)
        if (record->active && record->waitDeadline > 0) closeWaiting();
}

void AdsController::init(const std::function<void(int)>& done) {
    ControllerBase::init(done);
    // The controller's own: it runs on across loads and visits, and ends with the controller.
    _checkTimer = TimerManager::getInstance()->allocForController([this](void* p) { onCheckTimer(p); }, 1.0F, 1.0F,
                                                                  TimerManager::REPEAT_FOREVER);
}

// Any other style gives AdsShowType_None, which callers take as nothing to show.
int AdsController::showTypeOf(int style) {
    if (style == AdsStyles_Video) return QD::AdsShowType_Video;
    if (style == AdsStyles_Interstitial) return QD::AdsShowType_Interstitial;
    return QD::AdsShowType_None;
}

AdsEvent AdsController::eventOf(int action) {
    switch (action) {
    case QD::AdsActionType_Open: return AdsEvent_Open;
    case QD::AdsActionType_Close: return AdsEvent_Close;
    case QD::AdsActionType_Complete: return AdsEvent_Complete;
    case QD::AdsActionType_Other: return AdsEvent_Other;
    // An unknown report counts as a failure, so it ends the show instead of leaving it open.
    default: return AdsEvent_Fail;
    }
}

// Every test must pass, and the service is asked last. Without Models::ads the item and interval
// tests are skipped and both counts are taken as 0.
bool AdsController::checkEnable(int point, bool withRate) {
    AdsPointCfg* cfg = pointCfg(point);
    AdsInfo* info = Models::ads;
    if (info && info->getItemCount(cfg->type) > 0) return false;
    if (cfg->interval >= 1 && info && nowSeconds() - info->getLastTsWithId(point) < cfg->interval) return false;
    // A rate of 100 or more passes without a roll. With a rate of 30, a roll of 30 passes and 31
    // is refused.
    if (withRate && cfg->rate <= 99) {
        const long r = Utils::getRandomNumber(0, 100);
        if (cfg->rate < r) return false;
    }
    const int run = info ? info->getCountWithId(point) : 0;
    const int day = info ? info->getDayCountWithId(point) : 0;
    // -1 means no limit. With a limit of 3, counts 0 to 2 pass and 3 is refused.
    if (cfg->maxTimesPerGame != -1 && run >= cfg->maxTimesPerGame) return false;
    if (cfg->maxTimes != -1 && day >= cfg->maxTimes) return false;
    const int showType = showTypeOf(cfg->type);
    if (showType == QD::AdsShowType_None) return false;
    return QD::AdsHelper::getInstance()->checkEnable(showType);
}

// Takes the first inactive record or adds one. Records are held by pointer, so their addresses
// stay valid when the vector grows. The caller must set active, or the next call hands out the
// same record.
AdsController::AdsCtlData* AdsController::createData() {
    AdsCtlData* record = nullptr;
    for (auto& r : _records) {
        if (!r->active) {
            record = r.get();
            break;
        }
    }
    if (!record) {
        _records.push_back(std::make_unique<AdsCtlData>());
        record = _records.back().get();
    }
    *record = AdsCtlData{};
    // Ids go on across controllers: a late report of a show started before a logout must not
    // reach a show of the new controller that happens to have the same number.
    static int lastId = 0;
    _recordCounter = ++lastId;
    record->id = _recordCounter;
    return record;
}

int AdsController::showAds(int point, const Callback& callback, bool withWaiting) {
    AdsPointCfg* cfg = pointCfg(point);
    AdsCtlData* record = createData();
    record->active = true;
    record->callback = callback;
    record->point = point;
    const int64_t now = nowSeconds();
    // Only a video gets a waiting box; 0 means that none is open for this record.
    record->waitDeadline = (withWaiting && cfg->type == AdsStyles_Video) ? now + kWaitSeconds : 0;
    record->expiry = now + kExpirySeconds;
    // Copied now, because a call-back inside the service call may free the record and start
    // another show in it.
    const int id = record->id;
    if (record->waitDeadline > 0) showWaiting();
    const int showType = showTypeOf(cfg->type);
    if (showType != QD::AdsShowType_None) {
        // The service may answer inside the call; the record is found again by its id.
        QD::AdsHelper::getInstance()->showAds(
            showType,
            [](QD::AdsActionType action, int tag) {
            // The controller is looked up when the report arrives, so a report that comes when
            // there is none is dropped.
            if (Controllers::ads) Controllers::ads->onSDKEvent(action, tag);
            },
            id);
        addEvent(cfg->type == AdsStyles_Video ? "20003" : "20001", 0, point, 0, 0);
    }
    return id;
}

void AdsController::onSDKEvent(int action, int recordId) { onEvent(eventOf(action), recordId); }

// Finished records keep their id until they are reused, so the caller must still check active.
AdsController::AdsCtlData* AdsController::getData(int recordId) {
    for (auto& r : _records)
        if (r->id == recordId) return r.get();
    return nullptr;
}

// Reports for a finished or unknown show are ignored, which makes late repeats harmless. A video
// succeeds once it is both completed and closed, in either order; until then its reports are kept
// from the caller. An interstitial succeeds on closing. Success is passed on as AdsEvent_Complete
// in both cases.
void AdsController::onEvent(AdsEvent event, int recordId) {
    AdsCtlData* record = getData(recordId);
    if (!record || !record->active) return;
    AdsPointCfg* cfg = pointCfg(record->point);
    // The first report of whatever kind ends the wait; zeroing the deadline keeps the box from
    // being closed twice for one show.
    if (record->waitDeadline >= 1) {
        closeWaiting();
        record->waitDeadline = 0;
    }
    if (event == AdsEvent_Fail) record->active = false;
    AdsEvent passed = event;
    if (event != AdsEvent_Fail && cfg->type == AdsStyles_Video) {
        if (event == AdsEvent_Close) {
            record->closed = true;
            // Cuts the day's expiry short. Closed at second 100, the show expires at 101 and is
            // failed by the first tick at 102 or later, unless the completion arrives before that.
            record->expiry = nowSeconds() + kCloseGraceSeconds;
        } else if (event == AdsEvent_Complete && !record->completed) {
            // Counted once, however often the service repeats the report.
            incCount(record->point);
            record->completed = true;
        }
        if (!(record->completed && record->closed)) return;
        record->active = false;
        addEvent("20004", 0, record->point, 0, 0);
        if (Models::stats) Models::stats->incCount(StatsCount_Video);
        passed = AdsEvent_Complete;
    } else if (event == AdsEvent_Close && cfg->type == AdsStyles_Interstitial) {
        incCount(record->point);
        record->active = false;
        addEvent("20002", 0, record->point, 0, 0);
        if (Models::stats) Models::stats->incCount(StatsCount_Push);
        passed = AdsEvent_Complete;
    }
    // The call-back may start a new show that reuses this record.
    const int point = record->point;
    const int style = cfg->type;
    // Copied, since reusing the record would overwrite the function while it runs.
    Callback callback = record->callback;
    if (callback) callback(point, recordId, passed);
    dispathEvent(static_cast<AdsStyles>(style), passed);
}

void AdsController::onCheckTimer(void*) {
    checkAdsLoad();
    const int64_t now = nowSeconds();
    // By index: a call-back may add records.
    for (std::size_t i = 0; i < _records.size(); ++i) {
        // Fetched anew each round; the record stays in place even if a call-back makes the vector
        // grow.
        AdsCtlData* record = _records[i].get();
        if (!record->active) continue;
        // Strictly less: a wait begun at second 100 has deadline 105 and closes on the first tick
        // at 106 or later. The record stays active, so the ad can still report.
        if (record->waitDeadline > 0 && record->waitDeadline < now) {
            closeWaiting();
            record->waitDeadline = 0;
        }
        // Goes through onEvent so that the caller and the listeners hear of the failure.
        if (record->expiry < now) onEvent(AdsEvent_Fail, record->id);
    }
}

// Reports changes only. A listener added after a change was reported is not told of it and can ask
// SDKEnable for the present state.
void AdsController::checkAdsLoad() {
    if (_listeners.empty()) return;
    for (AdsStyles style : {AdsStyles_Interstitial, AdsStyles_Video}) {
        const bool enabled = SDKEnable(style);
        bool& known = _availability[style];
        if (enabled == known) continue;
        // Stored before the listeners run, so the same change is not reported again on the next
        // tick.
        known = enabled;
        dispathEvent(style, enabled ? AdsEvent_Enable : AdsEvent_Disable);
    }
}

// Asks about the service alone; the limits of a single ad point are tested in checkEnable.
bool AdsController::SDKEnable(AdsStyles style) {
    const int showType = showTypeOf(style);
    return showType != QD::AdsShowType_None && QD::AdsHelper::getInstance()->checkEnable(showType);
}

void AdsController::incCount(int point) {
    if (Models::ads) Models::ads->incCount(point);
}

void AdsController::addEventListener(void* owner, const Listener& listener) { _listeners.emplace(owner, listener); }

void AdsController::removeEventListener(void* owner) { _listeners.erase(owner); }

void AdsController::dispathEvent(AdsStyles style, AdsEvent event) {
    // A listener may remove itself or others while it runs.
    const auto listeners = _listeners;
    for (const auto& [owner, listener] : listeners) {
        // Skips an owner removed by an earlier listener in this round, whose object may be gone.
        // Owners added meanwhile are not in the copy and hear from the next event on.
        if (!_listeners.count(owner)) continue;
        if (listener) listener(style, event);
    }
}
