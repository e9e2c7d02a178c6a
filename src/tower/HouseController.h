#pragma once

#include "framework/ControllerBase.h"

class HouseController : public ControllerBase {
public:
    HouseController() = default;
    // Nothing to prepare: ready at once.
    void init(const std::function<void(int)>& done) override { done(0); }
};
