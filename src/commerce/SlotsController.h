#pragma once

#include "framework/ControllerBase.h"

class SlotsController : public ControllerBase {
public:
    SlotsController() = default;
    // Nothing to prepare: ready at once.
    void init(const std::function<void(int)>& done) override { done(0); }
};
