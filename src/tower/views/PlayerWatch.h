#pragma once

#include <functional>

#include "framework/Port.h"

// What the tower's views hear of the player and the hired residents, who live above the tower.
// An observer leaves through NotificationManager::removeObserverAll.
class PlayerWatch {
public:
    virtual ~PlayerWatch() = default;
    // The loaded player's gold; nothing is heard while no player is loaded.
    virtual void observeGold(void* observer, const std::function<void()>& changed) = 0;
    // The loaded player's avatar replaced; nothing is heard while no player is loaded.
    virtual void observeProfileReplaced(void* observer, const std::function<void()>& replaced) = 0;
    // A resident expelled by any sender.
    virtual void observeResidentExpelled(void* observer, const std::function<void()>& expelled) = 0;
    // A friend's tower is shown instead of the own one.
    virtual bool isVisiting() const = 0;
};

// Without the player nothing is heard and the own tower is shown.
class NullPlayerWatch final : public PlayerWatch {
public:
    void observeGold(void*, const std::function<void()>&) override {}
    void observeProfileReplaced(void*, const std::function<void()>&) override {}
    void observeResidentExpelled(void*, const std::function<void()>&) override {}
    bool isVisiting() const override { return false; }
};

using PlayerWatchPort = Port<PlayerWatch, NullPlayerWatch>;
