/*
 * Turns parsed JSON into the resident, hiring, talk and name records, matching members by name in
 * whatever order they come and skipping unknown names. FasciaResidentCfg feeds a nested object to
 * the reader of its base and adds a price, while ResidentTalkCfg builds lists of items that it
 * owns. Fields whose member is absent keep their value, which matters when a record is read a
 * second time. The result of initWithJson is 0 in every case, also for a value that is not an
 * object.
 */
#include "config/ResidentCfg.h"

#include "config/CfgJson.h"

using namespace cfgjson;

// The decoration list is assigned whole, so a second read replaces it instead of adding to it.
// "random" counts as true for any number but 0.
int ResidentCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "id")) id = toInt(v);
        else if (isName(n, "name")) name = toText(v);
        else if (isName(n, "sex")) sex = toInt(v);
        else if (isName(n, "dream_industry")) dream_industry = toInt(v);
        else if (isName(n, "dream_job")) dream_job = toInt(v);
        else if (isName(n, "buyer")) buyer = toInt(v);
        else if (isName(n, "seller")) seller = toInt(v);
        else if (isName(n, "level")) level = toInt(v);
        else if (isName(n, "random")) random = toInt(v) != 0;
        else if (isName(n, "bone")) bone = toInt(v);
        else if (isName(n, "decoration")) decoration = readArray<int>(v, toInt);
    }
    return 0;
}

// The resident's own fields come from the nested "detail" object and the price from the outer one,
// so a "cost" inside "detail" is ignored.
int FasciaResidentCfg::initWithJson(const Value& json) {
    static const Value empty(rapidjson::kObjectType);
    const Value* detail = find(json, "detail");
    // The qualified name matters: an unqualified call would be this override again and recurse
    // without end. Without "detail" the empty object makes the base reader match nothing and leave
    // its fields as they are.
    ResidentCfg::initWithJson(detail ? *detail : empty);
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it)
        if (isName(it->name, "cost")) cost = toInt64(it->value);
    return 0;
}

int EmployCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "id")) id = toInt(v);
        else if (isName(n, "cost_type")) cost_type = toInt(v);
        else if (isName(n, "cost_num")) cost_num = toInt64(v);
        else if (isName(n, "probability")) appendArray(probability, v, toInt);
    }
    return 0;
}

int ResidentTalkItem::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        if (isName(it->name, "type")) type = toInt(it->value);
        else if (isName(it->name, "des")) des = toText(it->value);
    }
    return 0;
}

// Each list and each item in it was allocated by initVecItemByJson, so both levels are deleted
// here, items first.
ResidentTalkCfg::~ResidentTalkCfg() {
    for (auto& [type, list] : talks) {
        for (ResidentTalkItem* item : *list) delete item;
        delete list;
    }
}

// The caller owns the list and its items. The answer is never null: a value that is not an array
// gives an empty list, so a situation present in the JSON always gets a list that can be walked.
std::vector<ResidentTalkItem*>* ResidentTalkCfg::initVecItemByJson(const Value& array) {
    auto* list = new std::vector<ResidentTalkItem*>;
    if (!array.IsArray()) return list;
    list->reserve(array.Size());
    for (const auto& e : array.GetArray()) {
        auto* item = new ResidentTalkItem;
        item->initWithJson(e);
        list->push_back(item);
    }
    return list;
}

int ResidentTalkCfg::initWithJson(const Value& json) {
    // Ties the JSON names to the numbers used as keys of talks; "dream", for instance, is stored
    // under 4. ResidentTalkType names no values, so this table is where the code gives the numbers
    // their meaning.
    static const struct {
        const char* name;
        int type;
    } kLists[] = {
        {"nullwork", 1},  {"unhappy", 2}, {"happy", 3}, {"dream", 4}, {"exhibit_e", 5},
        {"exhibit_f", 6}, {"work", 7},    {"rest", 8},  {"find", 9},  {"find_wrong", 10},
    };
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        bool matched = false;
        for (const auto& l : kLists) {
            if (!isName(n, l.name)) continue;
            matched = true;
            const auto type = static_cast<ResidentTalkType>(l.type);
            // Tested before initVecItemByJson runs, since emplace would not take a second list and
            // nothing would then delete it. An empty first list blocks later ones too.
            if (talks.count(type)) break;  // the first list of a situation stays
            talks.emplace(type, initVecItemByJson(v));
            break;
        }
        // The breaks above leave only the inner loop, so the flag is needed to keep a talk list
        // from being compared with the remaining names.
        if (matched) continue;
        if (isName(n, "randomTime")) {
            randomTime[0] = pairElement(v, 0);
            randomTime[1] = pairElement(v, 1);
        } else if (isName(n, "randomWindow")) {
            randomWindow[0] = pairElement(v, 0);
            randomWindow[1] = pairElement(v, 1);
        } else if (isName(n, "find_show")) find_show = toInt(v);
        else if (isName(n, "find_hide")) find_hide = toInt(v);
    }
    return 0;
}

int UserNamesCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        if (isName(it->name, "firstname")) appendArray(firstname, it->value, toText);
        else if (isName(it->name, "secondname")) appendArray(secondname, it->value, toText);
    }
    return 0;
}
