#include "tower/ElevatorInfo.h"

#include <string_view>

#include "config/Configures.h"
#include "framework/TimerManager.h"
#include "framework/Utils.h"
#include "residents/ResidentInfo.h"
#include "tower/TowerLinks.h"

ElevatorInfo::~ElevatorInfo() {
    TimerManager::getInstance()->stop(_timerId);
    delete _passenger;
}

ModelBaseInfo::JsonValuePtr ElevatorInfo::getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) {
    auto value = std::make_unique<rapidjson::Value>(rapidjson::kObjectType);
    value->AddMember("level", _level ? _level->lv : 1, allocator);
    value->AddMember("finishedCount", _finishedCount, allocator);
    value->AddMember("generateLeftTime", static_cast<int64_t>(_countdown), allocator);
    return value;
}

bool ElevatorInfo::initWithJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    int level = 0;
    for (auto& m : value.GetObject()) {
        std::string_view name(m.name.GetString(), m.name.GetStringLength());
        if (name == "level" && m.value.IsInt()) level = m.value.GetInt();
        else if (name == "finishedCount" && m.value.IsInt()) _finishedCount = m.value.GetInt();
    }
    _level = cfgAt(Configures::elevator, level);
    // A task is never saved: the elevator starts idle and generates one at its first tick.
    _countdown = 0;
    return true;
}

void ElevatorInfo::setPassenger(ResidentInfo* passenger) {
    if (_passenger != passenger) delete _passenger;
    _passenger = passenger;
}

void ElevatorInfo::cancelTask() {
    delete _passenger;
    _passenger = nullptr;
    _targetFloor = 0;
    _rewardCount = 0;
    _waitingSeconds = 0;
    _finishedCount = 0;
    const auto& section = cfgAt(Configures::system->elevatorTaskDelaySecondSection, ElevatorTaskType(4));
    _countdown = Utils::getRandomNumber(static_cast<long>(section.first), static_cast<long>(section.second));
    _taskState = 0;
    postStatus(ElevatorStatus_TaskCancelled, this);
}
