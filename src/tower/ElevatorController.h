#pragma once

#include "framework/ControllerBase.h"

class ElevatorController : public ControllerBase {
public:
    ElevatorController() = default;
    // Nothing to prepare: ready at once.
    void init(const std::function<void(int)>& done) override { done(0); }
};
