#pragma once

#include "framework/Port.h"

class FloorInfoBase;

// A tap on a floor of a friend's tower that the floor's view left unused; the friends live above
// the tower.
class FriendFloorTaps {
public:
    virtual ~FriendFloorTaps() = default;
    virtual void clickFriendFloor(FloorInfoBase*) {}
};

// Without the social subsystem the tap does nothing.
class NullFriendFloorTaps final : public FriendFloorTaps {};

using FriendFloorTapsPort = Port<FriendFloorTaps, NullFriendFloorTaps>;
