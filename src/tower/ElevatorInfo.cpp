/*
 * Runs the elevator's task through its states: idle, waiting, steering, at the floor and back to
 * idle. The one-second timer counts down while idle and then draws a task; later steps come from
 * outside calls, and state changes that views must follow are posted as an ElevatorStatus. The
 * finished count picks the weights of the next draw: it grows with each visitor delivered and
 * falls to 0 after a VIP delivery or a cancel. The elevator owns its passenger until it deletes it
 * or transferTaskSender hands it over. After a delivery onElevatorMoveToHall must follow, or the
 * countdown does not start again.
 */
#include "tower/ElevatorInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "config/GameIds.h"
#include "framework/TimerManager.h"
#include "framework/Utils.h"
#include "kit/OutsideValue.h"
#include "kit/StatsCollector.h"
#include "tower/ResidentInfo.h"
#include "tower/BuildingInfo.h"
#include "tower/TowerModel.h"
#include "tower/PlayerAccount.h"
#include "tower/TowerStatus.h"

namespace {

const ElevatorAdsEffectCfg& adsEffect(ElevatorTaskAdsEffectType type) {
    return *cfgAt(Configures::elevatorAdsEffect, type);
}

}  // namespace

ElevatorInfo::~ElevatorInfo() {
    // The timer's call-back holds this object's address, so it has to stop before the object goes.
    TimerManager::getInstance()->stop(_timerId);
    delete _passenger;
}

bool ElevatorInfo::writeJson(JsonSink& out) {
    out.startObject();
    out.member("level", _level ? _level->lv : 1);
    out.member("finishedCount", _finishedCount);
    out.member("generateLeftTime", static_cast<int64_t>(_countdown));
    out.endObject();
    return true;
}

int ElevatorInfo::longestVisitorRun() {
    // The count indexes every kind's weight row: the shortest row bounds it.
    std::size_t row = 0;
    // The first row must set the minimum: starting from row = 0, std::min would stay at 0.
    bool first = true;
    if (Configures::elevatorTasks) {
        for (const auto& [type, cfg] : *Configures::elevatorTasks) {
            row = first ? cfg->p.size() : std::min(row, cfg->p.size());
            first = false;
        }
    }
    // Rows of 5, 4 and 6 weights give 4 - 1 = 3, the last index they all have. Without tables, or
    // with an empty row, the result is 0.
    return row == 0 ? 0 : static_cast<int>(std::min<std::size_t>(row - 1, std::numeric_limits<int>::max()));
}

bool ElevatorInfo::initWithJson(const rapidjson::Value& value) {
    // Anything but an object reads as an elevator with nothing saved: its first level.
    const rapidjson::Value empty(rapidjson::kObjectType);
    const rapidjson::Value& members = value.IsObject() ? value : empty;
    const rapidjson::Value* level = nullptr;
    for (auto& m : members.GetObject()) {
        std::string_view name(m.name.GetString(), m.name.GetStringLength());
        if (name == "level") {
            level = &m.value;
        } else if (name == "finishedCount") {
            // A value that inRange rejects leaves the count as it was, so a saved number cannot
            // index past a weight row.
            if (auto n = outside::inRange<int>(m.value, 0, longestVisitorRun(), "tower", "elevator finishedCount"))
                _finishedCount = *n;
        }
    }
    // A save without the member passes a null level here; the throw is left for when no record
    // comes back at all.
    _level = outside::nearestRecord(Configures::elevator, level, "tower", "elevator level");
    if (!_level) throw std::out_of_range(kCfgKeyNotFound);
    // A task is never saved: the elevator starts idle and generates one at its first tick.
    _countdown = 0;
    return true;
}

// Takes ownership and deletes the former passenger. The comparison keeps a repeated call with the
// same pointer from deleting the passenger it is about to keep.
void ElevatorInfo::setPassenger(ResidentInfo* passenger) {
    if (_passenger != passenger) delete _passenger;
    _passenger = passenger;
}

void ElevatorInfo::startTaskTimer() {
    TimerManager* timers = TimerManager::getInstance();
    // Stopping the old timer makes a repeated call harmless; two running timers would double the
    // speed of the countdown.
    timers->stop(_timerId);
    _timerId = timers->alloc([this](void*) { onTaskTick(); }, 1.0F, 0.0F, 0x7fffffff);
}

