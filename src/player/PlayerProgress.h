#pragma once

#include "framework/Port.h"

// What the player tells and asks the achievements, which live above the player library.
class PlayerProgress {
public:
    virtual ~PlayerProgress() = default;
    // New decorations reached the avatar's collection.
    virtual void decorationsObtained() = 0;
};

// Without the achievements nothing counts what the player does.
class NullPlayerProgress final : public PlayerProgress {
public:
    void decorationsObtained() override {}
};

using PlayerProgressPort = Port<PlayerProgress, NullPlayerProgress>;
