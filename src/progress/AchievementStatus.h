#pragma once

#include "config/GameIds.h"
#include "framework/StatusChannel.h"

class AchievementCfg;
class AchievementProgressInfo;

// Posted with the record as sender: 0 it became underway (payload: its current level), 1 it
// finished (no level), 2 its reward was received (payload: the claimed level).
enum AchievementProgressStatus : int {
    AchievementProgressStatus_Underway = 0,
    AchievementProgressStatus_Finished = 1,
    AchievementProgressStatus_Received = 2,
};

template <>
struct StatusChannel<AchievementProgressStatus> : ChannelTypes<AchievementProgressInfo*, AchievementCfg*> {};

// How an event value moves a condition's counter ("conditiontype").
enum AchievementConditionKind : int {
    AchievementConditionKind_Carried = 1,
    AchievementConditionKind_Summed = 2,
    AchievementConditionKind_Equal = 3,
    AchievementConditionKind_Latest = 4,
};

// The events the conditions count ("type").
enum AchievementEventType : int {
    AchievementEventType_FloorDecorated = 10,
    AchievementEventType_SaleStarted = 15,
    AchievementEventType_ShopStaffed = 20,
    AchievementEventType_FloorBuilt = 25,
    AchievementEventType_Residents = 30,
    AchievementEventType_WarehouseLevel = 35,
    AchievementEventType_HouseExpanded = 40,
    AchievementEventType_Friends = 45,
    AchievementEventType_DreamJob = 50,
    AchievementEventType_VisitorDelivered = 55,
    AchievementEventType_GuestDelivered = 60,
    AchievementEventType_SeniorResidents = 65,
    AchievementEventType_TopResidents = 70,
    AchievementEventType_VIPRoom = 75,
    AchievementEventType_Decoration = 80,
    AchievementEventType_Recruitment = 86,
    AchievementEventType_ShopDecorated = 87,
};

// The group of the random tasks.
constexpr int kRandomTaskGroup = 300;
