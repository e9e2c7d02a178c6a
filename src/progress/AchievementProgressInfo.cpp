/*
 * Holds one chain's current level with a counter per condition and moves it from Locked to
 * Underway to Finished; a claim then leads to the next level or, at the chain's end, to Received.
 * Event values change the counters, and the level finishes once its conditions hold together. The
 * level, its index and the counters must change together, because counters match conditions by
 * position and a load finds the level again by its index.
 */
#include "progress/AchievementProgressInfo.h"

#include <limits>
#include <stdexcept>
#include <string>

#include "config/CheckedMap.h"
#include "engine/Log.h"
#include "framework/NotificationManager.h"
#include "kit/OutsideValue.h"
#include "kit/StatsCollector.h"

namespace {

constexpr const char* kTag = "achievement";

// With condition 10, a counter of 12 holds for the first three kinds but not for Equal. An unknown
// kind does not hold, so its level cannot finish.
bool holds(const AchievementConditionCfg& c, int32_t counter) {
    switch (c.conditiontype) {
    case AchievementConditionKind_Carried:
    case AchievementConditionKind_Summed:
    case AchievementConditionKind_Latest: return counter >= c.condition;
    case AchievementConditionKind_Equal: return counter == c.condition;
    default: return false;
    }
}

}  // namespace

bool AchievementProgressInfo::writeJson(JsonSink& out) {
    out.startObject();
    out.member("state", static_cast<int>(state));
    out.member("progress", static_cast<int64_t>(progress));
    out.member("cfgId", cfg ? cfg->cfgid : 0);
    out.key("finishedCount");
    out.startArray();
    for (int32_t n : values) out.integer(n);
    out.endArray();
    out.endObject();
    return true;
}

bool AchievementProgressInfo::initWithJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    auto s = value.FindMember("state");
    state = AchievementState_Underway;
    if (s != value.MemberEnd())
        state = static_cast<AchievementState>(
            outside::inRange<int>(s->value, AchievementState_Underway, AchievementState_Locked, kTag, "state")
                .value_or(AchievementState_Underway));
    // The level index: below 0 is the first level; past the chain is checked against it.
    auto p = value.FindMember("progress");
    progress = 0;
    if (p != value.MemberEnd())
        progress = static_cast<uint64_t>(
            outside::inRange<int64_t>(p->value, 0, std::numeric_limits<int64_t>::max(), kTag, "progress").value_or(0));
    auto counts = value.FindMember("finishedCount");
    if (counts != value.MemberEnd() && counts->value.IsArray()) {
        // An entry that gives no number becomes 0 instead of being left out, so the counters after
        // it keep their positions. They are appended, so the record must be new.
        for (const auto& n : counts->value.GetArray())
            values.push_back(outside::inRange<int32_t>(n, std::numeric_limits<int32_t>::min(),
                                                       std::numeric_limits<int32_t>::max(), kTag, "finishedCount")
                                 .value_or(0));
    }
    return true;
}

bool AchievementProgressInfo::initWithJson(const rapidjson::Value& value, const std::vector<AchievementCfg*>& chain) {
    if (!initWithJson(value)) return false;
    if (chain.empty()) throw std::out_of_range(kCfgKeyNotFound);
    // Past its chain the record stands on the chain's last level.
    const auto last = static_cast<int64_t>(chain.size() - 1);
    // A saved index of 5 on a chain of three levels becomes 2.
    progress =
        static_cast<uint64_t>(outside::clampLogged<int64_t>(static_cast<int64_t>(progress), 0, last, kTag, "progress"));
    cfg = chain[progress];
    // Every counter is indexed by its condition: the list must match the level.
    for (std::size_t i = values.size(); i < cfg->condition.size(); ++i) values.push_back(cfg->condition[i]->initValue);
    // A single saved counter on a two-condition level has gained the second start value by now;
    // three saved counters on a one-condition level lose two here.
    values.resize(cfg->condition.size());
    return true;
}

