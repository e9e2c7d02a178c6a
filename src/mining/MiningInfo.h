#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/AchievementCfg.h"
#include "engine/Geometry.h"
#include "framework/ModelBaseInfo.h"
#include "mining/MiningStatus.h"
#include "mining/MineralInfo.h"
#include "mining/MinerInfo.h"
#include "mining/MiningToolInfo.h"

class MineralCfg;

// The mining pit: the field of at most six rows of minerals (the last row is the face the miners
// dig), the depth, the miner slots with the caught miners, the miners at work, the player's own
// miner and the built-in default miner, the catchable friends, manual and crazy mode and the
// mining stamina. Exists only once the tower has a pit; saved as "mining".
class MiningInfo : public ModelBaseInfo {
public:
    using MineralTable = std::map<int, MineralCfg*>;
    static constexpr int kRowCount = 6;
    static constexpr int kNewDeep = 19;
    static constexpr const char* kDefaultMinerFile = "configures/config_defualt_miner.json";

    MiningInfo();
    ~MiningInfo() override;
    MiningInfo(const MiningInfo&) = delete;
    MiningInfo& operator=(const MiningInfo&) = delete;

    // A new pit: "capacity_init" empty slots, left now, full stamina.
    int initWithConfigure();
    // False when the value is not an object or a member has the wrong type; a number out of its
    // range is mended (logged), as is a miner the tables cannot dress (its slot stays empty).
    bool initWithJson(const rapidjson::Value& value) override;
    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override;
    // The pit settles its own time away from the leave time.
    void updateWithLeftTime(long) override {}
    void initDefault();

    // Where the default miner's file is read from: JsonLoader::parse unless replaced (tests).
    using DocumentSource = std::function<std::unique_ptr<rapidjson::Document>(const std::string&)>;
    static DocumentSource& defaultMinerSource();

    // Field.
    int generateMinerals(const MineralTable& table);
    void destroyMinerals();
    void destroyMineral(MineralInfo* mineral);
    std::unique_ptr<RewardCfg> scoopMineral(MinerInfo* miner, MineralInfo* mineral);
    MineralInfo* getValidMineral(MinerInfo* miner);
    MineralInfo* getMineral(const engine::Vec2& position) const;
    engine::Size getMineralMatrixSize() const;
    int getGenerateRowCount() const { return kRowCount; }
    static const MineralTable& normalTable();
    static const MineralTable& specialTable();
    static int totalWeight(const MineralTable& table);

    // Miners.
    void resetMiners(const std::vector<MinerInfo*>& miners, MinerScoopState state);
    void startAutoScoop();
    void resumeScoop();
    // False, nothing changed, without an empty slot or for a snapshot without a profile.
    bool catchMiner(const UserSnapshotInfo& snapshot);
    void releaseMiner(MinerInfo* miner);
    bool isAbleToCatch() const;
    bool isAbleToExpand() const;
    void expandMinerCapacity();
    void expandMiner();
    bool getIsAbleToExpandMinerCapacity() const;
    bool getMinerIsWorking(int uid) const;
    bool getIsManualScoop() const;
    void setFriendsMiner(const rapidjson::Value& value);
    // The diamonds of the next slot.
    int getExpandCost() const;

    void startTimer();
    void stopTimer();

    // Stamina, manual and crazy mode.
    void updateSinew(std::int64_t seconds);
    void increaseSinew();
    bool isSinewMaxmium() const;
    std::int64_t getManualSinewRecoverLeftTime() const { return _sinewRecoverLeftSecond; }
    void prepareForManualScoop();
    void startManualScoop();
    bool isAbleToEnterCrazy() const;
    void startCrazyScoop();
    void scoopWholeRowMinerals(MinerInfo* miner);
    void stopManualScoop();
    void clearManualRewards();
    MinerScoopState getManualScoopState() const;
    int getCrazyNeedEnergy() const;
    int getCrazyScoopTime() const;
    int getManualScoopTime() const;
    int getManualScoopGetGoldCount() const;

