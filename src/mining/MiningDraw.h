#pragma once

#include <memory>

class MiningRewardCfg;
class RewardCfg;

// The depth record of the largest depth key not above the depth, or none.
MiningRewardCfg* miningDepthRecord(int deep);
// A box drawn from the record's weights (all zero when the walk chooses nothing); the id 9999
// becomes a random exhibition prop.
std::unique_ptr<RewardCfg> drawMiningBox(const MiningRewardCfg& record);
