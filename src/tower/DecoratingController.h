#pragma once

#include "framework/ControllerBase.h"

class DecoratingController : public ControllerBase {
public:
    DecoratingController() = default;
    // Nothing to prepare: ready at once.
    void init(const std::function<void(int)>& done) override { done(0); }
};