    // Offline rewards for the time since the leave time.
    void updateOfflineRewards();

    // The model's own tool table, which the game leaves unused.
    std::map<int, std::unique_ptr<MiningToolInfo>>& getMiningTools();
    void upgradeMiningTool(int id);

    int getDeep() const { return _deep; }
    void setDeep(int deep) { _deep = deep; }
    std::int64_t getLeaveTime() const { return _leaveTime; }
    void setLeaveTime(std::int64_t t) { _leaveTime = t; }
    int getSinew() const { return _sinew; }
    void setSinew(int sinew) { _sinew = sinew; }
    void setSinewRecoverLeftSecond(std::int64_t s) { _sinewRecoverLeftSecond = s; }
    const std::vector<std::unique_ptr<MinerInfo>>& getMiners() const { return _miners; }
    const std::vector<MinerInfo*>& getWorkingMiners() const { return _workingMiners; }
    const std::vector<MinerInfo*>& getFriendsMiners() const { return _friendsMiners; }
    const std::vector<std::vector<MineralInfo*>>& getMineralMatrix() const { return _matrix; }
    MinerInfo* getOwnMiner() const { return _ownMiner.get(); }
    MinerInfo* getDefaultMiner() const { return _defaultMiner.get(); }
    const MineralTable* getCurrentTable() const { return _currentTable; }
    const std::vector<std::unique_ptr<RewardCfg>>& getManualRewards() const { return _manualRewards; }
    int getManualBoxCount() const { return _manualBoxCount; }
    std::int64_t getManualLeftSecond() const { return _manualLeftSecond; }
    std::int64_t getCrazyLeftSecond() const { return _crazyLeftSecond; }
    int getCrazyEnergy() const { return _crazyEnergy; }
    int getCrazyIndex() const { return _crazyIndex; }
    int getTimerId() const { return _timerId; }
    int getManualTimerId() const { return _manualTimerId; }
    int getCrazyTimerId() const { return _crazyTimerId; }

private:
    void post(MiningStatus code, const MiningEvent& event = {});
    void onTimer();
    void onManualTimer();
    void onCrazyTimer();
    void endManualPeriod();
    void stopModeTimers();
    void addManualReward(MinerInfo* miner, MineralInfo* mineral, std::unique_ptr<RewardCfg> reward);
    void raiseCrazyEnergy(int amount);
    void adopt(MinerInfo* miner) { miner->setField(this); }
    // Most pits loaded are never dug in this run: their minerals are made when the field first is.
    void makePool();
    // More slots than the player can buy come from no game: the extra ones are dropped.
    static void dropSlotsPastCapacity(std::vector<std::unique_ptr<MinerInfo>>& slots);

    std::vector<MinerInfo*> _workingMiners;
    const MineralTable* _currentTable = nullptr;
    std::unique_ptr<MinerInfo> _ownMiner;
    std::unique_ptr<MinerInfo> _defaultMiner;
    std::vector<std::unique_ptr<MinerInfo>> _miners;
    int _deep = kNewDeep;
    std::vector<std::vector<MineralInfo*>> _matrix;
    std::int64_t _leaveTime = 0;
    int _timerId = 0;
    std::vector<MinerInfo*> _friendsMiners;
    // The row length of the tables the pit was made with.
    int _rowLength = 0;
    std::vector<std::vector<std::unique_ptr<MineralInfo>>> _pool;
    std::map<int, std::unique_ptr<MiningToolInfo>> _tools;
    std::vector<std::unique_ptr<RewardCfg>> _manualRewards;
    int _manualBoxCount = 0;
    std::int64_t _manualLeftSecond = 0;
    std::int64_t _crazyLeftSecond = 0;
    int _manualTimerId = 0;
    int _crazyTimerId = 0;
    int _crazyEnergy = 0;
    int _crazyIndex = 0;
    int _sinew = 0;
    std::int64_t _sinewRecoverLeftSecond = 0;
};
