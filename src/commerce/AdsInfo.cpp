/*
 * Counts ad shows per ad point and keeps the numbers that ad limits are checked against. incCount
 * raises the run, day and total counts of a point together and stamps the time. The getters by
 * style add up the getters by point over the configured ad points. The day counts hold only while
 * _lastDay falls on today, so loading, reading and counting each test that. Loading takes each
 * entry separately, so one bad value does not lose the rest.
 */
#include "commerce/AdsInfo.h"

#include <algorithm>
#include <limits>
#include <string>

#include "config/Configures.h"
#include "engine/Clock.h"
#include "framework/Utils.h"
#include "kit/OutsideValue.h"

namespace {

// Integer division drops the fraction: 1999 ms gives 1. Both _lastTs and _lastDay hold seconds
// from here.
int64_t nowSeconds() { return engine::Clock::instance().nowMillis() / 1000; }

// Looks up with find because operator[] would insert a zero entry for every point asked about, and
// writeMap would then save it.
template <class V>
int valueOr0(const std::map<int, V>& map, int key) {
    auto it = map.find(key);
    return it == map.end() ? 0 : static_cast<int>(it->second);
}

// JSON member names are strings, so an entry 3 -> 7 is written as "3":7. Values widen to int64_t,
// which lets counts and times share this template.
template <class V>
void writeMap(JsonSink& out, const char* name, const std::map<int, V>& map) {
    out.key(name);
    out.startObject();
    for (const auto& [key, value] : map) out.member(std::to_string(key), static_cast<int64_t>(value));
    out.endObject();
}

// Counts are never negative: the limits compare against them; a time from before the epoch would
// overflow the interval's subtraction. Mended values are logged.
void readMap(const rapidjson::Value& object, std::map<int, int>& map, const char* member) {
    if (!object.IsObject()) return;
    for (auto& m : object.GetObject()) {
        auto count = outside::inRange<int>(m.value, 0, std::numeric_limits<int>::max(), "ads", member);
        if (!count) continue;
        // emplace keeps the first entry when two names translate to the same id.
        map.emplace(Utils::translate<int>(std::string(m.name.GetString(), m.name.GetStringLength())), *count);
    }
}

// The same reading for times, which need the full 64-bit range instead of int's.
void readMap(const rapidjson::Value& object, std::map<int, int64_t>& map, const char* member) {
    if (!object.IsObject()) return;
    for (auto& m : object.GetObject()) {
        auto time = outside::inRange<int64_t>(m.value, 0, std::numeric_limits<int64_t>::max(), "ads", member);
        if (!time) continue;
        map.emplace(Utils::translate<int>(std::string(m.name.GetString(), m.name.GetStringLength())), *time);
    }
}

}  // namespace

// The run counts are left out on purpose of their meaning: they start from nothing in a newly
// loaded object.
bool AdsInfo::writeJson(JsonSink& out) {
    out.startObject();
    out.member("last_day", static_cast<int64_t>(_lastDay));
    writeMap(out, "total", _totals);
    writeMap(out, "last_ts", _lastTs);
    writeMap(out, "day_count", _dayCounts);
    writeMap(out, "item", _items);
    out.endObject();
    return true;
}

// Returns false only when the value is no object, and then changes nothing. Unknown members are
// skipped.
bool AdsInfo::initWithJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    for (auto& m : value.GetObject()) {
        const std::string name(m.name.GetString(), m.name.GetStringLength());
        if (name == "last_day") {
            if (auto day =
                    outside::inRange<int64_t>(m.value, 0, std::numeric_limits<int64_t>::max(), "ads", "last_day"))
                _lastDay = *day;
        } else if (name == "total") {
            readMap(m.value, _totals, "total");
        } else if (name == "last_ts") {
            readMap(m.value, _lastTs, "last_ts");
        } else if (name == "day_count") {
            readMap(m.value, _dayCounts, "day_count");
        } else if (name == "item") {
            readMap(m.value, _items, "item");
        }
    }
    // Tested after the loop because members may come in any order: day_count can be read before
    // the last_day that decides whether it still counts.
    if (!Utils::isToday(static_cast<long>(_lastDay))) _dayCounts.clear();
    return true;
}