void ElevatorInfo::onTaskTick() {
    // Only waiting and steering add to the waiting time. In State_AtFloor the tick does nothing.
    if (_taskState == State_Waiting || _taskState == State_Steering) {
        ++_waitingSeconds;
    } else if (_taskState == State_Idle) {
        // The countdown runs at two units a second.
        _countdown = _countdown < 1 ? 0 : _countdown - 2;
        // A countdown of 6 goes 4, 2, 0 and starts a task on the third tick. If no task comes of
        // it, the state stays idle and the next tick tries again.
        if (_countdown == 0) startTask(nullptr);
    }
}

bool ElevatorInfo::acceptsGuest(const ResidentInfo* guest) const {
    BuildingInfo* building = TowerModel::building;
    if (!guest || !building || building->getFloorCount() < Configures::system->elevatorTaskUnlock) return false;
    for (const auto& [type, cfg] : Configures::system->elevatorTaskResidentCfgIds) {
        // Guests are matched by the address of their configuration record. The first kind that has
        // it decides, as in startTask's own loop, so both settle on the same kind.
        if (cfg == guest->getCfg()) return isVIPTask(type);
    }
    return false;
}

// The task state is not tested here: a guest taken while another task runs replaces and deletes
// that passenger, so the caller must pick the moment.
bool ElevatorInfo::startTask(ResidentInfo* guest) {
    BuildingInfo* building = TowerModel::building;
    if (!building || building->getFloorCount() < Configures::system->elevatorTaskUnlock) return false;
    if (guest) {
        // Only a VIP guest whose configuration is a task kind's passenger is taken.
        if (!acceptsGuest(guest)) return false;
        for (const auto& [type, cfg] : Configures::system->elevatorTaskResidentCfgIds) {
            if (cfg != guest->getCfg()) continue;
            setPassenger(guest);
            _taskType = type;
            break;
        }
    } else {
        // A weighted draw: each kind takes its weight off r, and the first to bring it to 0 or
        // below wins. With weights 30, 50 and 20 a draw of 45 leaves 15, then -35, so the second
        // kind is taken. The finished count selects the weight within each row.
        long r = Utils::getRandomNumber(1, 100);
        bool drawn = false;
        for (const auto& [type, cfg] : *Configures::elevatorTasks) {
            r -= cfg->p.at(static_cast<std::size_t>(_finishedCount));
            if (r > 0) continue;
            auto* passenger = new ResidentInfo();
            passenger->initWithConfigure(cfgAt(Configures::system->elevatorTaskResidentCfgIds, type));
            setPassenger(passenger);
            _taskType = type;
            drawn = true;
            break;
        }
        // Weights that sum below the draw give no task this tick.
        if (!drawn) return false;
    }
    // This fails only for visitors, when no floor or stage is found. For a VIP kind setTaskData
    // returns true, so a guest that was taken is not deleted here and a refused one remains the
    // caller's.
    if (!setTaskData()) {
        dropTask();
        return false;
    }
    _taskState = State_Waiting;
    postStatus(ElevatorStatus_TaskStarted, this);
    StatsCollector::getInstance()->onEvent("10001", 0, 0, 0, 0);
    return true;
}

// Clears what belongs to the task but not the state, the kind or the finished count. Callers set
// those, and onElevatorMoveToHall still needs the kind after a delivery.
void ElevatorInfo::dropTask() {
    delete _passenger;
    _passenger = nullptr;
    _targetFloor = 0;
    _rewardCount = 0;
    _waitingSeconds = 0;
}

