/*
 * Keeps the player's count for each exhibition prop and moves those counts to and from the save.
 * The constructor gives every exhibition id in Configures::prop a slot with count 0, and later
 * changes only adjust existing slots, so the prop table has to be loaded before a bag is built.
 * Gameplay changes and loaded saves both go through applyCounts, but only gameplay changes mark
 * the bag dirty. Both post BagStatus_Changed afterwards.
 */
#include "player/BagInfo.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/Configures.h"
#include "kit/OutsideValue.h"
#include "player/PlayerStatus.h"
#include "tower/TowerModel.h"

bool PropBaseInfo::writeJson(JsonSink& out) {
    out.startObject();
    out.member("id", _id);
    out.member("num", _count);
    out.endObject();
    return true;
}

namespace {

constexpr const char* kTag = "bag";

// A saved count of props: never below 0, at most what the count holds.
std::optional<int> savedCount(const rapidjson::Value& v, const std::string& member) {
    return outside::inRange<int>(v, 0, std::numeric_limits<int>::max(), kTag, member.c_str());
}

}  // namespace

// False only when the value is not an object. Unknown members are skipped, and a member that
// cannot be used leaves its field as it was.
bool PropBaseInfo::initWithJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    for (auto& m : value.GetObject()) {
        std::string_view name(m.name.GetString(), m.name.GetStringLength());
        if (name == "num") {
            if (auto n = savedCount(m.value, "num")) _count = *n;
        } else if (name == "id" && m.value.IsInt()) {
            _id = m.value.GetInt();
        }
    }
    return true;
}

void PropBaseInfo::updateCount(int delta) { _count = outside::addSaturated(_count, delta); }

ExhibitionInfo::ExhibitionInfo(int propId, int count) : PropBaseInfo(propId, count) {
    if (!Configures::exhibitions) return;
    for (PropCfg* cfg : *Configures::exhibitions) {
        if (cfg->id == propId) {
            _cfg = cfg;
            break;
        }
    }
}

// Levels count from 1, and a level past the table's end earns the last entry. With incomes 10, 20,
// 30, level 2 gives 20, level 5 gives 30 and level 0 gives 0.
int ExhibitionInfo::getIncome(int propId, int level) {
    if (level < 1) return 0;
    PropCfg* cfg = cfgAt(Configures::prop, propId);
    if (static_cast<std::size_t>(level) > cfg->income.size()) return cfg->income.empty() ? 0 : cfg->income.back();
    return cfg->income[static_cast<std::size_t>(level - 1)];
}

BagInfo::BagInfo() { initProps(); }

BagInfo::~BagInfo() { clearProps(); }

void BagInfo::clearProps() { _exhibitions.clear(); }

void BagInfo::initProps() {
    clearProps();
    if (!Configures::prop) return;
    // Held in one block, taken whole before the first goes in: the entries stay where they are.
    std::size_t count = 0;
    for (auto& [id, cfg] : *Configures::prop) count += ExhibitionInfo::isExhibitionId(id) ? 1 : 0;
    _exhibitions.reserve(count);
    for (auto& [id, cfg] : *Configures::prop) {
        if (ExhibitionInfo::isExhibitionId(id)) _exhibitions.emplace_back(id, 0);
    }
}

void BagInfo::updateCount(const std::map<int, long>& changes) {
    // A props-only reward is stored like any other change.
    if (applyCounts(changes)) _bDirty = true;
    postStatus(BagStatus_Changed, this);
}

bool BagInfo::applyCounts(const std::map<int, long>& changes) {
    bool changed = false;
    for (auto& [id, change] : changes) {
        PropBaseInfo* prop = getProp(id);
        if (!prop || change == 0) continue;
        // Clamped before narrowing, so a huge gain cannot wrap into a loss: where long has 64
        // bits, 3000000000 becomes 2147483647.
        prop->updateCount(static_cast<int>(
            std::clamp<long>(change, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
        changed = true;
    }
    return changed;
}

// The binary search relies on _exhibitions ascending by id, the order in which initProps walks
// Configures::prop. The pointer leads into the vector and dies with clearProps or initProps; null
// means the id has no slot.
PropBaseInfo* BagInfo::getProp(int id) const {
    auto it = std::lower_bound(_exhibitions.begin(), _exhibitions.end(), id,
                               [](const ExhibitionInfo& e, int key) { return e.getId() < key; });
    return it == _exhibitions.end() || it->getId() != id ? nullptr : const_cast<ExhibitionInfo*>(&*it);
}

int BagInfo::getCount(int id) const {
    PropBaseInfo* p = getProp(id);
    return p ? p->getCount() : 0;
}

std::string BagInfo::getPropName(int id) const {
    PropBaseInfo* p = getProp(id);
    return p ? p->getName() : std::string();
}

// The new prop belongs to the caller and is not added to the bag.
PropBaseInfo* BagInfo::createProp(int id, int count) {
    return ExhibitionInfo::isExhibitionId(id) ? new ExhibitionInfo(id, count) : nullptr;
}

bool BagInfo::writeJson(JsonSink& out) {
    out.startArray();
    for (ExhibitionInfo& p : _exhibitions) {
        // Props without a positive count are left out; on loading into a new bag their slots
        // simply stay at 0.
        if (p.getCount() > 0) p.writeJson(out);
    }
    out.endArray();
    return true;
}

bool BagInfo::initWithJson(const rapidjson::Value& value) {
    if (!value.IsArray()) return false;
    // Reading a save is no change to store: the counts are added without the dirty flag.
    postStatus(BagStatus_Changed, this);
    std::map<int, long> saved;
    for (auto& e : value.GetArray()) {
        if (!e.IsObject()) continue;
        int id = 0;
        long num = 0;
        auto i = e.FindMember("id");
        if (i != e.MemberEnd() && i->value.IsInt()) id = i->value.GetInt();
        auto n = e.FindMember("num");
        if (n != e.MemberEnd()) {
            std::string member = "bag.";
            member += std::to_string(id);
            num = savedCount(n->value, member).value_or(0);
        }
        // emplace keeps the first entry of a repeated id: counts 3 and then 5 for one id load as
        // 3, not 8 or 5.
        saved.emplace(id, num);
    }
    // Adds to the counts already held, so the saved numbers come out exactly only when the slots
    // are still at 0. Ids without a slot are dropped here.
    applyCounts(saved);
    postStatus(BagStatus_Changed, this);
    return true;
}
