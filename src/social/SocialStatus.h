#pragma once

// What SocialInfo posts (NotificationImpl<SocialStatus>, the model as sender, no data).
enum SocialStatus : int {
    SocialStatus_SnapshotsChanged = 0,
    SocialStatus_ServerEnableChanged = 2,
};
