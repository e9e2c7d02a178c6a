// What the caught miners found while the pit was closed.
#include <algorithm>
#include <iterator>

#include "config/Configures.h"
#include "config/GameIds.h"
#include "engine/Clock.h"
#include "framework/Controllers.h"
#include "framework/Utils.h"
#include "mining/ListAt.h"
#include "mining/MiningDraw.h"
#include "mining/MiningInfo.h"
#include "player/UserController.h"

void MiningInfo::updateOfflineRewards() {
    const std::int64_t now = engine::Clock::instance().nowMillis() / 1000;
    // A clock set back gives no time away, and takes none.
    const std::int64_t away = std::max<std::int64_t>(0, now - _leaveTime);
    updateSinew(away);
    if (!Configures::mining) throw std::out_of_range(kCfgKeyNotFound);
    const MiningCfg& cfg = *Configures::mining;
    std::int64_t gold = 0;
    for (auto& miner : _miners) {
        if (!miner) continue;
        const std::int64_t worked = std::max<std::int64_t>(0, std::min(miner->getExpire() - _leaveTime, away));
        const int speed = listAt(cfg.minerAutoSpeed, miner->getScoopValue());
        if (cfg.p_box.empty()) throw std::out_of_range(kCfgKeyNotFound);
        auto range = cfg.p_box.upper_bound(_deep);
        const std::vector<int>& bounds = range == cfg.p_box.begin() ? range->second : std::prev(range)->second;
        const long r = Utils::getRandomNumber(listAt(bounds, 0), listAt(bounds, 1));
        if (r > (worked / 60) * speed) continue;
        if (MiningRewardCfg* record = miningDepthRecord(_deep)) miner->setWaitingReward(drawMiningBox(*record));
        gold += r * (Configures::system ? Configures::system->autogold : 0);
    }
    // Settled up to now: entering again before the first tick must not pay the same time twice.
    _leaveTime = now;
    ModelBaseInfo::_bDirty = true;
    if (Controllers::user) Controllers::user->updateResourceCount({}, ResourceId_Gold, static_cast<long>(gold), 1);
}
