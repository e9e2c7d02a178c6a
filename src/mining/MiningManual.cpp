// Stamina, manual mode and crazy mode of the pit.
#include <algorithm>

#include "config/Configures.h"
#include "config/GameIds.h"
#include "framework/TimerManager.h"
#include "framework/Tutorial.h"
#include "kit/OutsideValue.h"
#include "mining/ListAt.h"
#include "mining/MiningInfo.h"
#include "mining/MiningStatus.h"
#include "mining/MiningToolkitInfo.h"
#include "player/Models.h"

namespace {

int sinewMax() { return Configures::system ? Configures::system->miningManualSinewMax : 0; }
// Falls back to one second without a configuration; a configured zero is still possible and is
// handled in updateSinew.
int sinewRecoverSec() { return Configures::system ? Configures::system->miningManualSinewRecoverSec : 1; }

// The same getter supplies seconds for the two time tools and an amount for the gold tool. A
// missing toolkit or tool throws instead of yielding zero, which would pass for a round without
// time.
int toolValue(int id) {
    MiningToolInfo* tool = Models::miningToolkit ? Models::miningToolkit->getTool(id) : nullptr;
    if (!tool) throw std::out_of_range(kCfgKeyNotFound);
    return tool->getBuffTime();
}

const MiningCfg& miningCfg() {
    if (!Configures::mining) throw std::out_of_range(kCfgKeyNotFound);
    return *Configures::mining;
}

constexpr int kManualTimeTool = 1001;
constexpr int kCrazyTimeTool = 1002;
constexpr int kGoldTool = 1003;

bool isGold(const RewardCfg& reward) { return reward.type == RewardType_Resource && reward.cfgid == ResourceId_Gold; }

}  // namespace

// Lets the given seconds pass for stamina below its maximum; at or above it, nothing changes and
// no event is sent. With 100 seconds left, 40 passed seconds leave 60.
void MiningInfo::updateSinew(std::int64_t t) {
    t = std::max<std::int64_t>(0, t);
    const int max = sinewMax();
    const std::int64_t recover = sinewRecoverSec();
    if (_sinew >= max) return;
    // Zero means that no countdown is running, so a full one starts now.
    if (_sinewRecoverLeftSecond == 0) _sinewRecoverLeftSecond = recover;
    const std::int64_t a = t - _sinewRecoverLeftSecond;
    if (a < 0) {
        _sinewRecoverLeftSecond = -a;
    } else {
        const std::int64_t d = recover == 0 ? 0 : a / recover;
        // One point for finishing the running countdown and one for each full recovery in the time
        // beyond it: 750 seconds with 100 left and a recovery of 300 give 650 / 300 = 2, plus 1,
        // so 3 points. The sum is 64-bit so that a long absence cannot overflow before it is
        // capped.
        const std::int64_t raised = static_cast<std::int64_t>(_sinew) + d + 1;
        if (raised >= max) {
            _sinew = max;
            _sinewRecoverLeftSecond = 0;
        } else {
            _sinew = static_cast<int>(raised);
            _sinewRecoverLeftSecond = a > 0 ? a - d * recover : recover;
        }
    }
    int sinew = _sinew;
    post(MiningStatus_SinewChanged, {.value = sinew});
}

// A point granted outright may lift stamina above the maximum, which ends the countdown; only the
// range of int bounds it.
void MiningInfo::increaseSinew() {
    _sinew = outside::addSaturated(_sinew, 1);
    if (_sinew >= sinewMax()) _sinewRecoverLeftSecond = 0;
    TutorialPort::get().checkGuide(nullptr);
    int sinew = _sinew;
    post(MiningStatus_SinewChanged, {.value = sinew});
}

bool MiningInfo::isSinewMaxmium() const { return _sinew >= sinewMax(); }

