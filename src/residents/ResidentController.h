#pragma once

#include "framework/ControllerBase.h"

class ResidentController : public ControllerBase {
public:
    ResidentController() = default;
    // Nothing to prepare: ready at once.
    void init(const std::function<void(int)>& done) override { done(0); }
};
