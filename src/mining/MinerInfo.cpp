/*
 * Runs one miner as a state machine: searching claims a mineral from the field, scooping digs it
 * tick by tick, and a finished mineral leads either to a new search or to a stop with a reward
 * waiting. A single timer slot drives the ticks, so starting a step's timer ends the one before
 * it. Claimed mineral and miner point at each other, and dropTarget undoes both ends. State
 * changes are announced through post, while startScoop, wakeUp and setReceivedReward are the ways
 * back into the loop.
 */
#include "mining/MinerInfo.h"

#include <algorithm>

#include "config/Configures.h"
#include "config/GameIds.h"
#include "engine/Clock.h"
#include "framework/NotificationManager.h"
#include "framework/TimerManager.h"
#include "framework/Utils.h"
#include "kit/OutsideValue.h"
#include "mining/ListAt.h"
#include "mining/MineralInfo.h"
#include "mining/MiningInfo.h"
#include "mining/MiningStatus.h"
#include "player/Models.h"
#include "player/ProfileInfo.h"
#include "player/UserInfo.h"

namespace {
std::int64_t nowSeconds() { return engine::Clock::instance().nowMillis() / 1000; }
}  // namespace

MinerInfo::~MinerInfo() {
    // The mineral may have passed to another miner, so its link is cleared only while it still
    // names this one. The timer must go too, because its ticks capture this.
    if (_target && _target->getMiner() == this) _target->setMiner(nullptr);
    stopTimer();
}

// Can still be null when neither a field nor the shared model is set, so callers check.
MiningInfo* MinerInfo::getField() const { return _field ? _field : Models::mining; }

void MinerInfo::post(MinerStatus code, MineralInfo* mineral) {
    NotificationManager::getInstance()->getImpl(code)->post(code, this, mineral);
}

bool MinerInfo::writeJson(JsonSink& out) {
    out.startObject();
    writeMembers(out);
    out.member("expire", static_cast<int64_t>(_expire));
    out.endObject();
    return true;
}

bool MinerInfo::initWithJson(const rapidjson::Value& value) {
    if (!UserSnapshotInfo::initWithJson(value)) return false;
    // Without the member _expire keeps its value. The upper bound comes from Configures::system,
    // so that must be loaded before miners are read.
    auto it = value.FindMember("expire");
    // No catch lasts longer than one made now: the offline rewards measure the work up to it.
    if (it != value.MemberEnd())
        if (auto expire = outside::inRange<std::int64_t>(it->value, 0, latestExpire(), "mining", "miner expire"))
            _expire = *expire;
    return true;
}

int MinerInfo::initWithUserSnapshot(const UserSnapshotInfo& snapshot) {
    deep = snapshot.deep;
    uid = snapshot.uid;
    score = snapshot.score;
    profile = snapshot.profile ? std::make_unique<ProfileInfo>(*snapshot.profile) : nullptr;
    return 0;
}

// Id 0 means no timer, which makes repeated calls harmless.
void MinerInfo::stopTimer() {
    if (_timerId) TimerManager::getInstance()->stop(_timerId);
    _timerId = 0;
}

// A negative interval only stops the running timer.
void MinerInfo::startAiTimer(float interval, const std::function<void()>& tick) {
    stopTimer();
    if (interval < 0) return;
    _timerId =
        TimerManager::getInstance()->alloc([tick](void*) { tick(); }, interval, 0.0F, TimerManager::REPEAT_FOREVER);
}

void MinerInfo::dropTarget() {
    if (_target && _target->getMiner() == this) _target->setMiner(nullptr);
    _target = nullptr;
}

// Polls at interval 0 until the field offers a mineral. MinerStatus_Search is posted without a
// mineral by the call itself and with the claimed one by the successful tick. Digging then waits
// for a separate startScoop.
void MinerInfo::searchMineral() {
    _workState = MinerWorkState_Searching;
    startAiTimer(0.0F, [this] {
        MiningInfo* field = getField();
        MineralInfo* mineral = field ? field->getValidMineral(this) : nullptr;
        if (!mineral) return;
        mineral->setMiner(this);
        _target = mineral;
        stopTimer();
        _workState = _scoopState == MinerScoopState_Auto ? MinerWorkState_Walking : MinerWorkState_Flashing;
        post(MinerStatus_Search, mineral);
    });
    post(MinerStatus_Search);
}