// Sets up a round without starting its clock; startManualScoop does that. It takes one stamina
// without checking that there is any, so the caller must have made sure.
void MiningInfo::prepareForManualScoop() {
    generateMinerals(specialTable());
    const int before = _sinew;
    --_sinew;
    // The value before the payment decides. With a maximum of 5, going from 5 to 4 starts the
    // countdown, while going from 6 to 5 leaves stamina full and needs none.
    if (before <= sinewMax() && _sinewRecoverLeftSecond == 0) _sinewRecoverLeftSecond = sinewRecoverSec();
    int sinew = _sinew;
    post(MiningStatus_SinewChanged, {.value = sinew});
    // The gold total exists from the start with count 0, so gold stones find an entry to add to.
    // The list is not emptied here: clearManualRewards has to have run since the last round, or a
    // second gold entry appears.
    auto gold = std::make_unique<RewardCfg>();
    gold->type = 0;
    gold->cfgid = ResourceId_Gold;
    gold->count = 0;
    _manualRewards.push_back(std::move(gold));
    _manualBoxCount = 0;
    _crazyEnergy = 0;
    _crazyIndex = 0;
    _manualLeftSecond = toolValue(kManualTimeTool);
    // The player's own miner becomes the only working one, which is what makes getIsManualScoop
    // true.
    resetMiners({_ownMiner.get()}, MinerScoopState_Manual);
    ModelBaseInfo::_bDirty = true;
}

// Needs prepareForManualScoop first, for the remaining time and the miner. An older timer is
// stopped so that the seconds are not counted twice.
void MiningInfo::startManualScoop() {
    if (_manualTimerId) TimerManager::getInstance()->stop(_manualTimerId);
    _manualTimerId = TimerManager::getInstance()->alloc([this](void*) { onManualTimer(); }, 1.0F, 0.0F,
                                                        TimerManager::REPEAT_FOREVER);
    const std::vector<MinerInfo*> working = _workingMiners;
    for (MinerInfo* m : working)
        if (m) m->searchMineral();
    int energy = _crazyEnergy;
    post(MiningStatus_ManualTicked, {.value = energy});
}

// Clearing the ids as well makes a second call harmless.
void MiningInfo::stopModeTimers() {
    if (_manualTimerId) TimerManager::getInstance()->stop(_manualTimerId);
    if (_crazyTimerId) TimerManager::getInstance()->stop(_crazyTimerId);
    _manualTimerId = 0;
    _crazyTimerId = 0;
}

// Capped at what the next crazy run needs, so surplus energy is not carried over.
void MiningInfo::raiseCrazyEnergy(int amount) { _crazyEnergy = std::min(_crazyEnergy + amount, getCrazyNeedEnergy()); }

// Runs on during crazy mode, since startCrazyScoop leaves this timer alone; the manual time keeps
// falling and energy keeps rising there. The tick that reaches zero ends the round and adds no
// energy.
void MiningInfo::onManualTimer() {
    --_manualLeftSecond;
    if (_manualLeftSecond <= 0) {
        endManualPeriod();
        return;
    }
    raiseCrazyEnergy(miningCfg().timeEnergy);
    int energy = _crazyEnergy;
    post(MiningStatus_ManualTicked, {.value = energy});
}

// Time is up: both timers stop, so a crazy run still going ends as well. The collected rewards
// stay in _manualRewards until clearManualRewards.
void MiningInfo::endManualPeriod() {
    _manualLeftSecond = 0;
    _manualBoxCount = 0;
    stopModeTimers();
    const std::vector<MinerInfo*> working = _workingMiners;
    for (MinerInfo* m : working)
        if (m) m->setIdel();
    int energy = _crazyEnergy;
    post(MiningStatus_ManualEnded, {.value = energy});
}

// Adds a reward to the round's totals, one entry for each cfgid. Stones dug in crazy mode bring
// rewards but no energy.
void MiningInfo::addManualReward(MinerInfo* miner, MineralInfo* mineral, std::unique_ptr<RewardCfg> reward) {
    if (miner && miner->getScoopState() == MinerScoopState_Manual) {
        raiseCrazyEnergy(miningCfg().stoneEnergy);
        post(MiningStatus_ManualTicked);
    }
    RewardCfg* entry = nullptr;
    for (auto& r : _manualRewards) {
        if (r->cfgid == reward->cfgid) {
            entry = r.get();
            break;
        }
    }
    if (entry && isGold(*entry)) {
        // A gold stone pays the gold tool's amount, not its own.
        entry->count += toolValue(kGoldTool);
    } else if (entry) {
        // The box count covers what is not gold, both here and for a new entry.
        _manualBoxCount += static_cast<int>(reward->count);
        entry->count += reward->count;
    } else {
        _manualBoxCount += static_cast<int>(reward->count);
        // The address is taken before the move, after which reward is null; the object itself
        // stays where it is.
        entry = reward.get();
        _manualRewards.push_back(std::move(reward));
    }
    // The event carries the running total of the entry, not the single find, and the entry still
    // belongs to _manualRewards.
    post(MiningStatus_ManualReward, {.mineral = mineral, .reward = entry});
}