bool ElevatorInfo::setTaskData() {
    // Cleared first because createTaskFloor only ever sets it; otherwise the mark of an earlier
    // task would stick.
    _adsTarget = false;
    // A VIP task has no target or reward yet: the player chooses the floor later.
    if (isVIPTask(_taskType)) return true;
    _targetFloor = createTaskFloor();
    if (_targetFloor == 0) return false;
    BuildingInfo* building = TowerModel::building;
    BuildingCfg* stage = building ? building->getStage() : nullptr;
    if (!stage) return false;
    const float n = static_cast<float>(building->getFloorCount());
    switch (_taskType) {
    case ElevatorTaskType_GoldVisitor: {
        const float d = static_cast<float>(PlayerAccountPort::get().decorationAddition(ProfileAdditionType_Elevator));
        _rewardId = ResourceId_Gold;
        // The bonus is a percentage and the reward grows with the number of floors: e_gold 10, a
        // bonus of 50 and 20 floors give 10 * (1.5 * 20) = 300.
        _rewardCount = static_cast<int>(std::ceil(stage->e_gold * ((1.0F + d / 100.0F) * n)));
        break;
    }
    case ElevatorTaskType_GoodsVisitor:
        _rewardId = ResourceId_Goods;
        _rewardCount = static_cast<int>(std::ceil(stage->e_goods * n));
        break;
    case ElevatorTaskType_DiamondVisitor:
        _rewardId = ResourceId_Diamond;
        // Rounding up keeps small rates from paying nothing: 0.25 with 10 floors is 2.5 and pays
        // 3.
        _rewardCount = static_cast<int>(std::ceil(stage->e_diamond * n));
        break;
    default: break;
    }
    return true;
}

// Returns a floor number, or 0 when no floor can be a target. Floors that qualify for an ad effect
// get the first chance, then shops in general.
int ElevatorInfo::createTaskFloor() {
    BuildingInfo* building = TowerModel::building;
    if (!building) return 0;
    std::vector<FloorInfoBase*> decorating;
    std::vector<FloorInfoBase*> others;
    for (FloorInfoBase* floor : building->getFloorList()) {
        const ElevatorTaskAdsEffectType effect = checkFloorAdsEffect(floor);
        if (effect == ElevatorTaskAdsEffectType_None) continue;
        (effect == ElevatorTaskAdsEffectType_ShortenDecoration ? decorating : others).push_back(floor);
    }
    auto pick = [](const std::vector<FloorInfoBase*>& list) {
        // The list must not be empty, or the upper bound would be -1; the calls below test for
        // that first.
        return list[static_cast<std::size_t>(Utils::getRandomNumber(0, static_cast<long>(list.size()) - 1))];
    };
    // Both rates are percentages. With a rate of 30 and a decorateRate of 40, a decorating floor,
    // if there is one, is taken in 12 of 100 draws. A failed second roll turns to the other
    // floors, and if there are none, to the shops below.
    if (Utils::getRandomNumber(1, 100) <= Configures::system->rate) {
        FloorInfoBase* chosen = nullptr;
        if (!decorating.empty() && Utils::getRandomNumber(1, 100) <= Configures::system->decorateRate) {
            chosen = pick(decorating);
        } else if (!others.empty()) {
            chosen = pick(others);
        }
        if (chosen) {
            _adsTarget = true;
            return chosen->getNumber();
        }
    }
    std::vector<FloorInfoBase*> shops = building->getFloors([](void* p) {
        // The floor arrives as void*, so it must be cast back to FloorInfoBase* before
        // dynamic_cast can test its type.
        auto* shop = dynamic_cast<ShopInfo*>(static_cast<FloorInfoBase*>(p));
        return shop && shop->getState() != ShopState::NoWorkers;
    });
    // The 0 makes setTaskData fail, which drops the new passenger.
    return shops.empty() ? 0 : pick(shops)->getNumber();
}

