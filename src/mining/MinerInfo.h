#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "config/AchievementCfg.h"
#include "mining/MiningStatus.h"
#include "mining/UserSnapshotInfo.h"

class MineralInfo;
class MiningInfo;

enum MinerWorkState : int {
    MinerWorkState_Idel = 0,
    MinerWorkState_Scooping = 1,
    MinerWorkState_RewardWaiting = 2,
    MinerWorkState_Sleep = 3,
    MinerWorkState_Searching = 4,
    MinerWorkState_Walking = 5,
    MinerWorkState_Resting = 6,
    MinerWorkState_Ready = 7,
    MinerWorkState_Flashing = 8,
};

enum MinerScoopState : int {
    MinerScoopState_Auto = 0,
    MinerScoopState_Manual = 1,
    MinerScoopState_Crazy = 2,
};

// One miner of the pit: a player's snapshot with a catch expiry and what it does right now. It
// drives itself with one timer at a time; the field it digs is the model that made it.
class MinerInfo : public UserSnapshotInfo {
public:
    static constexpr int kDefaultMinerUid = 19910424;

    MinerInfo() = default;
    ~MinerInfo() override;

    // The snapshot members, then "expire". A miner without a profile writes no "profile".
    bool writeJson(JsonSink& out) override;
    // The snapshot, then "expire"; false (nothing more read) without a profile. A member of the
    // wrong type reads as absent; an expiry before 0 or past a catch made now is mended to it.
    bool initWithJson(const rapidjson::Value& value) override;
    // A copy of the snapshot's depth, uid, score and profile.
    int initWithUserSnapshot(const UserSnapshotInfo& snapshot);

    void searchMineral();
    void startScoop();
    void scoop();
    void setReady();
    void setIdel();
    void setReceivedReward();
    void wakeUp();
    void setSleep();
    // Expiry: now plus "minerExpireTime".
    void setCatched();
    // The expiry of a catch made now: no read expiry lies past it.
    static std::int64_t latestExpire();
    void startAiTimer(float interval, const std::function<void()>& tick);
    void stopTimer();

    void setField(MiningInfo* field) { _field = field; }
    MiningInfo* getField() const;

    MinerWorkState getWorkState() const { return _workState; }
    MineralInfo* getTarget() const { return _target; }
    RewardCfg* getWaitingReward() const { return _waitingReward.get(); }
    void setWaitingReward(std::unique_ptr<RewardCfg> reward) { _waitingReward = std::move(reward); }
    std::unique_ptr<RewardCfg> takeWaitingReward() { return std::move(_waitingReward); }
    int getTimerId() const { return _timerId; }
    std::int64_t getExpire() const { return _expire; }
    void setExpire(std::int64_t expire) { _expire = expire; }
    MinerScoopState getScoopState() const { return _scoopState; }
    void setScoopState(MinerScoopState state) { _scoopState = state; }
    float getScoopInterval() const { return _scoopInterval; }
    // Shows a kept reward as waiting for the player's tap.
    void showWaitingReward();

private:
    void dropTarget();
    void post(MinerStatus code, MineralInfo* mineral = nullptr);

    MinerWorkState _workState = MinerWorkState_Idel;
    MineralInfo* _target = nullptr;
    std::unique_ptr<RewardCfg> _waitingReward;
    int _timerId = 0;
    std::int64_t _expire = 0;
    MinerScoopState _scoopState = MinerScoopState_Auto;
    float _scoopInterval = 1.0F;
    MiningInfo* _field = nullptr;
};