bool MiningInfo::isAbleToEnterCrazy() const { return _crazyEnergy >= getCrazyNeedEnergy(); }

// Spends the energy without testing it, so ask isAbleToEnterCrazy first. The new state is set
// before startScoop so that the miner sets off in crazy mode.
void MiningInfo::startCrazyScoop() {
    _crazyEnergy = 0;
    _crazyLeftSecond = toolValue(kCrazyTimeTool);
    if (_crazyTimerId) TimerManager::getInstance()->stop(_crazyTimerId);
    _crazyTimerId =
        TimerManager::getInstance()->alloc([this](void*) { onCrazyTimer(); }, 1.0F, 0.0F, TimerManager::REPEAT_FOREVER);
    const std::vector<MinerInfo*> working = _workingMiners;
    for (MinerInfo* m : working) {
        if (!m) continue;
        m->setScoopState(MinerScoopState_Crazy);
        m->startScoop();
    }
    int energy = _crazyEnergy;
    post(MiningStatus_CrazyTicked, {.value = energy});
}

void MiningInfo::onCrazyTimer() {
    --_crazyLeftSecond;
    if (_crazyLeftSecond <= 0) {
        // A finished run raises the price of the next one, see getCrazyNeedEnergy; a run cut short
        // by stopModeTimers does not. The miners then go back to manual digging.
        ++_crazyIndex;
        if (_crazyTimerId) TimerManager::getInstance()->stop(_crazyTimerId);
        _crazyTimerId = 0;
        const std::vector<MinerInfo*> working = _workingMiners;
        for (MinerInfo* m : working) {
            if (!m) continue;
            m->setScoopState(MinerScoopState_Manual);
            m->startScoop();
        }
        return;
    }
    int energy = _crazyEnergy;
    post(MiningStatus_CrazyTicked, {.value = energy});
}

// The row number and length are read before the loop because scoopMineral may set the miner idle
// and change the matrix. Each cell is looked up again by position for the same reason.
void MiningInfo::scoopWholeRowMinerals(MinerInfo* miner) {
    MineralInfo* target = miner ? miner->getTarget() : nullptr;
    if (!target) return;
    const int row = target->getRow();
    if (row < 0 || row >= static_cast<int>(_matrix.size())) return;
    const std::size_t length = _matrix[static_cast<std::size_t>(row)].size();
    for (std::size_t column = 0; column < length; ++column) {
        MineralInfo* mineral = getMineral({static_cast<float>(column), static_cast<float>(row)});
        if (mineral) scoopMineral(miner, mineral);
    }
}

// Breaks the round off without an event, unlike endManualPeriod, and leaves the rewards and the
// remaining time as they are.
void MiningInfo::stopManualScoop() {
    _manualBoxCount = 0;
    stopModeTimers();
    const std::vector<MinerInfo*> working = _workingMiners;
    for (MinerInfo* m : working)
        if (m) m->setIdel();
}

void MiningInfo::clearManualRewards() { _manualRewards.clear(); }

// The first working miner speaks for the round; without one the answer is automatic.
MinerScoopState MiningInfo::getManualScoopState() const {
    return !_workingMiners.empty() && _workingMiners.front() ? _workingMiners.front()->getScoopState()
                                                             : MinerScoopState_Auto;
}

// With amounts 50, 80 and 120, the first run needs 50, the second 80, and the third and later ones
// 120.
int MiningInfo::getCrazyNeedEnergy() const {
    // Runs past the end of the list keep needing the last amount.
    const std::vector<int>& need = miningCfg().needEnergy;
    const long last = static_cast<long>(need.size()) - 1;
    return listAt(need, std::min<long>(_crazyIndex, last));
}
int MiningInfo::getCrazyScoopTime() const { return toolValue(kCrazyTimeTool); }
int MiningInfo::getManualScoopTime() const { return toolValue(kManualTimeTool); }
int MiningInfo::getManualScoopGetGoldCount() const { return toolValue(kGoldTool); }
