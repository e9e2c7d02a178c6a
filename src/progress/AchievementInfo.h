#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/ModelBaseInfo.h"
#include "framework/NodeReserve.h"
#include "progress/AchievementProgressInfo.h"

// The achievement and task model: one progress record per configured chain and per random task,
// and the random-task generator. Saved under "achievement"; the random task's own level lives in
// "randomTask.json" beside the save.
class AchievementInfo : public ModelBaseInfo {
public:
    static constexpr const char* kRandomTaskFile = "randomTask.json";
    // Formatted descriptions keep at most this many bytes, cut at a character boundary.
    static constexpr std::size_t kDescriptionBytes = 127;

    AchievementInfo() = default;
    ~AchievementInfo() override;
    AchievementInfo(const AchievementInfo&) = delete;
    AchievementInfo& operator=(const AchievementInfo&) = delete;

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override;
    bool initWithJson(const rapidjson::Value& value) override;
    void initWithConfigure();

    void updateAchievementProgress(AchievementProgressInfo* record);
    void unlockAchievements();
    void unlockAchievement(AchievementProgressInfo* record);
    void receiveReward(AchievementProgressInfo* record);

    bool getIsFinishedAnyAchievement(int group) const;
    bool getIsGroupHaveFinishedAchievement(int group) const { return getIsFinishedAnyAchievement(group); }
    std::vector<AchievementProgressInfo*> getAchievementsByGroup(int group);
    std::vector<int> getCurrentAchievementGroups() const;
    int getFinishedAchievementCount() const;

    // Arms the one-shot timer of the next random task unless one exists.
    void startGenerateRandomTask();
    // Scales a copied template to the tower; false when it cannot be used now.
    bool setRandomCfgCondtion(AchievementCfg* level);

    // The records by chain key, each held in its entry: it stays where it is until its key goes.
    using Records = std::map<int, AchievementProgressInfo, std::less<int>,
                             NodeAllocator<std::pair<const int, AchievementProgressInfo>>>;
    Records& getRecords() { return _records; }
    const Records& getRecords() const { return _records; }
    AchievementProgressInfo* getRecord(int key);
    const std::map<int, std::vector<AchievementCfg*>>& getRandomTasks() const { return _randomTasks; }
    int getRandomTaskTimer() const { return _randomTimer; }
    bool hasRandomTask() const;

    static std::string randomTaskPath();
    static int floorCount();
    // The formatted description cut to kDescriptionBytes.
    static std::string clipDescription(std::string text);

private:
    void generateRandomTask();
    void loadRandomTasks();
    void addFreshChains();
    void dropRandomLevels(int key);
    // The records' block holds one for each chain a record can stand on now.
    void reserveRecords();

    // The entry of a new record under a key not held yet, placed before at.
    Records::iterator addRecord(Records::iterator at, int key);

    // Declared before the records it holds, so that it goes after them.
    NodeReserve _recordMemory;
    Records _records{Records::allocator_type(&_recordMemory)};
    int _randomTimer = 0;
    std::map<int, std::vector<AchievementCfg*>> _randomTasks;
};