void AchievementProgressInfo::initWithConfigure(AchievementCfg* level) {
    cfg = level;
    progress = 0;
    values.clear();
    values.reserve(cfg->condition.size());
    for (const AchievementConditionCfg* c : cfg->condition) values.push_back(c->initValue);
    // The caller starts the level with setUnderway if the tower has enough floors.
    state = AchievementState_Locked;
}

void AchievementProgressInfo::post(AchievementProgressStatus code, AchievementCfg* level) {
    NotificationManager::getInstance()->getImpl(code)->post(code, this, level);
}

void AchievementProgressInfo::updateProgress(int index, int value, bool flag) {
    const AchievementConditionCfg& c = *cfg->condition.at(static_cast<std::size_t>(index));
    int32_t& counter = values.at(static_cast<std::size_t>(index));
    const int32_t before = counter;
    switch (c.conditiontype) {
    case AchievementConditionKind_Carried:
    // The sum stops at the int32_t limits rather than wrapping.
    case AchievementConditionKind_Summed: counter = outside::addSaturated(counter, static_cast<int32_t>(value)); break;
    case AchievementConditionKind_Latest: counter = value; break;
    case AchievementConditionKind_Equal:
        // Events for other values are ignored. Once the level is finished the counter is frozen,
        // so a later false flag cannot undo it.
        if (state == AchievementState_Underway && value == c.condition) counter = flag ? value : 0;
        break;
    default: break;
    }
    // Progress is worth a save of its own: an event need not change any other model.
    if (counter != before) ModelBaseInfo::_bDirty = true;
    // Counters of the other kinds move in any state: a Carried one that goes from 10 to 13 before
    // the claim hands 13 to the next level.
    if (state != AchievementState_Underway) return;
    for (std::size_t i = 0; i < cfg->condition.size(); ++i) {
        if (!holds(*cfg->condition[i], values[i])) return;
    }
    // Set before posting, so that a listener sees the finished state and a further event cannot
    // finish the level twice.
    state = AchievementState_Finished;
    ModelBaseInfo::_bDirty = true;
    post(AchievementProgressStatus_Finished, nullptr);
    StatsCollector::getInstance()->onEvent("10100", 0, 0, 0, 0);
}

bool AchievementProgressInfo::getIsConditionFinish(int index) const {
    return holds(*cfg->condition.at(static_cast<std::size_t>(index)), values.at(static_cast<std::size_t>(index)));
}

void AchievementProgressInfo::setUnderway() {
    state = AchievementState_Underway;
    ModelBaseInfo::_bDirty = true;
    post(AchievementProgressStatus_Underway, cfg);
}

void AchievementProgressInfo::receiveReward() {
    AchievementCfg* claimed = cfg;
    // AchievementInfo::receiveReward reads Locked as a sign that a next level exists, and moves
    // the record on.
    state = cfg->next ? AchievementState_Locked : AchievementState_Received;
    ModelBaseInfo::_bDirty = true;
    post(AchievementProgressStatus_Received, claimed);
}

void AchievementProgressInfo::moveToNext() {
    AchievementCfg* next = cfg->next;
    Counters counters;
    // Both callers have checked that next exists. The old counters are read by position here, so
    // they are replaced only after the loop.
    for (std::size_t i = 0; i < next->condition.size(); ++i) {
        const AchievementConditionCfg& c = *next->condition[i];
        const bool carried = c.conditiontype == AchievementConditionKind_Carried && i < values.size();
        counters.push_back(carried ? values[i] : c.initValue);
    }
    ++progress;
    cfg = next;
    values = std::move(counters);
    ModelBaseInfo::_bDirty = true;
}

void AchievementProgressInfo::setToNextProgress() {
    if (!cfg || !cfg->next) return;
    moveToNext();
    state = AchievementState_Underway;
    post(AchievementProgressStatus_Underway, cfg);
}

void AchievementProgressInfo::setToNextProgressLocked() {
    if (!cfg || !cfg->next) return;
    moveToNext();
    // Nothing is posted yet; setUnderway does that when the level starts.
    state = AchievementState_Locked;
}
