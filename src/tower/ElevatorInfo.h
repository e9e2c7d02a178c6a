#pragma once

#include <cstdint>

#include "config/TowerCfg.h"
#include "framework/ModelBaseInfo.h"

class ResidentInfo;

enum ElevatorStatus : int {
    ElevatorStatus_TaskCancelled = 2,
};

// The tower's elevator: its level and the one task it may carry. The saved members and the
// cancellation live here; task generation and steering belong to the elevator's own controller.
class ElevatorInfo : public ModelBaseInfo {
public:
    ~ElevatorInfo() override;

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override;
    bool initWithJson(const rapidjson::Value& value) override;
    // Time away does not advance the elevator.
    void updateWithLeftTime(long seconds) override {}

    void cancelTask();

    ElevatorCfg* getLevel() const { return _level; }
    int getTargetFloor() const { return _targetFloor; }
    void setTargetFloor(int number) { _targetFloor = number; }
    int getTaskState() const { return _taskState; }
    int getFinishedCount() const { return _finishedCount; }
    int64_t getCountdown() const { return _countdown; }
    ResidentInfo* getPassenger() const { return _passenger; }
    void setPassenger(ResidentInfo* passenger);

private:
    ElevatorCfg* _level = nullptr;
    int _timerId = 0;
    ResidentInfo* _passenger = nullptr;
    int _rewardCount = 0;
    int _taskState = 0;
    int _targetFloor = 0;
    int64_t _countdown = 0;
    int64_t _waitingSeconds = 0;
    int _finishedCount = 0;
};
