#pragma once

#include "framework/ControllerBase.h"

class AchievementController : public ControllerBase {
public:
    AchievementController() = default;
    // Nothing to prepare: ready at once.
    void init(const std::function<void(int)>& done) override { done(0); }
};
