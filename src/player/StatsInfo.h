#pragma once

#include <cstdint>
#include <map>

#include "framework/ModelBaseInfo.h"

enum StatsCountType : int {
    StatsCount_Enter = 0,
    StatsCount_Elevator = 1,
    StatsCount_Video = 2,
    StatsCount_Push = 3,
};

// One day's usage counters, reported at the next start-up.
class StatsDayData : public ModelBaseInfo {
public:
    StatsDayData() = default;
    explicit StatsDayData(int32_t day) : days(day) {}

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override;
    bool initWithJson(const rapidjson::Value& value) override;

    int32_t days = -1;
    int32_t enter = 0;
    // The tower's floor count, set at start-up; not saved.
    int32_t level = 0;
    int32_t elevator = 0;
    int32_t video = 0;
    int32_t push = 0;
};

// Per-day usage counters of the first 30 days after the first start, and the day of the last
// daily event; the member "stats" of the save.
class StatsInfo : public ModelBaseInfo {
public:
    static constexpr int kRecordedDays = 30;

    StatsInfo() = default;
    ~StatsInfo() override;
    StatsInfo(const StatsInfo&) = delete;
    StatsInfo& operator=(const StatsInfo&) = delete;

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override;
    bool initWithJson(const rapidjson::Value& value) override;
    // The model of a save's "stats" member; fresh for none, and for one that does not read.
    static StatsInfo* fromMember(const rapidjson::Value* member);

    void setFirstTs(int64_t seconds);
    int32_t getFirstTs() const { return static_cast<int32_t>(_firstTs); }
    int64_t getLastTs() const { return _lastTs; }
    StatsDayData* getDayData(int day);
    void incCount(int kind, int count = 1);
    void setUserLevel(int level);
    // Reports and drops every stored day, then sends the day's "30001" once.
    void submitData();
    static void submitData(const StatsDayData& day);

    // Today's index counted from the first start's day (first_ts set to now when still 0).
    int todayIndex();
    const std::map<int, StatsDayData*>& getDays() const { return _days; }

private:
    int64_t _firstTs = 0;
    int64_t _lastTs = 0;
    std::map<int, StatsDayData*> _days;
};
