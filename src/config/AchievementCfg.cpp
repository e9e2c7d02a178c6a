/*
 * Reads achievements, their conditions and rewards, and guide steps with their widgets from JSON,
 * and writes the achievement side back. Each initWithJson walks the members once and fills the
 * fields whose names it knows, so unknown names are skipped and absent ones leave the field as it
 * was. AchievementCfg and GuideStepCfg own the child objects they create and pass each one its
 * part of the JSON. The return value is 0 even for input that is not an object, so it tells a
 * caller nothing about success.
 */
#include "config/AchievementCfg.h"

#include <limits>

#include "config/CfgJson.h"

using namespace cfgjson;
using Alloc = rapidjson::MemoryPoolAllocator<>;

namespace {

Value floatArray(const std::vector<float>& list, Alloc& alloc) {
    Value a(rapidjson::kArrayType);
    // Each float is widened to double, so 0.1 is stored as the nearest float's value, about
    // 0.100000001, and not as the double 0.1.
    for (float f : list) a.PushBack(Value(static_cast<double>(f)), alloc);
    return a;
}

}  // namespace

int AchievementConditionCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "condition")) condition = toInt(v);
        else if (isName(n, "conditiontype")) conditiontype = toInt(v);
        else if (isName(n, "initValue")) initValue = toInt(v);
        else if (isName(n, "type")) type = toInt(v);
        else if (isName(n, "des")) des = toText(v);
        else if (isName(n, "npc")) npc = toInt(v);
        else if (isName(n, "param")) appendArray(param, v, toFloat);
    }
    return 0;
}

Value* AchievementConditionCfg::getJsonValue(Alloc& alloc) const {
    // The caller must delete the returned Value. Its members and texts live in the allocator's
    // memory, so the allocator has to outlive any use of the result.
    auto* o = new Value(rapidjson::kObjectType);
    o->AddMember("type", type, alloc);
    o->AddMember("conditiontype", conditiontype, alloc);
    o->AddMember("initValue", initValue, alloc);
    // Passing the allocator copies the text, so the JSON stays valid when this object changes or
    // goes. Names such as "des" are literals and are merely referred to.
    o->AddMember("des", Value(des.c_str(), static_cast<rapidjson::SizeType>(des.size()), alloc), alloc);
    o->AddMember("condition", condition, alloc);
    o->AddMember("npc", npc, alloc);
    o->AddMember("param", floatArray(param, alloc), alloc);
    return o;
}

const std::map<int, int>& RewardCfg::decorationMap() const {
    static const std::map<int, int> none;
    // Any other reward type gets the shared empty map, even if a map was read. Callers can loop
    // over the result without checking the type first.
    return (type == RewardType_Decorations && decorations) ? *decorations : none;
}

int RewardCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "type")) type = toInt(v);
        else if (isName(n, "count")) count = toInt64(v);
        else if (isName(n, "cfgid")) {
            // The member has two forms: a plain number sets cfgid, while an object such as {"3":
            // 2} becomes a map from 3 to 2. The form of the value decides and not type, since type
            // may come later in the JSON.
            if (v.IsInt()) {
                cfgid = v.GetInt();
            } else if (v.IsObject()) {
                std::map<int, int> map;
                // With emplace the first of two equal keys wins. The finished map then replaces
                // any earlier one as a whole.
                for (auto m = v.MemberBegin(); m != v.MemberEnd(); ++m) map.emplace(key(m->name), toInt(m->value));
                decorations = std::move(map);
            }
        } else if (isName(n, "param")) appendArray(param, v, toFloat);
    }
    return 0;
}

Value* RewardCfg::getJsonValue(Alloc& alloc) const {
    auto* o = new Value(rapidjson::kObjectType);
    o->AddMember("type", type, alloc);
    o->AddMember("count", Value(static_cast<int64_t>(count)), alloc);
    o->AddMember("param", floatArray(param, alloc), alloc);
    // Writes the form that initWithJson reads: an object with the numbers turned into text keys
    // for decorations, a single number for the other types.
    if (type == RewardType_Decorations) {
        Value m(rapidjson::kObjectType);
        for (const auto& [k, val] : decorationMap()) {
            const std::string name = std::to_string(k);
            m.AddMember(Value(name.c_str(), static_cast<rapidjson::SizeType>(name.size()), alloc), Value(val), alloc);
        }
        o->AddMember("cfgid", m, alloc);
    } else {
        o->AddMember("cfgid", Value(static_cast<int64_t>(cfgid)), alloc);
    }
    return o;
}

AchievementCfg::~AchievementCfg() { releaseLists(); }

// Clearing after the deletes leaves no dangling pointers, so the lists can be refilled, as
// assignment does, and the destructor can run later without deleting twice.
void AchievementCfg::releaseLists() {
    for (RewardCfg* r : reward) delete r;
    for (AchievementConditionCfg* c : condition) delete c;
    reward.clear();
    condition.clear();
}

// Assignment can do the work because the new object's lists start empty, so releaseLists has
// nothing to delete.
AchievementCfg::AchievementCfg(const AchievementCfg& other) { *this = other; }

