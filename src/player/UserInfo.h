/*
 * Keeps the player's state in one model object, with read access through plain getters and changes
 * through methods that also inform observers where needed. A new object becomes live in two steps:
 * initWithJson loads it and subscribes it to the warehouse, and startGameTimer sets the
 * clock-driven part going. Both tie callbacks to the object's address, which the destructor
 * releases.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "config/SystemCfg.h"
#include "framework/ModelBaseInfo.h"
#include "player/EncryptionData.h"
#include "tower/TowerStatus.h"

// Declared only, since the header needs just pointers to it; the destructor that deletes it stands
// in the source file.
class ProfileInfo;

// The player: server id, play times, resources and goods, purchase counts, daily reward, the
// reminder switch and the avatar.
class UserInfo : public ModelBaseInfo {
public:
    UserInfo() = default;
    ~UserInfo() override;
    // A copy would delete the same profile twice and stop the original's timer.
    UserInfo(const UserInfo&) = delete;
    UserInfo& operator=(const UserInfo&) = delete;

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override;
    bool initWithJson(const rapidjson::Value& value) override;
    void updateWithLeftTime(long seconds) override;

    void updateResourceCount(const std::map<int, long>& changes);
    void updateGoodsCount(float change);
    long getResourceCount(int id) const;
    // The exact amount with its fraction, where getResourceCount gives whole goods.
    float getGoods() const { return _goods.get(); }

    int32_t getUId() const { return _uid; }
    void setUId(int32_t uid);
    int64_t getLatestPlayTime() const { return _latestPlayTime; }
    void setLatestPlayTime(int64_t t) { _latestPlayTime = t; }
    int64_t getPlayedTime() const { return _playedTime; }

    // Still owned by this object, and null before an avatar exists. setProfile replaces it, as
    // does changeProfile with a configuration.
    ProfileInfo* getProfile() const { return _profile; }
    void setProfile(const std::string& name, SystemCfg::UserInitResidentCfg* cfg);
    void changeProfile(const std::string& name, SystemCfg::UserInitResidentCfg* cfg);

    void startGameTimer();
    unsigned getGameTimerId() const { return _gameTimerId; }
    void sinewUpdateTimer(long seconds);
    int getSinewMaxCount() const;
    // Seconds until the next unit of sinew; 0 when no wait is running.
    int64_t getSinewCountdown() const { return _sinewCountdown; }

    bool getIsEnableNotice() const { return _isEnableNotice; }
    void toggleNotice();
    bool getMiningGuidFished() const { return _miningGuidFished; }
    void setMiningGuidFished(bool v);
    void addPayCount(int payPointId);
    int getPayCount(int payPointId) const;

    bool hasDailyReward() const;
    int getCurDailyRewardDayIndex() const;
    void addDailyRewardDays();
    int64_t getDailyRewardLast() const { return _dailyRewardLast; }
    int32_t getDailyRewardCounts() const { return _dailyRewardCounts; }

    int getTodayPlaySlotsGameCount() const;
    void setPlaySlotsGameCount(int games);

    // A name the player gives the avatar, new or changed: at most this many bytes.
    static constexpr std::size_t kMaxNameBytes = 64;

    static std::map<int, long> rewardStrToMap(const std::string& text);
    static std::string rewardMapToStr(const std::map<int, long>& rewards);

    const std::map<int32_t, EncryptionData<long>>& getResources() const { return _resources; }

private:
    int32_t _uid = 0;
    unsigned _gameTimerId = 0;
    int64_t _latestPlayTime = 0;
    int64_t _playedTime = 0;
    ProfileInfo* _profile = nullptr;
    std::map<int32_t, EncryptionData<long>> _resources;
    EncryptionData<float> _goods;
    int64_t _sinewCountdown = 0;
    bool _isEnableNotice = true;
    bool _miningGuidFished = false;
    std::map<int32_t, int32_t> _payCount;
    // The last claim in seconds since the epoch; 0 means none so far.
    int64_t _dailyRewardLast = 0;
    // Counts all claims and is not reset by a missed day.
    int32_t _dailyRewardCounts = 0;
};
