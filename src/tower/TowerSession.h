#pragma once

#include "framework/Port.h"

// The game server's session above the tower library, as the tower's controllers use it.
class TowerSession {
public:
    virtual ~TowerSession() = default;
    // Sends the own save after a floor was first tapped open.
    virtual void uploadSave() = 0;
};

// Without the social subsystem nothing is sent.
class NullTowerSession final : public TowerSession {
public:
    void uploadSave() override {}
};

using TowerSessionPort = Port<TowerSession, NullTowerSession>;
