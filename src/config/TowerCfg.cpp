/*
 * Turns JSON objects into the records of the tower and elevator tables. Each initWithJson walks
 * the members of its object once, picks the field by member name and converts the value; unknown
 * names are skipped, fields without a member keep what they had, and the result is 0 even when the
 * input is no object. Two Fascia records read their base part from a nested "detail" object first.
 * ShopCooperationCfg looks floors up in Configures::floors while it reads, so what it links to
 * depends on that table's content at that moment.
 */
#include "config/TowerCfg.h"

#include "config/CfgJson.h"
#include "config/CheckedMap.h"
#include "config/Configures.h"

using namespace cfgjson;

namespace {

// Lists indexed by shop level: element 0 is 0 and array element i sits at i + 1.
std::vector<int64_t> levelList(const Value& v) {
    // An array [5, 8] becomes {0, 5, 8}, so level 1 reads 5 and level 2 reads 8 without
    // subtracting one at each use.
    std::vector<int64_t> out;
    // Size() may be asked of an array only, as RapidJSON asserts on other types; for those, room
    // for the leading 0 is enough.
    out.reserve(1 + (v.IsArray() ? v.Size() : 0));
    out.push_back(0);
    appendArray(out, v, toInt64);
    return out;
}

// Returns a reference, so the fallback is a static that outlives the call. It is an empty object
// rather than null: the readers then pass their IsObject test, find no members and leave the
// defaults in place.
const Value& detailOf(const Value& json) {
    static const Value empty(rapidjson::kObjectType);
    const Value* d = find(json, "detail");
    return d ? *d : empty;
}

}  // namespace

// MemberBegin asserts on a value that is no object, hence the early return. The scalar fields are
// plainly assigned, so when a name occurs twice the later member wins. goods, time and gold go
// through levelList and are read by shop level; exhibition and cost are read without that leading
// 0.
void FloorCfg::readMembers(const Value& json) {
    if (!json.IsObject()) return;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "id")) id = toInt(v);
        else if (isName(n, "name")) name = toText(v);
        else if (isName(n, "industry")) {
            // Both fields take the same value here. They differ only when the member is absent:
            // industry then stays at its default 1 and industryCopy at 0.
            industry = toInt(v);
            industryCopy = toInt(v);
        } else if (isName(n, "unlock")) unlock = toInt(v);
        else if (isName(n, "cost_type")) cost_type = toInt(v);
        else if (isName(n, "cost_num")) cost_num = toInt64(v);
        else if (isName(n, "goods")) goods = levelList(v);
        else if (isName(n, "time")) time = levelList(v);
        else if (isName(n, "gold")) gold = levelList(v);
        else if (isName(n, "exhibition")) exhibition = readArray<int>(v, toInt);
        else if (isName(n, "capacity_init")) capacity_init = toInt64(v);
        else if (isName(n, "capacity_up")) capacity_up = toInt64(v);
        else if (isName(n, "cost")) cost = readArray<int64_t>(v, toInt64);
    }
}

// The integer division leaves the digits above the last four: id 20013 gives 2. Results outside
// the list change nothing, so on a fresh record id 30005 (3) or id 812 (0) leaves kind at its
// default 4.
void FloorCfg::deriveKind() {
    const int k = id / 10000;
    if (k == 1 || k == 2 || k == 4 || k == 5 || k == 6 || k == 7) kind = k;
}

// The kind is worked out after the whole object is read, because "id" may stand anywhere among the
// members.
int FloorCfg::initWithJson(const Value& json) {
    readMembers(json);
    deriveKind();
    return 0;
}

// Only the nested object counts for this record; floor members placed beside "detail" are not
// read.
int FasciaFloorCfg::initWithJson(const Value& json) { return FloorCfg::initWithJson(detailOf(json)); }

// Four of the rates are stored as quotients with the JSON number as divisor: exchange_gold 6
// becomes 0.6 / 6 = 0.1, exchange_goods 4 becomes 1 / 4 = 0.25, completion 3 becomes 0.2 and hurry
// 4 becomes 0.2. The exchange rates convert the divisor with toInt, the other two divide in double
// and narrow at the end. The e_ values are taken as they are.
int BuildingCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "id")) id = toInt(v);
        else if (isName(n, "time")) time = toInt64(v);
        else if (isName(n, "exchange_gold")) exchange_gold = 0.6F / static_cast<float>(toInt(v));
        else if (isName(n, "exchange_goods")) exchange_goods = 1.0F / static_cast<float>(toInt(v));
        else if (isName(n, "completion")) completion = static_cast<float>(static_cast<double>(0.6F) / toDouble(v));
        else if (isName(n, "hurry")) hurry = static_cast<float>(static_cast<double>(0.8F) / toDouble(v));
        else if (isName(n, "recruit")) recruit = toInt(v);
        else if (isName(n, "e_gold")) e_gold = toFloat(v);
        else if (isName(n, "e_goods")) e_goods = toFloat(v);
        else if (isName(n, "e_diamond")) e_diamond = toFloat(v);
        else if (isName(n, "stuff_p")) stuff_p = toInt(v);
    }
    return 0;
}

int BuildNewFloorCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        if (isName(it->name, "id")) id = toInt(it->value);
        else if (isName(it->name, "gold")) gold = toInt64(it->value);
    }
    return 0;
}

// percent becomes true only for the JSON literal true; a number 1 or a text "true" gives false.
int DecorateCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "id")) id = toInt(v);
        else if (isName(n, "type")) type = toInt(v);
        else if (isName(n, "effect")) effect = toInt(v);
        else if (isName(n, "num")) num = toInt(v);
        else if (isName(n, "dress")) {
            // The member names serve as integer keys. emplace does not overwrite, so the first
            // value for a key stays, also across two reads of the same record.
            if (v.IsObject())
                for (auto d = v.MemberBegin(); d != v.MemberEnd(); ++d) dress.emplace(key(d->name), toInt(d->value));
        } else if (isName(n, "percent")) percent = v.IsTrue();
        else if (isName(n, "sex")) sex = toInt(v);
    }
    return 0;
}

int FasciaDecorateCfg::initWithJson(const Value& json) {
    // The base part comes first, because "sex" may occur in both places and the outer one read
    // below has to win. id, type, effect, num, dress and percent come from "detail" alone.
    DecorateCfg::initWithJson(detailOf(json));
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "cost")) cost = toInt64(v);
        else if (isName(n, "des")) des = toText(v);
        else if (isName(n, "sex")) sex = toInt(v);
        else if (isName(n, "bone")) bone = toInt(v);
        else if (isName(n, "name")) name = toText(v);
    }
    return 0;
}

// buff arrives in percent and is kept as a fraction: 15 becomes 0.15.
int ShopCooperationCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "id")) id = toInt(v);
        else if (isName(n, "floor_coop")) {
            // Ids are turned into floor pointers on the spot, in array order. The list is appended
            // to, not replaced, so a second read of the same record makes it longer; the reserve
            // is for the first fill.
            if (v.IsArray()) {
                if (floor_coop.empty()) floor_coop.reserve(v.Size());
                for (const auto& e : v.GetArray()) floor_coop.push_back(cfgAt(Configures::floors, toInt(e)));
            }
        } else if (isName(n, "buff")) buff = static_cast<float>(toInt(v)) / 100.0F;
    }
    return 0;
}

// income passes through a 64-bit integer into a float, which holds whole numbers exactly only up
// to 16777216 and rounds larger ones; storage and the stuff amounts stay 64-bit. For a repeated
// stuff key the first amount stays.
int WarehouseCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "id")) id = toInt(v);
        else if (isName(n, "income")) income = static_cast<float>(toInt64Full(v));
        else if (isName(n, "storage")) storage = toInt64Full(v);
        else if (isName(n, "stuff")) {
            if (v.IsObject())
                for (auto s = v.MemberBegin(); s != v.MemberEnd(); ++s)
                    stuff.emplace(key(s->name), toInt64Full(s->value));
        }
    }
    return 0;
}

int StuffCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        if (isName(it->name, "id")) id = toInt(it->value);
        else if (isName(it->name, "diamond")) diamond = toInt64(it->value);
        else if (isName(it->name, "name")) name = toText(it->value);
    }
    return 0;
}

// bone is replaced as a whole when its member is present, unlike the lists and maps elsewhere that
// grow by appending.
int ElevatorCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "lv")) lv = toInt(v);
        else if (isName(n, "cost")) cost = toInt64(v);
        else if (isName(n, "acceleration")) acceleration = toInt(v);
        else if (isName(n, "speed")) speed = toInt(v);
        else if (isName(n, "bone")) bone = readArray<int>(v, toInt);
        else if (isName(n, "name")) name = toText(v);
        else if (isName(n, "acceleration_back")) acceleration_back = toInt(v);
        else if (isName(n, "speed_back")) speed_back = toInt(v);
    }
    return 0;
}

// Without a "type" member the record keeps type 1, not 0.
int ElevatorTaskCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        if (isName(it->name, "type")) type = toInt(it->value);
        else if (isName(it->name, "p")) p = readArray<int>(it->value, toInt);
    }
    return 0;
}

int ElevatorAdsEffectCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "type")) type = toInt(v);
        else if (isName(n, "adsID")) adsID = toInt(v);
        else if (isName(n, "condition")) condition = readArray<int>(v, toInt);
        else if (isName(n, "effect")) effect = toInt(v);
        else if (isName(n, "needFloor")) needFloor = toInt(v);
    }
    return 0;
}
