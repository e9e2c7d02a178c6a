#pragma once

#include "framework/StatusChannel.h"

class SocialInfo;

// What SocialInfo posts (NotificationImpl<SocialStatus>, the model as sender, no data).
enum SocialStatus : int {
    SocialStatus_SnapshotsChanged = 0,
    SocialStatus_ServerEnableChanged = 2,
};

template <>
struct StatusChannel<SocialStatus> : ChannelTypes<SocialInfo*, NoPayload> {};
