/*
 * Fills the mining records from parsed JSON by walking an object's members and matching their
 * names, so member order is free and unknown names are skipped. An absent member leaves its field
 * as it was, and so does a value that is not an object. A repeated scalar member ends with its
 * last value, while the maps filled by readIntMap and the reward boxes keep the first entry of a
 * key. Every initWithJson here returns 0 on each path, so the answer does not tell a filled record
 * from an untouched one.
 */
#include "config/MiningCfg.h"

#include "config/CfgJson.h"

using namespace cfgjson;

namespace {

// emplace never replaces an entry: {"5": 10, "5": 20} gives 5 → 10, and a call on a map that is
// already filled adds new keys but leaves the old values.
void readIntMap(std::map<int, int>& map, const Value& v) {
    if (!v.IsObject()) return;
    for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) map.emplace(key(m->name), toInt(m->value));
}

}  // namespace

int MineralCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        if (isName(it->name, "id")) id = toInt(it->value);
        else if (isName(it->name, "hp")) hp = toInt(it->value);
        else if (isName(it->name, "p")) p = toInt(it->value);
    }
    return 0;
}

// The settings lie one level down, and the names of the groups holding them are not looked at:
// {"a": {"capacity_init": 10}, "b": {"capacity_up": 5}} fills one record with 10 and 5. Members
// that are not objects are passed over.
int MiningCapacityCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& group = it->value;
        if (!group.IsObject()) continue;
        for (auto m = group.MemberBegin(); m != group.MemberEnd(); ++m) {
            if (isName(m->name, "capacity_init")) capacity_init = toInt(m->value);
            else if (isName(m->name, "capacity_up")) capacity_up = toInt(m->value);
            else if (isName(m->name, "cost")) appendArray(cost, m->value, toInt);
        }
    }
    return 0;
}

int MiningCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "mineralRowCount")) mineralRowCount = toInt(v);
        else if (isName(n, "catchMinerMax")) catchMinerMax = toInt(v);
        else if (isName(n, "minerScoopFrame")) minerScoopFrame = toFloat(v);
        else if (isName(n, "minerRestProbability")) appendArray(minerRestProbability, v, toInt);
        else if (isName(n, "minerRestTime")) minerRestTime = toFloat(v);
        else if (isName(n, "minerSleepProbability")) appendArray(minerSleepProbability, v, toInt);
        else if (isName(n, "minerScoopValue")) appendArray(minerScoopValue, v, toInt);
        else if (isName(n, "minerAutoSpeed")) appendArray(minerAutoSpeed, v, toInt);
        else if (isName(n, "p_box")) {
            // The index expression creates the row for a key before its array is read, so each
            // member of "p_box" has an entry, and a repeated key goes on with the same row.
            if (v.IsObject())
                for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m)
                    appendArray(p_box[key(m->name)], m->value, toInt);
        } else if (isName(n, "stoneEnergy")) stoneEnergy = toInt(v);
        else if (isName(n, "timeEnergy")) timeEnergy = toInt(v);
        else if (isName(n, "needEnergy")) appendArray(needEnergy, v, toInt);
    }
    return 0;
}

MiningRewardCfg::~MiningRewardCfg() {
    for (auto& [w, r] : box) delete r;
}

int MiningRewardCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "deep")) deep = toInt(v);
        else if (isName(n, "gold")) readIntMap(gold, v);
        else if (isName(n, "box_auto")) readIntMap(box_auto, v);
        else if (isName(n, "box_tip")) readIntMap(box_tip, v);
        else if (isName(n, "box")) {
            if (!v.IsObject()) continue;
            for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) {
                const int weight = key(m->name);
                // Tested before the allocation, because emplace would refuse a second reward of
                // the same weight and leave it without an owner. Two rewards can therefore not
                // share a weight within one record.
                if (box.count(weight)) continue;
                auto* r = new RewardCfg;
                r->initWithJson(m->value);
                box.emplace(weight, r);
            }
        }
    }
    return 0;
}

// Leaves id alone: the JSON member "id" is not among the names matched here, so whoever holds the
// record must set it.
int MiningToolCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "name")) name = toText(v);
        else if (isName(n, "des")) appendArray(des, v, toText);
        else if (isName(n, "promote")) appendArray(promote, v, toText);
        else if (isName(n, "num")) appendArray(num, v, toInt);
        else if (isName(n, "cost")) appendArray(cost, v, toInt);
        else if (isName(n, "icon")) appendArray(icon, v, toText);
    }
    return 0;
}
