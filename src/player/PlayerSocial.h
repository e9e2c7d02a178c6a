#pragma once

#include "framework/Port.h"

// What the player's screens ask of the social subsystem, which lives above the player library.
class PlayerSocial {
public:
    virtual ~PlayerSocial() = default;
    virtual void logout() = 0;
    virtual void uploadSave() = 0;
};

// Without the social subsystem its buttons do nothing.
class NullPlayerSocial final : public PlayerSocial {
public:
    void logout() override {}
    void uploadSave() override {}
};

using PlayerSocialPort = Port<PlayerSocial, NullPlayerSocial>;
