/*
 * Counts what the player does on each of the first days after the first start and hands the counts
 * to the stats collector. incCount and setUserLevel ask todayIndex which day it is, drop the call
 * outside the recorded days, and otherwise change that day's record, which getDayData creates on
 * demand. The map of days owns its records: loading fills it, submitData empties it and the
 * destructor frees what is left.
 */
#include "player/StatsInfo.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "engine/Clock.h"
#include "engine/Log.h"
#include "framework/Utils.h"
#include "kit/JsonSink.h"
#include "kit/OutsideValue.h"
#include "kit/StatsCollector.h"

namespace {

int64_t nowSeconds() { return engine::Clock::instance().nowMillis() / 1000; }

constexpr const char* kTag = "stats";

// A saved counter: never below 0, at most what it holds.
int32_t countMember(const rapidjson::Value& value, const char* name) {
    auto it = value.FindMember(name);
    if (it == value.MemberEnd()) return 0;
    return outside::inRange<int32_t>(it->value, 0, std::numeric_limits<int32_t>::max(), kTag, name).value_or(0);
}

// A saved time: from the epoch to now; a first start ahead of the clock would record nothing.
int64_t timeMember(const rapidjson::Value& value, const char* name, int64_t latest) {
    auto it = value.FindMember(name);
    if (it == value.MemberEnd()) return 0;
    // The upper bound is itself kept at 0 or more, so a clock set before the epoch cannot put it
    // below the lower one.
    return outside::inRange<int64_t>(it->value, 0, std::max<int64_t>(latest, 0), kTag, name).value_or(0);
}

}  // namespace

bool StatsDayData::writeJson(JsonSink& out) {
    out.startObject();
    out.member("days", days);
    out.member("elevator", elevator);
    out.member("enter", enter);
    out.member("push", push);
    out.member("video", video);
    out.endObject();
    return true;
}

bool StatsDayData::initWithJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    // Only the first days are ever recorded: a day outside them is the nearest of them.
    auto day = value.FindMember("days");
    std::optional<int32_t> index;
    if (day != value.MemberEnd())
        index = outside::inRange<int32_t>(day->value, 0, StatsInfo::kRecordedDays - 1, kTag, "days");
    // Without a readable day the record has no key for the map, so the caller discards it. A saved
    // day of 45 is not refused: it reads as 29.
    if (!index) return false;
    days = *index;
    elevator = countMember(value, "elevator");
    enter = countMember(value, "enter");
    push = countMember(value, "push");
    video = countMember(value, "video");
    return true;
}

StatsInfo::~StatsInfo() {
    for (auto& [day, data] : _days) delete data;
}

bool StatsInfo::writeJson(JsonSink& out) {
    out.startObject();
    out.member("first_ts", _firstTs);
    out.member("last_ts", _lastTs);
    // An empty map writes no "data" key at all; initWithJson takes a missing one as no days.
    if (!_days.empty()) {
        out.key("data");
        out.startArray();
        for (auto& [day, data] : _days) data->writeJson(out);
        out.endArray();
    }
    out.endObject();
    return true;
}

bool StatsInfo::initWithJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    const int64_t now = nowSeconds();
    _firstTs = timeMember(value, "first_ts", now);
    // Unlike first_ts, which is in seconds, last_ts is a day number, so its bound is today's day
    // number and not the present time.
    _lastTs = timeMember(value, "last_ts", Utils::getDays(static_cast<long>(now)));
    auto list = value.FindMember("data");
    if (list != value.MemberEnd() && list->value.IsArray()) {
        for (auto& item : list->value.GetArray()) {
            auto* day = new StatsDayData();
            // A repeated day keeps its first record.
            if (!day->initWithJson(item) || _days.count(day->days)) {
                delete day;
                continue;
            }
            // The key is the day after it was brought into range: saved days 30 and 45 both become
            // 29, and only the first of them is kept. From here the map owns the record.
            _days[day->days] = day;
        }
    }
    return true;
}

StatsInfo* StatsInfo::fromMember(const rapidjson::Value* member) {
    auto* stats = new StatsInfo();
    // Usage counters are not worth a save: a member that does not read starts them afresh
    // instead of failing the whole load.
    if (member && !stats->initWithJson(*member)) {
        engine::logTag(engine::LogLevel::Warn, "stats", "the save's usage statistics do not read; counting afresh");
        delete stats;
        stats = new StatsInfo();
    }
    return stats;
}

void StatsInfo::setFirstTs(int64_t seconds) {
    _firstTs = seconds;
    _bDirty = true;
}

// Subtracts day numbers, not elapsed seconds: a first start on day 100 and a clock on day 103 give
// 3. The result is negative when the clock stands on a day before the first start, so callers
// check both ends of the range.
int StatsInfo::todayIndex() {
    if (_firstTs == 0) setFirstTs(nowSeconds());
    return Utils::getDays(static_cast<long>(nowSeconds())) - Utils::getDays(static_cast<long>(_firstTs));
}

// Never returns null and does not check the day's range, which is left to the caller. The pointer
// is good only until submitData drops the day.
StatsDayData* StatsInfo::getDayData(int day) {
    auto it = _days.find(day);
    if (it != _days.end()) return it->second;
    auto* data = new StatsDayData(day);
    _days[day] = data;
    return data;
}

void StatsInfo::incCount(int kind, int count) {
    const int today = todayIndex();
    if (today < 0 || today >= kRecordedDays) return;
    StatsDayData* data = getDayData(today);
    switch (kind) {
    case StatsCount_Enter: data->enter = outside::addSaturated(data->enter, count); break;
    case StatsCount_Elevator: data->elevator = outside::addSaturated(data->elevator, count); break;
    case StatsCount_Video: data->video = outside::addSaturated(data->video, count); break;
    case StatsCount_Push: data->push = outside::addSaturated(data->push, count); break;
    default: break;
    }
    _bDirty = true;
}

void StatsInfo::setUserLevel(int level) {
    const int today = todayIndex();
    if (today < 0 || today >= kRecordedDays) return;
    getDayData(today)->level = level;
    _bDirty = true;
}

void StatsInfo::submitData(const StatsDayData& day) {
    // In the order of the names, which a map of them would give.
    const StatsCollector::Member payload[] = {
        {"elevator", std::to_string(day.elevator)}, {"enter", std::to_string(day.enter)},
        {"level", std::to_string(day.level)},       {"push", std::to_string(day.push)},
        {"video", std::to_string(day.video)},
    };
    // Each recorded day has its own event name: day 0 gives 30101 and day 29 gives 30130.
    StatsCollector::getInstance()->onEventInOrder(std::to_string(30101 + day.days), payload);
}

void StatsInfo::submitData() {
    while (!_days.empty()) {
        auto it = _days.begin();
        StatsDayData* day = it->second;
        // The entry leaves the map before its record is deleted, so the map never holds a freed
        // pointer.
        _days.erase(it);
        submitData(*day);
        delete day;
        _bDirty = true;
    }
    const int today = todayIndex();
    const int64_t dayNumber = Utils::getDays(static_cast<long>(nowSeconds()));
    // Any difference counts, so a clock set back to an earlier day sends the event too. The index
    // sent is not limited to the recorded days: on day 45 it is 45.
    if (_lastTs != dayNumber) {
        StatsCollector::getInstance()->onEvent("30001", 0, today, 0, 0);
        _lastTs = dayNumber;
        _bDirty = true;
    }
}
