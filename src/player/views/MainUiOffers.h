#pragma once

#include <functional>

#include "framework/Port.h"

// What the main UI shows of the mall, which lives above the player library.
class MainUiOffers {
public:
    virtual ~MainUiOffers() = default;
    virtual bool noviceGiftPurchased() = 0;
    // When a pay point was last used, in seconds.
    virtual long payTimestamp(int payPoint) = 0;
    // The bonus a pay point still gives on its first purchase.
    virtual int payAddition(int payPoint) = 0;
    // onBought runs once the novice gift is bought, with observer as the observer: it must leave
    // every list before it dies.
    virtual void observeNoviceGift(void* observer, const std::function<void()>& onBought) = 0;
};

// Without the mall nothing was bought or paid, and nothing will be.
class NullMainUiOffers final : public MainUiOffers {
public:
    bool noviceGiftPurchased() override { return false; }
    long payTimestamp(int) override { return 0; }
    int payAddition(int) override { return 0; }
    void observeNoviceGift(void*, const std::function<void()>&) override {}
};

using MainUiOffersPort = Port<MainUiOffers, NullMainUiOffers>;