AchievementCfg& AchievementCfg::operator=(const AchievementCfg& other) {
    if (this == &other) return *this;
    // Rewards and conditions are copied one by one, since sharing the pointers would make both
    // objects delete them. The copies are complete before the old lists are released.
    std::vector<RewardCfg*> rewards;
    std::vector<AchievementConditionCfg*> conditions;
    for (const RewardCfg* r : other.reward) rewards.push_back(new RewardCfg(*r));
    for (const AchievementConditionCfg* c : other.condition) conditions.push_back(new AchievementConditionCfg(*c));
    releaseLists();
    cfgid = other.cfgid;
    taskId = other.taskId;
    name = other.name;
    icon = other.icon;
    title = other.title;
    unlock = other.unlock;
    group = other.group;
    reward = std::move(rewards);
    condition = std::move(conditions);
    // The link is not taken over: a copy starts outside the chain its source belongs to.
    next = nullptr;
    return *this;
}

int AchievementCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        if (isName(n, "cfgid")) cfgid = toInt(v);
        else if (isName(n, "taskId")) taskId = toInt(v);
        else if (isName(n, "name")) name = toText(v);
        else if (isName(n, "reward")) {
            if (v.IsArray()) {
                // Entries are appended, so reading into a filled object adds to its lists instead
                // of replacing them. An element that is not an object still yields an entry, with
                // its default values.
                if (reward.empty()) reward.reserve(v.Size());
                for (const auto& e : v.GetArray()) {
                    auto* r = new RewardCfg;
                    r->initWithJson(e);
                    reward.push_back(r);
                }
            }
        } else if (isName(n, "icon")) icon = toText(v);
        else if (isName(n, "title")) title = toInt(v);
        else if (isName(n, "unlock")) unlock = toInt(v);
        else if (isName(n, "condition")) {
            if (v.IsArray()) {
                if (condition.empty()) condition.reserve(v.Size());
                for (const auto& e : v.GetArray()) {
                    auto* c = new AchievementConditionCfg;
                    c->initWithJson(e);
                    condition.push_back(c);
                }
            }
        }
    }
    return 0;
}

Value* AchievementCfg::getJsonValue(Alloc& alloc) const {
    auto* o = new Value(rapidjson::kObjectType);
    o->AddMember("cfgid", cfgid, alloc);
    o->AddMember("name", Value(name.c_str(), static_cast<rapidjson::SizeType>(name.size()), alloc), alloc);
    o->AddMember("icon", Value(icon.c_str(), static_cast<rapidjson::SizeType>(icon.size()), alloc), alloc);
    o->AddMember("title", title, alloc);
    o->AddMember("unlock", unlock, alloc);
    Value conds(rapidjson::kArrayType);
    for (const AchievementConditionCfg* c : condition) {
        Value* v = c->getJsonValue(alloc);
        // PushBack moves the content into the array and leaves *v null, so deleting v frees just
        // the heap shell that getJsonValue made.
        conds.PushBack(*v, alloc);
        delete v;
    }
    o->AddMember("condition", conds, alloc);
    Value rewards(rapidjson::kArrayType);
    for (const RewardCfg* r : reward) {
        Value* v = r->getJsonValue(alloc);
        rewards.PushBack(*v, alloc);
        delete v;
    }
    o->AddMember("reward", rewards, alloc);
    return o;
}

// The id is not among the members read here; GuideStepCfg sets it from the key under which the
// widget stands.
int WidgetCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        if (isName(it->name, "widgettype")) widgettype = toInt(it->value);
        else if (isName(it->name, "widgetname")) widgetname = toText(it->value);
        else if (isName(it->name, "widgetnum")) widgetnum = toInt(it->value);
    }
    return 0;
}

GuideStepCfg::~GuideStepCfg() {
    // The step owns its widgets, which initWithJson created with new.
    for (auto& [k, w] : widget) delete w;
}

int GuideStepCfg::initWithJson(const Value& json) {
    if (!json.IsObject()) return 0;
    for (auto it = json.MemberBegin(); it != json.MemberEnd(); ++it) {
        const Value& n = it->name;
        const Value& v = it->value;
        // The switches use IsTrue, so just a JSON true turns them on; the number 1 or the text
        // "true" reads as false.
        if (isName(n, "cfgId")) cfgId = toInt(v);
        else if (isName(n, "condition")) {
            if (v.IsObject())
                for (auto c = v.MemberBegin(); c != v.MemberEnd(); ++c)
                    condition.emplace(key(c->name), toInt(c->value));
        } else if (isName(n, "force")) force = v.IsTrue();
        else if (isName(n, "type")) type = toInt(v);
        else if (isName(n, "black")) black = v.IsTrue();
        else if (isName(n, "talk")) talk = v.IsTrue();
        else if (isName(n, "talktype")) talktype = toInt(v);
        else if (isName(n, "text")) text = toText(v);
        else if (isName(n, "arrow")) arrow = v.IsTrue();
        else if (isName(n, "box")) box = v.IsTrue();
        else if (isName(n, "delay")) delay = toInt(v);
        else if (isName(n, "modal")) modal = v.IsTrue();
        else if (isName(n, "typeArg")) typeArg = toInt(v);
        else if (isName(n, "clickfloor")) clickfloor = toInt(v);
        else if (isName(n, "movefloor")) movefloor = toInt(v);
        else if (isName(n, "widget")) {
            if (v.IsObject())
                for (auto w = v.MemberBegin(); w != v.MemberEnd(); ++w) {
                    const int id = key(w->name);
                    // The check comes before the allocation because emplace would refuse a second
                    // entry with the same key, and the new object would then have no owner.
                    if (widget.count(id)) continue;  // the first entry of a position stays
                    auto* cfg = new WidgetCfg;
                    cfg->id = id;
                    cfg->initWithJson(w->value);
                    widget.emplace(id, cfg);
                }
        } else if (isName(n, "times")) times = toInt(v);
        else if (isName(n, "stoptimer")) stoptimer = v.IsTrue();
    }
    return 0;
}