int AdsInfo::getItemCount(int style) const { return valueOr0(_items, style); }
int AdsInfo::getCountWithId(int point) const { return valueOr0(_runCounts, point); }
// Tests the day itself, so after midnight it reads 0 even though the old counts stay in the map
// until rollDay runs.
int AdsInfo::getDayCountWithId(int point) const {
    return Utils::isToday(static_cast<long>(_lastDay)) ? valueOr0(_dayCounts, point) : 0;
}
int AdsInfo::getTotalCountWithId(int point) const { return valueOr0(_totals, point); }
int64_t AdsInfo::getLastTsWithId(int point) const {
    auto it = _lastTs.find(point);
    return it == _lastTs.end() ? 0 : it->second;
}

// Null when the table is not loaded or lacks the point, so callers must check. The record belongs
// to the table.
AdsPointCfg* AdsInfo::getAdsPointCfg(int point) {
    if (!Configures::adsPoint) return nullptr;
    auto it = Configures::adsPoint->find(point);
    return it == Configures::adsPoint->end() ? nullptr : it->second;
}

// Walks the configured points, not the counted ones, so counts of a point no longer in the table
// are ignored. With points 1 and 4 of the style asked for and counts 2 and 3, the sum is 5. Loaded
// counts may reach int's maximum, hence addSaturated instead of a plain +.
template <class Fn>
int AdsInfo::sumWithStyle(int style, Fn&& count) const {
    int sum = 0;
    if (!Configures::adsPoint) return 0;
    for (const auto& [id, cfg] : *Configures::adsPoint)
        if (cfg && cfg->type == style) sum = outside::addSaturated(sum, count(id));
    return sum;
}

int AdsInfo::getCountWithStyle(int style) const {
    return sumWithStyle(style, [this](int id) { return getCountWithId(id); });
}
int AdsInfo::getDayCountWithStyle(int style) const {
    return sumWithStyle(style, [this](int id) { return getDayCountWithId(id); });
}
int AdsInfo::getTotalCountWithStyle(int style) const {
    return sumWithStyle(style, [this](int id) { return getTotalCountWithId(id); });
}
// The latest time of the style's points, not a sum; 0 means that none has a counted show.
int64_t AdsInfo::getLastTsWithStyle(int style) const {
    int64_t last = 0;
    if (!Configures::adsPoint) return 0;
    for (const auto& [id, cfg] : *Configures::adsPoint)
        if (cfg && cfg->type == style) last = std::max(last, getLastTsWithId(id));
    return last;
}

void AdsInfo::rollDay() {
    if (!Utils::isToday(static_cast<long>(_lastDay))) _dayCounts.clear();
}

void AdsInfo::incCount(int point) {
    // A run that passes midnight starts the new day's limits instead of carrying yesterday's.
    rollDay();
    // Read once, so that the point's last time and _lastDay agree.
    const int64_t now = nowSeconds();
    // If yesterday left 5 in both day and total, rollDay has emptied the day map by now, so they
    // become 1 and 6. A point not yet counted starts from the 0 that operator[] inserts.
    for (auto* counts : {&_runCounts, &_dayCounts, &_totals})
        (*counts)[point] = outside::addSaturated((*counts)[point], 1);
    _lastTs[point] = now;
    // Must follow rollDay: set earlier, it would make yesterday's counts look like today's and
    // they would not be cleared.
    _lastDay = now;
    ModelBaseInfo::_bDirty = true;
}

void AdsInfo::addItem(int style) {
    _items[style] = outside::addSaturated(_items[style], 1);
    ModelBaseInfo::_bDirty = true;
}