// Tells which ad effect the floor qualifies for at this moment. It is asked when the target is
// drawn and again at delivery, and the answers may differ.
ElevatorTaskAdsEffectType ElevatorInfo::checkFloorAdsEffect(FloorInfoBase* floor) const {
    BuildingInfo* building = TowerModel::building;
    if (!floor || !building) return ElevatorTaskAdsEffectType_None;
    const int n = building->getFloorCount();
    // An effect needs enough floors in the tower and its first condition value met.
    auto offered = [n](ElevatorTaskAdsEffectType type, auto&& condition) {
        const ElevatorAdsEffectCfg& cfg = adsEffect(type);
        return n >= cfg.needFloor && condition(cfg.condition.at(0)) ? type : ElevatorTaskAdsEffectType_None;
    };
    if (auto* shop = dynamic_cast<ShopInfo*>(floor)) {
        const ShopState state = shop->getState();
        if (state == ShopState::Selling && shop->getOrder()) {
            const int64_t left = shop->getOrder()->getSellLeftTime();
            // The remaining time must exceed the condition: with 600, a sale with 601 seconds left
            // qualifies and one with 600 does not.
            return offered(ElevatorTaskAdsEffectType_FinishSell, [left](int c) { return c < left; });
        }
        if (state == ShopState::Ready) {
            const int64_t total = shop->getSellTotalTime();
            return offered(ElevatorTaskAdsEffectType_StartSell, [total](int c) { return c < total; });
        }
        return ElevatorTaskAdsEffectType_None;
    }
    if (auto* warehouse = dynamic_cast<WarehouseInfo*>(floor)) {
        WarehouseCfg* level = warehouse->getLevel();
        if (!level) return ElevatorTaskAdsEffectType_None;
        const float goods = static_cast<float>(PlayerAccountPort::get().resourceCount(ResourceId_Goods));
        const float storage = static_cast<float>(level->storage);
        // Here the condition is a percentage of the storage: 50 with a storage of 500 offers the
        // effect while there are fewer than 250 goods.
        return offered(ElevatorTaskAdsEffectType_FillWarehouse,
                       [goods, storage](int c) { return goods < static_cast<float>(c) / 100.0F * storage; });
    }
    if (auto* decorating = dynamic_cast<DecoratingFloorInfo*>(floor)) {
        const int64_t left = decorating->getDecorateLeftTime();
        return offered(ElevatorTaskAdsEffectType_ShortenDecoration, [left](int c) { return c < left; });
    }
    return ElevatorTaskAdsEffectType_None;
}

void ElevatorInfo::startSelectFloor() {
    _taskState = State_Steering;
    postStatus(ElevatorStatus_SelectFloor, this);
}

void ElevatorInfo::onMoveToTargetFloor(int number) {
    // For a VIP guest this is where the target is first set; the delivery later reads it back
    // through getTargetFloor.
    _targetFloor = number;
    _taskState = State_AtFloor;
    postStatus(ElevatorStatus_AtTargetFloor, this, {.floor = number});
}

void ElevatorInfo::finishTask() {
    _finishedCount = isVIPTask(_taskType) ? 0 : _finishedCount + 1;
    // Posted before dropTask, so listeners can still read the passenger and the reward, and the
    // floor number is not yet 0.
    postStatus(ElevatorStatus_TaskFinished, this, {.floor = _targetFloor});
    dropTask();
}

void ElevatorInfo::nextCountdown(ElevatorTaskType type) {
    const auto& section = cfgAt(Configures::system->elevatorTaskDelaySecondSection, type);
    // The countdown loses two units a second, so a section of 20 to 40 means a wait of about 10 to
    // 20 seconds.
    _countdown = Utils::getRandomNumber(static_cast<long>(section.first), static_cast<long>(section.second));
}

void ElevatorInfo::onElevatorMoveToHall() {
    // Only a delivered task hands the car back to the countdown; a steered or waiting task stays.
    if (_taskState != State_AtFloor && _taskState != State_Idle) return;
    // The delivered kind sets the length of the pause. A call while already idle draws a new
    // countdown.
    nextCountdown(_taskType);
    _taskState = State_Idle;
}

void ElevatorInfo::cancelTask() {
    dropTask();
    _finishedCount = 0;
    // A cancelled task of any kind waits by the VIPDecorating section.
    nextCountdown(ElevatorTaskType_VIPDecorating);
    _taskState = State_Idle;
    postStatus(ElevatorStatus_TaskCancelled, this);
}

ResidentInfo* ElevatorInfo::transferTaskSender() {
    ResidentInfo* passenger = _passenger;
    // The pointer must be cleared before cancelTask, whose dropTask would otherwise delete the
    // passenger being handed over.
    _passenger = nullptr;
    cancelTask();
    return passenger;
}

void ElevatorInfo::upgrade() {
    if (!_level || !_level->next) return;
    _level = _level->next;
    // Marks the model as changed along with the new level, before listeners are told.
    ModelBaseInfo::_bDirty = true;
    postStatus(ElevatorStatus_Upgraded, this, {.level = _level});
}
