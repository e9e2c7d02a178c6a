#pragma once

#include <cstdint>

#include "config/Configures.h"
#include "config/GameIds.h"
#include "config/SystemCfg.h"
#include "config/TowerCfg.h"
#include "framework/ModelBaseInfo.h"
#include "framework/StatusChannel.h"

class ElevatorInfo;
class FloorInfoBase;
class ResidentInfo;

enum ElevatorStatus : int {
    ElevatorStatus_TaskStarted = 0,
    ElevatorStatus_SelectFloor = 1,
    ElevatorStatus_TaskCancelled = 2,
    ElevatorStatus_AtTargetFloor = 3,
    ElevatorStatus_TaskFinished = 4,
    ElevatorStatus_Upgraded = 5,
};

struct ElevatorEvent {
    // AtTargetFloor, TaskFinished: the task's floor.
    int floor = 0;
    // Upgraded: the new level.
    ElevatorCfg* level = nullptr;
};

template <>
struct StatusChannel<ElevatorStatus> : ChannelTypes<ElevatorInfo*, ElevatorEvent> {};

// The tower's elevator: its level and the one task it carries. Tasks come on a one-second timer
// after a countdown, of a kind drawn by the weights of the finished-task count; visitors pay at
// their target floor, VIP guests act on the floor the player chooses.
class ElevatorInfo : public ModelBaseInfo {
public:
    enum TaskState { State_Idle = 0, State_Waiting = 1, State_Steering = 2, State_AtFloor = 4 };

    ~ElevatorInfo() override;

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override;
    bool initWithJson(const rapidjson::Value& value) override;
    // Time away does not advance the elevator.
    void updateWithLeftTime(long seconds) override {}

    void startTaskTimer();
    void onTaskTick();
    // Without a guest: draws a task. With one: takes the VIP guest as the task. True when a task
    // started; a refused guest stays the caller's.
    bool startTask(ResidentInfo* guest);
    // Whether startTask would take this VIP guest now.
    bool acceptsGuest(const ResidentInfo* guest) const;
    bool setTaskData();
    int createTaskFloor();
    ElevatorTaskAdsEffectType checkFloorAdsEffect(FloorInfoBase* floor) const;
    void startSelectFloor();
    void onMoveToTargetFloor(int number);
    void finishTask();
    void onElevatorMoveToHall();
    void cancelTask();
    // The passenger, now the caller's; the task is cancelled.
    ResidentInfo* transferTaskSender();
    void upgrade();
    // The largest finished count every kind's weight row has an entry for.
    static int longestVisitorRun();

    ElevatorCfg* getLevel() const { return _level; }
    int getTargetFloor() const { return _targetFloor; }
    void setTargetFloor(int number) { _targetFloor = number; }
    int getTaskState() const { return _taskState; }
    ElevatorTaskType getTaskType() const { return _taskType; }
    static bool isVIPTask(ElevatorTaskType type) {
        return type >= ElevatorTaskType_VIPDecorating && type <= ElevatorTaskType_VIPStartSell;
    }
    int getFinishedCount() const { return _finishedCount; }
    int64_t getCountdown() const { return _countdown; }
    int64_t getWaitingSeconds() const { return _waitingSeconds; }
    int getRewardId() const { return _rewardId; }
    int getRewardCount() const { return _rewardCount; }
    bool getIsAdsTarget() const { return _adsTarget; }
    int getTimerId() const { return _timerId; }
    ResidentInfo* getPassenger() const { return _passenger; }
    void setPassenger(ResidentInfo* passenger);

private:
    void dropTask();
    void nextCountdown(ElevatorTaskType type);

    ElevatorCfg* _level = nullptr;
    int _timerId = 0;
    ResidentInfo* _passenger = nullptr;
    int _rewardId = ResourceId_Gold;
    int _rewardCount = 0;
    int _taskState = State_Idle;
    int _targetFloor = 0;
    ElevatorTaskType _taskType = ElevatorTaskType_GoldVisitor;
    int64_t _countdown = 0;
    int64_t _waitingSeconds = 0;
    int _finishedCount = 0;
    bool _adsTarget = false;
};
