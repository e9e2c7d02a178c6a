#pragma once

#include "config/GameIds.h"

enum UserStatus : int {
    UserStatus_Gold = 0,
    UserStatus_Diamond = 1,
    UserStatus_Goods = 2,
    UserStatus_Stuff = 3,
    UserStatus_ProfileCreated = 4,
    UserStatus_ProfileReplaced = 5,
    UserStatus_ProfileRenamed = 6,
    UserStatus_Sinew = 7,
    UserStatus_Notice = 8,
    UserStatus_SlotsTicket = 9,
    UserStatus_PayCounted = 10,
    UserStatus_DailyReward = 11,
};

enum ProfileStatus : int {
    ProfileStatus_DecorationAdded = 0,
};

enum BagStatus : int {
    BagStatus_Changed = 0,
};

enum ItemsStatus : int {
    ItemsStatus_Received = 0,
    ItemsStatus_Ended = 1,
    ItemsStatus_Used = 2,
    ItemsStatus_NoviceRemoved = 3,
};
