#pragma once

#include <functional>
#include <vector>

#include "framework/AdsService.h"
#include "framework/ControllerBase.h"
#include "progress/AchievementStatus.h"

class BoxViewBase;
class AchievementProgressInfo;
class DecoratingFloorInfo;
class FloorInfoBase;
class HouseInfo;
class OrderInfo;
class ResidentInfo;
class VIPRoomInfo;
class WarehouseInfo;
enum ElevatorTaskType : int;

// The one entry through which the game reports its events to the achievement and task model,
// opens the achievement and task boxes and claims their rewards.
class AchievementController : public ControllerBase {
public:
    static constexpr AdPoint kAchievementAdPoint{AdsPointId_AchievementReward};
    static constexpr AdPoint kTaskAdPoint{AdsPointId_TaskReward};

    AchievementController() = default;
    void init(const std::function<void(int)>& done) override;

    void updateAchievement(AchievementEventType event, int value, bool flag);

    void hireResident(ResidentInfo* resident, ResidentInfo* former);
    void employResidents(const std::vector<ResidentInfo*>& residents);
    void expelResidents(ResidentInfo* resident);
    void fireResidents(const std::vector<ResidentInfo*>& residents);
    void addFriend();
    void removeFriend();
    void buildFloor(FloorInfoBase* floor);
    void decorateFloor(DecoratingFloorInfo* floor);
    void getDecoration();
    void finishElevatorTask(ElevatorTaskType type);
    void startSell(OrderInfo* order);
    void activateVIPRoom(VIPRoomInfo* room);
    void upgradeWarehouse(WarehouseInfo* warehouse);
    void expandHouse(HouseInfo* house);

    void clickShowAchievement();
    void clickShowTask(int group);
    void receiveAchievementReward(BoxViewBase* box, AchievementProgressInfo* record, bool byAd);
    void receiveTaskReward(BoxViewBase* box, AchievementProgressInfo* record, bool byAd);

    // Keeps the dream-job counter equal to the residents working in their dream job.
    void syncDreamJob();

private:
    void grantAchievement(AchievementProgressInfo* record);
    void grantTask(int boxId, AchievementProgressInfo* record, int rate);
    void showTaskReward(BoxViewBase* box, AchievementProgressInfo* record, int rate);
};
