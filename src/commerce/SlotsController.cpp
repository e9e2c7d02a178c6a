/*
 * Draws the icons for the slot box, charges for a pull and credits what the reels show. Opening
 * the box passes it a fresh icon list. A pull comes in through clickStartGame, which pays with a
 * ticket or diamonds and starts the reels from the payment's call-back; the box later brings the
 * final icons to gameFinish. Nothing is kept here between these steps.
 */
#include "commerce/SlotsController.h"

#include "commerce/SlotsViewBox.h"
#include "config/Configures.h"
#include "config/GameIds.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/Utils.h"
#include "kit/OutsideValue.h"
#include "player/Models.h"
#include "player/UserController.h"
#include "player/UserInfo.h"

namespace {

SlotsCfg& slotsCfg() {
    if (!Configures::slots) throw std::out_of_range(kCfgKeyNotFound);
    return *Configures::slots;
}

// The amount of the first item of the list with that icon whose "count" has the key.
bool amountIn(const std::vector<SlotsItemType*>& items, int id, int reels, long& amount) {
    for (const SlotsItemType* item : items) {
        if (!item || item->cfgid != id) continue;
        auto it = item->count.find(reels);
        // The search goes on, as a later entry with the same icon may have this count.
        if (it == item->count.end()) continue;
        amount = it->second;
        return true;
    }
    return false;
}

}  // namespace

std::vector<int> SlotsController::buildIconList() {
    SlotsCfg& cfg = slotsCfg();
    std::vector<int> icons;
    for (const SlotsItemType* item : cfg.must) icons.push_back(item->cfgid);
    std::vector<int> pool;
    for (const SlotsItemType* item : cfg.rand) pool.push_back(item->cfgid);
    // A rand_n larger than the pool simply yields the whole pool.
    for (int i = 0; i < cfg.rand_n && !pool.empty(); ++i) {
        const long index = Utils::getRandomNumber(0, static_cast<long>(pool.size()) - 1);
        icons.push_back(pool[static_cast<std::size_t>(index)]);
        // Removing the drawn entry keeps it from being drawn again: a pool of 5 is drawn from
        // indexes 0 to 4, then 0 to 3.
        pool.erase(pool.begin() + index);
    }
    return icons;
}

// The index is today's play count plus one, held at the last price. With five prices, one play
// gives index 2, and from three plays on the last price applies. An empty list costs nothing.
int SlotsController::nextDiamondPrice() {
    const std::vector<int>& costs = slotsCfg().cost_d;
    if (costs.empty()) return 0;
    // The day's count comes from the settings file: its largest is the last price, not a wrap.
    const int n = outside::addSaturated(Models::user ? Models::user->getTodayPlaySlotsGameCount() : 0, 1);
    return n < static_cast<int>(costs.size()) ? costs[static_cast<std::size_t>(n)] : costs.back();
}

// Counts equal icons and looks up the amount for exactly that count. Icons 3, 3, 7 ask for the
// entry 2 of icon 3 and the entry 1 of icon 7, so several icons can win at once.
std::map<int, long> SlotsController::payout(const std::vector<int>& results) {
    SlotsCfg& cfg = slotsCfg();
    std::map<int, int> reels;
    for (int id : results) ++reels[id];
    std::map<int, long> won;
    for (const auto& [id, count] : reels) {
        long amount = 0;
        if (!amountIn(cfg.must, id, count, amount) && !amountIn(cfg.rand, id, count, amount)) continue;
        // Amounts below 1 are left out, so an empty map means no win.
        if (amount < 1) continue;
        won[id] = amount;
    }
    return won;
}

void SlotsController::clickShowSlotsBox() {
    std::vector<int> icons = buildIconList();
    // The box gets a pointer to a local list and has to copy it before this call returns.
    if (Controllers::box) Controllers::box->showBox(GameView::BOX_SLOTS, &icons);
}

void SlotsController::clickStartGame(SlotsViewBox* box) {
    if (!Models::user || !Controllers::user) return;
    if (Models::user->getResourceCount(ResourceId_SlotsTicket) >= 1) {
        Controllers::user->updateResourceCount(
            [box] {
            if (box) box->roll();
            },
            ResourceId_SlotsTicket, 1, -1);
        return;
    }
    // Only reached without a ticket. Ticket plays leave the play count alone and so do not raise
    // the diamond price.
    const int price = nextDiamondPrice();
    Controllers::user->updateResourceCount(
        [box] {
        if (box) box->roll();
        if (Models::user) Models::user->setPlaySlotsGameCount(1);
        },
        ResourceId_Diamond, price, -1);
}

void SlotsController::gameFinish(SlotsViewBox* box, const std::vector<int>& results) {
    const std::map<int, long> won = payout(results);
    if (won.empty()) return;
    if (box) box->showRewardIcon(won);
    if (Controllers::user) Controllers::user->updateResourceCount(nullptr, won, 1);
}