void MinerInfo::startScoop() {
    if (!_target) return;
    std::function<void()> tick;
    switch (_scoopState) {
    case MinerScoopState_Auto:
        _scoopInterval = 1.0F;
        tick = [this] { scoop(); };
        break;
    case MinerScoopState_Manual:
        _scoopInterval = 0.1F;
        // One dig, then Ready; the state check keeps a search or waiting reward that scoop just
        // began from being overwritten.
        tick = [this] {
            scoop();
            if (_workState == MinerWorkState_Scooping) setReady();
        };
        break;
    case MinerScoopState_Crazy:
        _scoopInterval = 0.1F;
        tick = [this] {
            if (MiningInfo* field = getField()) field->scoopWholeRowMinerals(this);
            if (_workState == MinerWorkState_Scooping) setReady();
        };
        break;
    }
    _workState = MinerWorkState_Scooping;
    startAiTimer(_scoopInterval, tick);
    post(MinerStatus_Scoop, _target);
}

void MinerInfo::scoop() {
    MiningInfo* field = getField();
    if (!_target || !field) return;
    if (_scoopState == MinerScoopState_Auto && Configures::mining) {
        const int i = getScoopValue();
        // One draw decides both chances, in thousandths. With rest 50 and sleep 20, draws 1 to 50
        // rest, 51 to 70 sleep and 71 to 1000 dig. Resting keeps the target, so startScoop can
        // resume on it.
        long r = Utils::getRandomNumber(1, 1000);
        r -= listAt(Configures::mining->minerRestProbability, i);
        if (r < 1) {
            _workState = MinerWorkState_Resting;
            startAiTimer(Configures::mining->minerRestTime, [this] { startScoop(); });
            post(MinerStatus_Rest);
            return;
        }
        if (r <= listAt(Configures::mining->minerSleepProbability, i)) {
            setSleep();
            return;
        }
    }
    // Read before the dig: without a reward, a mineral that had 1 HP is given up for a new search,
    // while one with 2 stays the target.
    const int hpBefore = _target->getHP();
    std::unique_ptr<RewardCfg> reward = field->scoopMineral(this, _target);
    if (reward) {
        dropTarget();
        stopTimer();
        // Gold is credited at once and the miner carries on; any other reward is held until
        // setReceivedReward.
        if (reward->type == RewardType_Resource && reward->cfgid == ResourceId_Gold) {
            if (Models::user) Models::user->updateResourceCount({{ResourceId_Gold, static_cast<long>(reward->count)}});
            reward.reset();
            if (_workState == MinerWorkState_Scooping) searchMineral();
        } else {
            _waitingReward = std::move(reward);
            _workState = MinerWorkState_RewardWaiting;
            post(MinerStatus_RewardWaiting);
        }
        return;
    }
    if (hpBefore <= 1 && _workState == MinerWorkState_Scooping) {
        dropTarget();
        searchMineral();
    }
}

void MinerInfo::setReady() {
    if (_workState != MinerWorkState_Flashing && _workState != MinerWorkState_Scooping) return;
    _workState = MinerWorkState_Ready;
    stopTimer();
    post(MinerStatus_Ready);
}

void MinerInfo::setIdel() {
    dropTarget();
    _waitingReward.reset();
    _workState = MinerWorkState_Idel;
    stopTimer();
    post(MinerStatus_Idle);
}

void MinerInfo::showWaitingReward() {
    if (!_waitingReward) return;
    dropTarget();
    stopTimer();
    _workState = MinerWorkState_RewardWaiting;
    post(MinerStatus_RewardWaiting);
}

void MinerInfo::setReceivedReward() {
    _waitingReward.reset();
    searchMineral();
}

// Resumes on the same mineral, since setSleep keeps the target.
void MinerInfo::wakeUp() { startScoop(); }

void MinerInfo::setSleep() {
    stopTimer();
    _workState = MinerWorkState_Sleep;
    post(MinerStatus_Sleep);
}

// A negative or missing setting counts as 0, so the bound never falls before now.
std::int64_t MinerInfo::latestExpire() {
    return nowSeconds() + std::max(0, Configures::system ? Configures::system->minerExpireTime : 0);
}

void MinerInfo::setCatched() {
    _expire = nowSeconds() + (Configures::system ? Configures::system->minerExpireTime : 0);
}
