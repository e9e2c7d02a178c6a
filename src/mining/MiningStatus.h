#pragma once

// Status codes of the mining game's models, posted through NotificationImpl<T>.

// Posted by MiningInfo, the model as sender. Data pointers are valid only during the post.
enum MiningStatus : int {
    MiningStatus_RowsGenerated = 0,  // data: int*, the number of new rows
    MiningStatus_MinersChanged = 1,  // data: std::vector<MinerInfo*>*, the working miners
    MiningStatus_SlotAdded = 2,      // data: std::vector<std::unique_ptr<MinerInfo>>*, the slots
                                     // (std::vector<MinerInfo*>*, the working list, for expandMiner)
    MiningStatus_ToolUpgraded = 3,   // the model's own tool table
    MiningStatus_ManualReward = 4,   // data: MiningInfo::ManualRewardHit*, the mineral and its entry
    MiningStatus_ManualEnded = 5,    // data: int*, the crazy energy
    MiningStatus_ManualTicked = 6,   // data: int*, the energy after a tick; null after a stone
    MiningStatus_CrazyTicked = 7,    // data: int*, the crazy energy
    MiningStatus_SinewChanged = 8,   // data: int*, the stamina
};

// Posted by MineralInfo, the mineral as sender.
enum MineralStatus : int {
    MineralStatus_Hit = 0,
};

// Posted by MinerInfo, the miner as sender.
enum MinerStatus : int {
    MinerStatus_Search = 0,  // data: null when the search starts, the MineralInfo* when found
    MinerStatus_Scoop = 1,   // data: the target MineralInfo*
    MinerStatus_Rest = 2,
    MinerStatus_Sleep = 3,
    MinerStatus_RewardWaiting = 4,
    MinerStatus_Idle = 5,
    MinerStatus_Ready = 6,
};

// Posted by MiningToolInfo, the tool as sender.
enum MiningToolStatus : int {
    MiningToolStatus_Upgraded = 0,
};
