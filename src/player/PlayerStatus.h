#pragma once

#include "config/GameIds.h"
#include "framework/StatusChannel.h"

class BagInfo;
class ItemCfg;
class ItemsInfo;
class ProfileInfo;
class UserInfo;
struct CollectedDecorationInfo;
struct ItemAddition;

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

struct UserEvent {
    // Gold, Diamond, Goods, Stuff, Sinew, SlotsTicket: what the count changed by.
    long change = 0;
    // ProfileCreated, ProfileReplaced, ProfileRenamed.
    ProfileInfo* profile = nullptr;
    // Notice: whether notices are now on.
    bool notice = false;
};

template <>
struct StatusChannel<UserStatus> : ChannelTypes<UserInfo*, UserEvent> {};

enum ProfileStatus : int {
    ProfileStatus_DecorationAdded = 0,
};

// The payload is the decoration added.
template <>
struct StatusChannel<ProfileStatus> : ChannelTypes<ProfileInfo*, CollectedDecorationInfo*> {};

enum BagStatus : int {
    BagStatus_Changed = 0,
};

template <>
struct StatusChannel<BagStatus> : ChannelTypes<BagInfo*, NoPayload> {};

enum ItemsStatus : int {
    ItemsStatus_Received = 0,
    ItemsStatus_Ended = 1,
    ItemsStatus_Used = 2,
    ItemsStatus_NoviceRemoved = 3,
};

struct ItemsEvent {
    // Received: the item.
    ItemCfg* item = nullptr;
    // Used, Ended: the timed effect, gone once Ended's post returns.
    ItemAddition* addition = nullptr;
};

template <>
struct StatusChannel<ItemsStatus> : ChannelTypes<ItemsInfo*, ItemsEvent> {};
