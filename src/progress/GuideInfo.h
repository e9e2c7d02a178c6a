#pragma once

#include <map>
#include <string>
#include <vector>

#include "config/AchievementCfg.h"
#include "config/SystemCfg.h"
#include "framework/ModelBaseInfo.h"
#include "framework/NodeReserve.h"

class ResidentInfo;

// One tutorial sequence: its current step and how often it has run or been dismissed.
class GuideStepInfo : public ModelBaseInfo {
public:
    GuideStepInfo() = default;
    ~GuideStepInfo() override = default;

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override;
    // "cfgId" names the sequence (std::out_of_range when it is not configured); the sequence
    // starts again at its first step.
    bool initWithJson(const rapidjson::Value& value) override;
    void initWithConfigure(const std::vector<GuideStepCfg*>& steps);
    // The sequence of that id, at its first step.
    void initWithSequence(int id);
    // The same, given the sequence's steps (not empty).
    void initWithSequence(int id, const std::vector<GuideStepCfg*>& steps);

    bool execNext();
    void setExecuted();
    void setFinished();
    // Its runs reached the current step's "times".
    bool getIsUsedUp() const { return cfg && repeat >= cfg->times; }

    GuideStepCfg* getCfg() const { return cfg; }
    int getSequenceId() const { return sequence; }
    int getRepeat() const { return repeat; }

    GuideStepCfg* cfg = nullptr;
    int repeat = 0;

private:
    friend class GuideInfo;
    // The saved "repeat", once the sequence is known.
    void readRepeat(const rapidjson::Value& value);

    int sequence = 0;
    GuideStepCfg* first = nullptr;
};

// The tutorial model: one record per configured sequence, the running one, and the count of
// sequences used up; also the random names and starting avatars offered for a new profile.
// Saved under "guideStep".
class GuideInfo : public ModelBaseInfo {
public:
    GuideInfo() = default;
    ~GuideInfo() override;
    GuideInfo(const GuideInfo&) = delete;
    GuideInfo& operator=(const GuideInfo&) = delete;

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override;
    bool initWithJson(const rapidjson::Value& value) override;
    void initWithConfigure();
    // What a model of the configured sequences, every one set finished, saves; built from the
    // tables without making that model.
    static rapidjson::Value allFinishedValue(rapidjson::MemoryPoolAllocator<>& allocator);

    void startGuide(GuideStepInfo* sequence) { executing = sequence; }
    GuideStepInfo* executeNextStep();
    void removeExecutingStep();

    std::string getRandomUserName() const;
    std::vector<ResidentInfo*>& getUserResidents(GenderType gender);
    void clearUserResidents();

    // Every sequence used up.
    bool getIsFinished() const { return finished >= static_cast<int>(steps.size()); }
    // Every sequence set used up, for a player who skips the tutorial.
    void setAllFinished();
    GuideStepInfo* getExecuting() const { return executing; }
    GuideStepInfo* getSequence(int id);

private:
    // Declared before the sequences it holds, so that it goes after them.
    NodeReserve _stepMemory;

public:
    int finished = 0;
    // The sequences by id, each held in its entry: it stays where it is until its id goes.
    using Steps = std::map<int, GuideStepInfo, std::less<int>, NodeAllocator<std::pair<const int, GuideStepInfo>>>;
    Steps steps{Steps::allocator_type(&_stepMemory)};
    GuideStepInfo* executing = nullptr;

private:
    void addFreshSequences();
    void reserveSteps();
    // The entry of a new sequence under an id not held yet, placed before at.
    Steps::iterator addStep(Steps::iterator at, int id);

    std::map<GenderType, std::vector<ResidentInfo*>> _avatars;
};
