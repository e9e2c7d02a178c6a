#pragma once

// The numbers that saves, tables and the server share, named once below every subsystem. The
// values are the stored ones: never renumber them.

// The keys of the player's resources, of prices and of resource rewards.
enum ResourceId : int {
    ResourceId_Gold = 2001,
    ResourceId_Diamond = 3001,
    ResourceId_Goods = 4001,
    ResourceId_Sinew = 5001,
    ResourceId_SlotsTicket = 6001,
};

// What a shop floor is doing, as its floor view and shop box show it.
enum class ShopState : int {
    Selling = 0,
    NoWorkers = 1,
    Ready = 2,     // workers at their posts and no sale
    Finished = 3,  // the sale is over and its gold waits to be collected
};

// The hiring types, the keys of the recruit table and of the daily hiring counters.
enum EmployType : int {
    EmployType_Normal = 1,
    EmployType_Ad = 2,    // paid by watching a rewarded ad
    EmployType_Fair = 3,  // a level-4 candidate guaranteed
};

// What a reward grants (`RewardCfg::type`).
enum RewardType : int {
    RewardType_Resource = 0,
    RewardType_Resident = 2,
    RewardType_Decorations = 3,
    RewardType_Stuff = 4,  // a resource or prop, granted as a resource
};

// Whom a visit shows (`Models::isFriend`).
enum FriendState : int {
    FriendState_None = 0,  // the visited player is no friend
    FriendState_Friend = 1,
    FriendState_Added = 2,  // a stranger added on this visit
};

// Where an achievement or task stands.
enum AchievementState : int {
    AchievementState_Underway = 0,
    AchievementState_Finished = 1,
    AchievementState_Received = 2,
    AchievementState_Locked = 3,
};
