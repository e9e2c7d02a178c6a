#pragma once

#include <cstdint>
#include <vector>

#include "config/AchievementCfg.h"
#include "kit/InlineVector.h"
#include "framework/ModelBaseInfo.h"
#include "progress/AchievementStatus.h"

// The progress of one chain of achievement or task levels: the current level, one counter per
// condition of it, and the state.
class AchievementProgressInfo : public ModelBaseInfo {
public:
    // A level has one condition, a few have two: their counters fit in the record.
    using Counters = InlineVector<int32_t, 2>;

    AchievementProgressInfo() = default;
    ~AchievementProgressInfo() override = default;

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override;
    // Reads "state", "progress" and "finishedCount"; the level is left to the caller.
    bool initWithJson(const rapidjson::Value& value) override;
    // The same, then the level is the chain's at "progress" (std::out_of_range past its end). The
    // counters are fitted to the level's conditions: a short saved list starts the missing ones
    // at their start values.
    bool initWithJson(const rapidjson::Value& value, const std::vector<AchievementCfg*>& chain);
    void initWithConfigure(AchievementCfg* cfg);

    void updateProgress(int index, int value, bool flag);
    bool getIsConditionFinish(int index) const;
    void setUnderway();
    void receiveReward();
    void setToNextProgress();
    // Moves to the next level without starting it: it waits, locked, for its floors.
    void setToNextProgressLocked();
    bool getIsUnderway() const { return state == AchievementState_Underway || state == AchievementState_Finished; }

    AchievementCfg* getCfg() const { return cfg; }
    AchievementState getState() const { return state; }
    uint64_t getProgress() const { return progress; }
    const Counters& getValues() const { return values; }

    AchievementCfg* cfg = nullptr;
    uint64_t progress = 0;
    Counters values;
    AchievementState state = AchievementState_Locked;

private:
    void post(AchievementProgressStatus code, AchievementCfg* level);
    void moveToNext();
};
