#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "framework/StatusChannel.h"

// Status codes of the mining game's models, posted through NotificationImpl<T>, each type with the
// one payload its codes fill in. What a payload points to is valid only during the post.

class MinerInfo;
class MineralInfo;
class MiningInfo;
class MiningToolInfo;
class RewardCfg;

// Posted by MiningInfo, the model as sender.
enum MiningStatus : int {
    MiningStatus_RowsGenerated = 0,  // value: the number of new rows
    MiningStatus_MinersChanged = 1,  // miners: the working miners
    MiningStatus_SlotAdded = 2,      // slots: the slots (miners, the working list, for expandMiner)
    MiningStatus_ToolUpgraded = 3,   // the model's own tool table
    MiningStatus_ManualReward = 4,   // mineral and reward: the mineral and its entry
    MiningStatus_ManualEnded = 5,    // value: the crazy energy
    MiningStatus_ManualTicked = 6,   // value: the energy after a tick; empty after a stone
    MiningStatus_CrazyTicked = 7,    // value: the crazy energy
    MiningStatus_SinewChanged = 8,   // value: the stamina
};

struct MiningEvent {
    std::optional<int> value;
    const std::vector<MinerInfo*>* miners = nullptr;
    const std::vector<std::unique_ptr<MinerInfo>>* slots = nullptr;
    MineralInfo* mineral = nullptr;
    RewardCfg* reward = nullptr;
};

template <>
struct StatusChannel<MiningStatus> : ChannelTypes<MiningInfo*, MiningEvent> {};

// Posted by MineralInfo, the mineral as sender.
enum MineralStatus : int {
    MineralStatus_Hit = 0,
};

template <>
struct StatusChannel<MineralStatus> : ChannelTypes<MineralInfo*, NoPayload> {};

// Posted by MinerInfo, the miner as sender, with the mineral it concerns.
enum MinerStatus : int {
    MinerStatus_Search = 0,  // null when the search starts, the mineral when found
    MinerStatus_Scoop = 1,   // the target
    MinerStatus_Rest = 2,
    MinerStatus_Sleep = 3,
    MinerStatus_RewardWaiting = 4,
    MinerStatus_Idle = 5,
    MinerStatus_Ready = 6,
};

template <>
struct StatusChannel<MinerStatus> : ChannelTypes<MinerInfo*, MineralInfo*> {};

// Posted by MiningToolInfo, the tool as sender.
enum MiningToolStatus : int {
    MiningToolStatus_Upgraded = 0,
};

template <>
struct StatusChannel<MiningToolStatus> : ChannelTypes<MiningToolInfo*, NoPayload> {};
