/*
 * Keeps one mining tool's level and derives from its row of the tool table the top level, the
 * percentage and the value the tool gives. The row is looked up by id when the tool is made or
 * read from JSON, and a level that was read is clamped to the levels the row has. An upgrade
 * raises the level by one and then posts a status, which the views listen to.
 */
#include "mining/MiningToolInfo.h"

#include <algorithm>
#include <stdexcept>

#include "config/CheckedMap.h"
#include "config/Configures.h"
#include "engine/Log.h"
#include "framework/NotificationManager.h"
#include "kit/OutsideValue.h"
#include "mining/ListAt.h"
#include "mining/MiningStatus.h"

namespace {
MiningToolCfg* toolCfg(int id) {
    if (!Configures::miningTools) throw std::out_of_range(kCfgKeyNotFound);
    return cfgAt(*Configures::miningTools, id);
}
}  // namespace

MiningToolInfo::MiningToolInfo(int id, int level) : _cfg(toolCfg(id)), _level(level), _id(id) {}

bool MiningToolInfo::writeJson(JsonSink& out) {
    out.startObject();
    out.member("level", _level);
    out.member("id", _id);
    out.endObject();
    return true;
}

bool MiningToolInfo::initWithJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    auto id = value.FindMember("id");
    auto level = value.FindMember("level");
    // Both types are checked before a field is written, so a refused element leaves the tool as it
    // was.
    if ((id != value.MemberEnd() && !id->value.IsInt()) || (level != value.MemberEnd() && !level->value.IsNumber()))
        return false;
    if (id != value.MemberEnd()) _id = id->value.GetInt();
    _cfg = toolCfg(_id);
    // Without a level the tool keeps the one it has, which is 0 after the kit's clearTools.
    if (level == value.MemberEnd()) return true;
    // A level the tool does not have would fail at every later use of its value; a resource
    // update may also take levels away: the tool keeps the nearest level it has.
    const int read = outside::toInteger<int>(level->value).value_or(0);
    _level = outside::clampLogged(read, 0, std::max(0, maxLevel()), "mining", "tool level");
    if (_level != read || !level->value.IsInt()) ModelBaseInfo::_bDirty = true;
    return true;
}

bool MiningToolInfo::initWithConfigure(MiningToolCfg* cfg) {
    _cfg = cfg;
    return true;
}

// The row has one icon per level, counted from 0: five icons give top level 4. An empty list gives
// -1, which is why loading clamps with a top of at least 0.
int MiningToolInfo::maxLevel() const { return _cfg ? static_cast<int>(_cfg->icon.size()) - 1 : 0; }

bool MiningToolInfo::isAbleToUpgrade() const { return _level < maxLevel(); }

bool MiningToolInfo::upgrade() {
    if (!isAbleToUpgrade()) return false;
    ++_level;
    // Posted after the raise, so that observers already read the new level.
    NotificationManager::getInstance()->getImpl(MiningToolStatus_Upgraded)->post(MiningToolStatus_Upgraded, this);
    return true;
}

float MiningToolInfo::getPercent() const {
    const int top = maxLevel();
    if (top <= 0) return 100.0F;
    return static_cast<float>(_level) / static_cast<float>(top) * 100.0F;
}

int MiningToolInfo::getBuffTime() const {
    if (!_cfg || _level < 0) throw std::out_of_range(kCfgKeyNotFound);
    return listAt(_cfg->num, _level);
}
