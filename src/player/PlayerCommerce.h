#pragma once

#include <functional>

#include "framework/Port.h"

// What the player asks of the mall, which lives above the player library.
class PlayerCommerce {
public:
    virtual ~PlayerCommerce() = default;
    // The offer of the diamonds a payment lacks.
    virtual void showRecharge(long missing) = 0;
    // The daily reward box's effect, found by its id (the ad may outlive the box); done pays the
    // claim.
    virtual void showDailyRewardAnimation(int boxId, const std::function<void()>& done) = 0;
};

// Without the mall a payment short of diamonds just does not happen, and a claim is paid at once.
class NullPlayerCommerce final : public PlayerCommerce {
public:
    void showRecharge(long) override {}
    void showDailyRewardAnimation(int, const std::function<void()>& done) override {
        if (done) done();
    }
};

using PlayerCommercePort = Port<PlayerCommerce, NullPlayerCommerce>;
