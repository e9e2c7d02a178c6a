/*
 * Sets up a mineral and decides its reward in advance, from the record for the field's depth:
 * either an amount of gold or a draw from the record's box. Hits then count the mineral down, and
 * the last one hands the prepared reward to the caller.
 */
#include "mining/MineralInfo.h"

#include <iterator>
#include <stdexcept>

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "config/GameIds.h"
#include "framework/NotificationManager.h"
#include "framework/Utils.h"
#include "mining/ListAt.h"
#include "mining/MiningDraw.h"
#include "mining/MiningInfo.h"
#include "mining/MiningStatus.h"

namespace {

// The record of the largest depth key not above the depth, or none.
MiningRewardCfg* depthRecord(int deep) {
    if (!Configures::miningRewards || Configures::miningRewards->empty()) return nullptr;
    // upper_bound finds the first key above the depth, so the one before it is wanted. With keys
    // 0, 10 and 20, depth 15 finds 20 and steps back to 10.
    auto it = Configures::miningRewards->upper_bound(deep);
    if (it == Configures::miningRewards->begin()) return nullptr;
    return std::prev(it)->second;
}

}  // namespace

std::unique_ptr<RewardCfg> drawMiningBox(const MiningRewardCfg& record) {
    auto reward = std::make_unique<RewardCfg>();
    long r = Utils::getRandomNumber(1, 1000);
    // Weights are taken off the roll until it drops below 1. With weights 300 and 700, a roll of
    // 450 leaves 150, then -550, and picks the second entry. If the weights run out first, the
    // reward stays default-made.
    for (auto& [weight, entry] : record.box) {
        r -= weight;
        if (r < 1) {
            if (entry) *reward = *entry;
            break;
        }
    }
    // This id is swapped for that of a randomly picked exhibition. The entry was copied above, so
    // the configuration itself stays unchanged.
    if (reward->cfgid == 9999) {
        if (!Configures::exhibitions || Configures::exhibitions->empty()) throw std::out_of_range(kCfgKeyNotFound);
        const long i = Utils::getRandomNumber(0, static_cast<long>(Configures::exhibitions->size()) - 1);
        reward->cfgid = listAt(*Configures::exhibitions, i)->id;
    }
    return reward;
}

MiningRewardCfg* miningDepthRecord(int deep) { return depthRecord(deep); }

int MineralInfo::initWithCfg(const engine::Vec2& position, MineralCfg* cfg, bool special) {
    _cfg = cfg;
    _position = position;
    _hp = cfg ? cfg->hp : 0;
    // Must follow the assignment of _cfg, whose id selects the threshold.
    generateReward(special);
    return 0;
}

void MineralInfo::generateReward(bool special) {
    // Dropped first, so that a missing record or configuration leaves no old reward behind.
    _reward.reset();
    const int deep = _field ? _field->getDeep() : 0;
    MiningRewardCfg* record = depthRecord(deep);
    if (!record || !_cfg) return;
    const long r = Utils::getRandomNumber(1, 1000);
    const int threshold = cfgAt(special ? record->box_tip : record->box_auto, _cfg->id);
    // With a threshold of 200, a roll of 201 gives gold and a roll of 200 gives a box draw.
    if (threshold < r) {
        if (record->gold.empty()) throw std::out_of_range(kCfgKeyNotFound);
        auto reward = std::make_unique<RewardCfg>();
        reward->type = 0;
        reward->cfgid = ResourceId_Gold;
        // The gold table is searched by its values, not its keys.
        reward->count = record->gold.rbegin()->second;
        // The first value not below the depth wins: with 5, 20 and 50, depth 12 gives 20. Depth 60
        // passes them all and keeps the last entry's 50.
        for (auto& [key, value] : record->gold) {
            if (value >= deep) {
                reward->count = value;
                break;
            }
        }
        _reward = std::move(reward);
        return;
    }
    _reward = drawMiningBox(*record);
}

std::unique_ptr<RewardCfg> MineralInfo::scoop() {
    --_hp;
    std::unique_ptr<RewardCfg> result;
    // Moved out before the notification, so receivers of the final hit find no reward here.
    // Further hits return null.
    if (_hp <= 0) result = std::move(_reward);
    NotificationManager::getInstance()->getImpl(MineralStatus_Hit)->post(MineralStatus_Hit, this);
    return result;
}

int MineralInfo::getHPSection() const {
    const int section = Configures::system ? Configures::system->mineralHPSection : 0;
    if (section <= 0) return _hp;
    // Integer division cuts towards zero, which already rounds a negative value up. Above zero the
    // sum below does it: 7 points in sections of 3 give 3.
    if (_hp <= 0) return _hp / section;
    return (_hp + section - 1) / section;
}

// Position and field stay, ready for the next initWithCfg.
void MineralInfo::reset() {
    _reward.reset();
    _cfg = nullptr;
    _miner = nullptr;
    _hp = 0;
}
