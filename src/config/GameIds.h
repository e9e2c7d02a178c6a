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

// Ad points of the ads table whose ids the code names; the others only the table knows.
enum AdsPointId : int {
    AdsPointId_ElevatorDiamonds = 101,
    AdsPointId_AchievementReward = 102,
    AdsPointId_TaskReward = 103,
    AdsPointId_Employ = 104,
    AdsPointId_DailyReward = 116,
    AdsPointId_AfterDecorate = 201,
};

// A resident's or a decoration's sex (their "sex"), and the player's.
enum GenderType : int {
    GenderType_Boy = 1,
    GenderType_Girl = 2,
};

// What a floor deals in (`FloorCfg::industry`) and what a resident dreams of working in; the
// special floors have none, and no resident dreams of a house.
enum IndustryType : int {
    IndustryType_None = 0,
    IndustryType_Foods = 1,
    IndustryType_Clothes = 2,
    IndustryType_Recreation = 3,
    IndustryType_Merchandise = 4,
    IndustryType_House = 5,
};

// The kinds of the elevator's tasks, the keys of the elevator task table and of the system
// record's guests and delays.
enum ElevatorTaskType : int {
    ElevatorTaskType_GoldVisitor = 1,
    ElevatorTaskType_GoodsVisitor = 2,
    ElevatorTaskType_DiamondVisitor = 3,
    ElevatorTaskType_VIPDecorating = 4,  // takes time off a floor under decoration
    ElevatorTaskType_VIPFastSell = 5,    // finishes a running sale
    ElevatorTaskType_VIPStartSell = 6,   // starts a sale in a shop that is ready
};

// What a delivered floor offers for watching an ad, the keys of the elevator's ad-effect table
// (whose entry 4 nothing offers).
enum ElevatorTaskAdsEffectType : int {
    ElevatorTaskAdsEffectType_None = 0,
    ElevatorTaskAdsEffectType_FillWarehouse = 1,
    ElevatorTaskAdsEffectType_StartSell = 2,
    ElevatorTaskAdsEffectType_FinishSell = 3,
    ElevatorTaskAdsEffectType_ShortenDecoration = 5,
};
