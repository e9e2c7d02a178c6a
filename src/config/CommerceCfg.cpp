/*
 * Fills the records for priced points, adverts, daily rewards, slots, items and props from parsed
 * JSON. Each reader walks the members of its object in file order, takes the ones it knows by
 * exact name and passes over the rest; a value that is not an object leaves the record as it was.
 * Nested records are made with new and deleted by the destructor of the record that holds them.
 * Prices are turned into text while they are read, with the text table if it is loaded, so the
 * texts have to come first.
 */
#include "config/CommerceCfg.h"

#include <cstdio>
#include <string_view>

#include "config/CfgJson.h"
#include "config/ConfigLog.h"
#include "config/Configures.h"

using namespace cfgjson;

namespace {

// Matched character by character, so a form that says "%0.2f" or "%.1f" does not contain it.
constexpr std::string_view kPricePlaceholder = "%.2f";

// Replaces the list: the old rewards are deleted first, so a repeated member leaves the rewards of
// its last value, and a value that is no array leaves none. Each element gives one record, even
// one that is not an object.
void readRewards(std::vector<RewardCfg*>& list, const Value& v) {
    for (RewardCfg* r : list) delete r;
    list.clear();
    if (!v.IsArray()) return;
    list.reserve(v.Size());
    for (const auto& e : v.GetArray()) {
        auto* r = new RewardCfg;
        r->initWithJson(e);
        list.push_back(r);
    }
}

// Adds to what the map holds, so two members of the same name are joined. The map key is the
// member name read as a number, not the record's own id: "7" and "07" are one key.
void readPoints(std::map<int, IAPPointCfg*>& map, const Value& v) {
    if (!v.IsObject()) return;
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
        const int id = key(m->name);
        if (map.count(id)) continue;  // the first point of an id stays
        auto* p = new IAPPointCfg;
        p->initWithJson(m->value);
        map.emplace(id, p);
    }
}

// Deletes the old point and returns the new one, which the caller has to store in the same
// pointer. A null value still gives a point, with its defaults, so a pointer left null means that
// the member was absent.
IAPPointCfg* readPoint(IAPPointCfg* old, const Value& v) {
    delete old;
    auto* p = new IAPPointCfg;
    p->initWithJson(v);
    return p;
}

}  // namespace

IAPPointCfg::~IAPPointCfg() {
    for (RewardCfg* r : reward) delete r;
}

// With a cost of 6 the amount is "6.00"; a form "US$%.2f" gives "US$6.00", and a missing or
// unusable form gives the amount after the full-width yen sign. The largest float has 39 digits
// before the point, so 64 bytes hold it.
std::string configuredPriceText(float cost) {
    char amount[64] = {0};
    std::snprintf(amount, sizeof amount, "%0.2f", static_cast<double>(cost));
    if (Configures::infos) {
        auto it = Configures::infos->find(static_cast<InfoKey>(kTextPriceForm));
        if (it != Configures::infos->end()) {
            // The text is data: only its one placeholder is filled, nothing of it reaches printf.
            const std::string& form = it->second;
            const std::size_t at = form.find(kPricePlaceholder);
            // The first percent sign has to be the placeholder's own, and none may follow it:
            // "100% %.2f" fails the first test and "%.2f%%" the second.
            const bool usable = at != std::string::npos && form.find('%') == at &&
                                form.find('%', at + kPricePlaceholder.size()) == std::string::npos;
            if (usable) return form.substr(0, at) + amount + form.substr(at + kPricePlaceholder.size());
            configLogDataError("configures/config_info.json", "21210", "a price text wants one %.2f and no other %");
        }
    }
    return std::string("\xEF\xBF\xA5") + amount;
}

int IAPPointCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "id")) id = toInt(v);
        else if (isName(n, "cost")) {
            // The text is built once and stored. A point without a cost member keeps it empty, and
            // a text table changed later does not reach it unless the point is read again.
            cost = toFloat(v);
            priceText = configuredPriceText(cost);
        } else if (isName(n, "name")) name = toText(v);
        else if (isName(n, "des")) des = toText(v);
        else if (isName(n, "reward")) readRewards(reward, v);
        else if (isName(n, "code")) code = toText(v);
        else if (isName(n, "interval")) interval = toInt64(v);
    }
    return 0;
}

IAPCfg::~IAPCfg() {
    for (auto& [k, p] : diamond) delete p;
    for (auto& [k, p] : free) delete p;
    delete novice;
    delete discount;
}

int IAPCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "diamond")) readPoints(diamond, v);
        else if (isName(n, "free")) readPoints(free, v);
        else if (isName(n, "novice")) novice = readPoint(novice, v);
        else if (isName(n, "discount")) discount = readPoint(discount, v);
        else if (isName(n, "addition")) {
            // emplace keeps the first number of a key: {"1": 5, "01": 8} gives 5 for key 1. A
            // repeated member adds its new keys to the ones already held.
            if (v.IsObject())
                for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) addition.emplace(key(m->name), toInt(m->value));
        }
    }
    return 0;
}

// uploadData is a number in the file: 1 or more turns it on, while 0, a negative or a JSON true,
// which toInt reads as 0, leaves it off.
int AdsPointCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "id")) id = toInt(v);
        else if (isName(n, "type")) type = toInt(v);
        else if (isName(n, "maxTimesPerGame")) maxTimesPerGame = toInt(v);
        else if (isName(n, "maxTimes")) maxTimes = toInt(v);
        else if (isName(n, "interval")) interval = toInt(v);
        else if (isName(n, "rate")) rate = toInt(v);
        else if (isName(n, "arg")) arg = toInt(v);
        else if (isName(n, "desc")) desc = toText(v);
        else if (isName(n, "uploadData")) uploadData = toInt(v) > 0;
    }
    return 0;
}

DailyRewardCfg::~DailyRewardCfg() {
    for (RewardCfg* r : rewards) delete r;
}

int DailyRewardCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        if (isName(it->name, "day")) day = toInt(it->value);
        else if (isName(it->name, "desc")) desc = toText(it->value);
        else if (isName(it->name, "rewards")) readRewards(rewards, it->value);
    }
    return 0;
}

int SlotsItemType::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& v = it->value;
        if (isName(it->name, "cfgid")) cfgid = toInt(v);
        else if (isName(it->name, "type")) type = toInt(v);
        else if (isName(it->name, "count")) {
            if (v.IsObject())
                for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) count.emplace(key(m->name), toInt(m->value));
        }
    }
    return 0;
}

SlotsCfg::~SlotsCfg() {
    for (SlotsItemType* s : must) delete s;
    for (SlotsItemType* s : rand) delete s;
}

void SlotsCfg::initGroupJson(const Value& column) {
    if (!column.IsObject()) return;
    for (auto it = column.MemberBegin(); it != column.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "maxpseed")) appendArray(maxpseed, v, toInt);
        else if (isName(n, "speedup")) appendArray(speedup, v, toInt);
        else if (isName(n, "speeddown")) appendArray(speeddown, v, toInt);
        else if (isName(n, "duration")) appendArray(duration, v, toFloat);
    }
}

void SlotsCfg::initItemJson(const Value& array, std::vector<SlotsItemType*>& out) {
    if (!array.IsArray()) return;
    if (out.empty()) out.reserve(array.Size());
    for (const auto& e : array.GetArray()) {
        auto* s = new SlotsItemType;
        s->initWithJson(e);
        out.push_back(s);
    }
}

int SlotsCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "list")) list = toInt(v);
        else if (isName(n, "timespan")) timespan = toFloat(v);
        else if (isName(n, "must_n")) must_n = toInt(v);
        else if (isName(n, "rand_n")) rand_n = toInt(v);
        else if (isName(n, "cost_d")) {
            // The 0 put in first moves the file's numbers up by one: [10, 20] becomes [0, 10, 20],
            // so the first play finds 10 at position 1. A repeated member starts again, where the
            // other lists of the record grow.
            cost_d.assign(1, 0);
            appendArray(cost_d, v, toInt);
        } else if (isName(n, "column")) initGroupJson(v);
        else if (isName(n, "must")) initItemJson(v, must);
        else if (isName(n, "rand")) initItemJson(v, rand);
    }
    return 0;
}

int ItemCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        if (isName(n, "id")) id = toInt(it->value);
        else if (isName(n, "effect")) effect = toInt(it->value);
        else if (isName(n, "num")) num = toInt(it->value);
        else if (isName(n, "time")) time = toInt(it->value);
    }
    return 0;
}

// income and upgarde append, so a repeated member makes the list longer, while a repeated number
// or text takes the last value.
int PropCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "name")) name = toText(v);
        else if (isName(n, "id")) id = toInt(v);
        else if (isName(n, "num")) num = toInt(v);
        else if (isName(n, "des")) des = toText(v);
        else if (isName(n, "diamond")) diamond = toInt(v);
        else if (isName(n, "effect")) effect = toInt(v);
        else if (isName(n, "time")) time = toInt(v);
        else if (isName(n, "income")) appendArray(income, v, toInt);
        else if (isName(n, "upgarde")) appendArray(upgarde, v, toInt);
    }
    return 0;
}
