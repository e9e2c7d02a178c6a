#pragma once

#include <functional>
#include <vector>

#include "framework/ControllerBase.h"

class RewardCfg;

class UserController : public ControllerBase {
public:
    UserController() = default;
    ~UserController() override;
    // Ready at once; then a one-shot timer a second later.
    void init(const std::function<void(int)>& done) override;

    // Grants every reward at rate 1 through the player model; only reads the records.
    void receiveReward(const std::vector<RewardCfg*>& rewards);

    // The player model's grant of one reward; false while no player model is linked.
    static std::function<bool(const RewardCfg&)>& grant();

    int getStartTimer() const { return _startTimer; }

private:
    void onStartTimer();
    int _startTimer = 0;
};
