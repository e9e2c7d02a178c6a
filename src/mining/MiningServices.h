#pragma once

#include <functional>

#include "framework/Port.h"

class UserSnapshotInfo;

// The game server's part in catching friends' miners, which the social features above the mining
// library reach. Each calls back only when the server agreed.
class MiningServices {
public:
    virtual ~MiningServices() = default;
    // Fills the mining model's catchable friends, then calls done.
    virtual void getFriendsMiningSnapshot(const std::function<void()>& done) = 0;
    virtual void catchMiner(int uid, int expireSeconds, const std::function<void(UserSnapshotInfo*)>& caught) = 0;
    virtual void releaseMiner(int uid, const std::function<void()>& released) = 0;
};

// Without the server only the default miner can be caught: the friends list holds none, and
// friends other than the default miner are neither caught nor released.
class NullMiningServices final : public MiningServices {
public:
    void getFriendsMiningSnapshot(const std::function<void()>& done) override;
    void catchMiner(int, int, const std::function<void(UserSnapshotInfo*)>&) override {}
    void releaseMiner(int, const std::function<void()>&) override {}
};

using MiningServicesPort = Port<MiningServices, NullMiningServices>;
