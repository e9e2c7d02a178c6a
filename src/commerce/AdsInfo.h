#pragma once

#include <cstdint>
#include <map>

#include "framework/AdsService.h"
#include "framework/ModelBaseInfo.h"

class AdsPointCfg;

// Ad kinds; the numbers are the ad-point table's "type".
enum AdsStyles : int {
    AdsStyles_Video = 1,
    AdsStyles_Interstitial = 2,
};

// The counted ad shows of the player: per run, per day and ever, the last time per point, and
// the owned items that switch a kind of ad off. Saved as the member "ads".
class AdsInfo : public ModelBaseInfo {
public:
    AdsInfo() = default;

    JsonValuePtr getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) override { return writtenValue(allocator); }
    bool writeJson(JsonSink& out) override;
    bool initWithJson(const rapidjson::Value& value) override;

    int getItemCount(int style) const;
    int getCountWithId(int point) const;
    // Counted shows of the current day only: counts of an earlier day read as 0.
    int getDayCountWithId(int point) const;
    int getTotalCountWithId(int point) const;
    int64_t getLastTsWithId(int point) const;

    int getCountWithStyle(int style) const;
    int getDayCountWithStyle(int style) const;
    int getTotalCountWithStyle(int style) const;
    int64_t getLastTsWithStyle(int style) const;

    static AdsPointCfg* getAdsPointCfg(int point);

    void incCount(int point);
    void addItem(int style);

    int64_t getLastDay() const { return _lastDay; }

private:
    // Drops the day counts once the last counted show lies on an earlier day.
    void rollDay();
    template <class Fn>
    int sumWithStyle(int style, Fn&& count) const;

    int64_t _lastDay = 0;
    std::map<int, int64_t> _lastTs;
    std::map<int, int> _runCounts;
    std::map<int, int> _dayCounts;
    std::map<int, int> _totals;
    std::map<int, int> _items;
};
