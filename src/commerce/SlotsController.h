#pragma once

#include <map>
#include <vector>

#include "framework/ControllerBase.h"

class SlotsViewBox;

// The slot machine: the icons of each opening, the price of a pull (a ticket, else the day's
// rising diamond price) and the pay-out of equal icons.
class SlotsController : public ControllerBase {
public:
    SlotsController() = default;
    // Nothing to prepare: ready at once.
    void init(const std::function<void(int)>& done) override { ControllerBase::init(done); }

    void clickShowSlotsBox();
    void clickStartGame(SlotsViewBox* box);
    void gameFinish(SlotsViewBox* box, const std::vector<int>& results);

    // The "must" icons in order, then "rand_n" different icons drawn from the "rand" pool.
    static std::vector<int> buildIconList();
    // Diamonds of the next diamond play today.
    static int nextDiamondPrice();
    // Resource id to amount won by the icons the reels stopped on.
    static std::map<int, long> payout(const std::vector<int>& results);
};
