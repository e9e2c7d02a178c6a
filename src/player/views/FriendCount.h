#pragma once

#include "framework/Port.h"

// How many friends the player's card shows; the friends live above the player library.
class FriendCount {
public:
    virtual ~FriendCount() = default;
    virtual int friendsCount() const = 0;
};

// Without the social subsystem the card shows none.
class NullFriendCount final : public FriendCount {
public:
    int friendsCount() const override { return 0; }
};

using FriendCountPort = Port<FriendCount, NullFriendCount>;
