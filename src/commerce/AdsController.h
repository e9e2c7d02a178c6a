#pragma once

#include <functional>

#include "framework/ControllerBase.h"

// The game's ad points. Ready at once; then it polls its ads every second.
class AdsController : public ControllerBase {
public:
    AdsController() = default;
    ~AdsController() override;
    void init(const std::function<void(int)>& done) override;

    int getPollTimer() const { return _pollTimer; }
    int getPollCount() const { return _polls; }

private:
    void onPoll();
    int _pollTimer = 0;
    int _polls = 0;
};
