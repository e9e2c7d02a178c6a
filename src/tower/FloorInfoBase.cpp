/*
 * Keeps what the tower's floors have in common and adds the floor under decoration, which runs on
 * its own one-second timer. A decoration gets its length from setDecorateInfo or from a save;
 * ticks, time away and bonuses all go through updateWithLeftTime, which posts the end once the
 * spent time reaches the total. That post lets the tower destroy the floor, so callers must not
 * use it afterwards. Loading checks saved ids against the configuration tables and throws when a
 * floor has no usable design.
 */
#include "tower/FloorInfoBase.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "config/Configures.h"
#include "framework/Uid.h"
#include "kit/OutsideValue.h"
#include "tower/ResidentInfo.h"
#include "framework/TimerManager.h"
#include "tower/TowerModel.h"
#include "tower/PlayerAccount.h"

// The uid is not part of writeBase, so it identifies the object in memory, not the saved floor.
FloorInfoBase::FloorInfoBase() : _uid(nextUid()) {}

void FloorInfoBase::writeResidentIds(JsonSink& out, const char* key, const std::vector<ResidentInfo*>& list) {
    out.key(key);
    out.startArray();
    for (ResidentInfo* r : list) {
        // An empty place is written as null, so the others keep their positions in the array.
        if (r) out.integer(r->getCfgId());
        else out.null();
    }
    out.endArray();
}

// Leaves the object open for a derived floor to add its members; the caller must end it.
void FloorInfoBase::writeBase(JsonSink& out) const {
    out.startObject();
    out.member("number", _number);
    out.member("cfgId", _cfg ? _cfg->id : 0);
    out.flag("isActivated", _activated);
}

bool FloorInfoBase::writeJson(JsonSink& out) {
    writeBase(out);
    out.endObject();
    return true;
}

FloorCfg* FloorInfoBase::savedDesign(const rapidjson::Value& value) {
    if (!value.IsObject() || !Configures::floors) return nullptr;
    auto id = value.FindMember("cfgId");
    // A missing cfgId is looked up as 0, the value writeBase gives a floor without a design. One
    // that is present but not an integer gives null.
    const std::optional<int> cfgId = id != value.MemberEnd() ? outside::toInteger<int>(id->value) : 0;
    if (!cfgId) return nullptr;
    auto found = Configures::floors->find(*cfgId);
    return found != Configures::floors->end() ? found->second : nullptr;
}

bool FloorInfoBase::initWithJson(const rapidjson::Value& value) {
    // Only a value that is not an object returns false. An unreadable number keeps the present
    // one, and a design the tables lack throws below.
    if (!value.IsObject()) return false;
    for (auto& m : value.GetObject()) {
        std::string_view name(m.name.GetString(), m.name.GetStringLength());
        if (name == "number") _number = outside::toInteger<int>(m.value).value_or(_number);
        else if (name == "isActivated") _activated = m.value.IsTrue();
    }
    _cfg = savedDesign(value);
    if (!_cfg) throw std::out_of_range(kCfgKeyNotFound);
    return true;
}

int FloorInfoBase::initWithConfigure(int number, FloorCfg* cfg) {
    _number = number;
    _cfg = cfg;
    _activated = false;
    return 0;
}

void FloorInfoBase::setActivated() {
    _activated = true;
    ModelBaseInfo::_bDirty = true;
    postStatus(FloorStatus_Activated, this);
}

void FloorInfoBase::setActivateFindGameState(bool on) {
    // A repeated call with the same value posts nothing, so listeners see starts and ends in turn.
    if (on == _findGame) return;
    _findGame = on;
    postStatus(on ? FloorStatus_FindGameStarted : FloorStatus_FindGameEnded, this,
               {.avatar = PlayerAccountPort::get().profile()});
}

int RoughInfo::initWithConfigure(int number, FloorCfg* cfg) {
    FloorInfoBase::initWithConfigure(number, cfg);
    // Must follow the base call, which sets the flag to false: a rough floor needs no activation.
    _activated = true;
    return 0;
}

// The timer's call-back captures this floor and must not outlive it.
DecoratingFloorInfo::~DecoratingFloorInfo() { TimerManager::getInstance()->stop(_timerId); }

int DecoratingFloorInfo::initWithConfigure(int number, FloorCfg* cfg) {
    FloorInfoBase::initWithConfigure(number, cfg);
    _activated = true;
    return 0;
}

void DecoratingFloorInfo::setDecorateInfo(BuildingCfg* stage, FloorCfg* target) {
    _target = target;
    const int d = PlayerAccountPort::get().decorationAddition(ProfileAdditionType_Decoration);
    const float share = std::max(1.0F - static_cast<float>(d) / 100.0F, 0.0F);
    const auto t = static_cast<int64_t>(std::ceil(share * static_cast<float>(stage->time)));
    const int i = PlayerAccountPort::get().itemAddition(ItemAdditionType_Decoration);
    // Two bonuses shorten the time in turn, each rounded up. A stage time of 3600 with a
    // decoration bonus of 25 gives 2700, and an item bonus of 10 then gives 2700 * 90 / 100 =
    // 2430. The first share is held at 0 or above, so a bonus over 100 cannot make the time
    // negative.
    _totalTime = static_cast<int64_t>(std::ceil(static_cast<float>(t * (100 - i)) / 100.0F));
    _stageKey = stage->id;
    startDecorateTimer();
}

void DecoratingFloorInfo::startDecorateTimer() {
    // A second timer would count every second twice.
    if (_timerId != 0) return;
    _timerId = TimerManager::getInstance()->alloc([this](void*) { updateWithLeftTime(1); }, 1.0F, 0.0F,
                                                  TimerManager::REPEAT_FOREVER);
}

int64_t DecoratingFloorInfo::getDecorateLeftTime() const { return std::max<int64_t>(_totalTime - _costTime, 0); }

float DecoratingFloorInfo::getDecorateProgress() const {
    return static_cast<float>(_costTime) / static_cast<float>(_totalTime);
}

void DecoratingFloorInfo::updateWithLeftTime(long seconds) {
    // The sum stops at the type's limit instead of overflowing, however long the time away.
    _costTime = outside::addSaturated<int64_t>(_costTime, seconds);
    if (_costTime < _totalTime) return;
    // The timer goes before the post, while the floor still exists.
    if (_timerId != 0) {
        TimerManager::getInstance()->stop(_timerId);
        _timerId = 0;
    }
    // The tower replaces and destroys this floor while the post runs: nothing may follow it.
    postStatus(DecoratingFloorStatus_Finished, this);
}

void DecoratingFloorInfo::fastDecorate() {
    // Puts the end one second ahead, so that the next line finishes through the usual path with
    // its timer stop and post.
    _totalTime = _costTime + 1;
    updateWithLeftTime(1);
}

int64_t DecoratingFloorInfo::getFastDecorateCostDiamondCount() const {
    // The rate comes from the stage the decoration began with, even if the tower has since reached
    // another. The price follows the time still left.
    BuildingCfg* stage = cfgAt(Configures::building, _stageKey);
    return cfgPriceFromRate(stage->completion, getDecorateLeftTime());
}

bool DecoratingFloorInfo::writeJson(JsonSink& out) {
    writeBase(out);
    out.member("costTime", static_cast<int64_t>(_costTime));
    out.member("totalTime", static_cast<int64_t>(_totalTime));
    out.member("targetFloorCfgId", _target ? _target->id : 0);
    out.member("floorTotal", _stageKey);
    out.endObject();
    return true;
}

bool DecoratingFloorInfo::initWithJson(const rapidjson::Value& value) {
    if (!FloorInfoBase::initWithJson(value)) return false;
    const rapidjson::Value* stageKey = nullptr;
    // A missing member stays 0, as writeJson writes for no target; the lookup below treats an
    // unreadable one the same way.
    std::optional<int> targetId = 0;
    for (auto& m : value.GetObject()) {
        std::string_view name(m.name.GetString(), m.name.GetStringLength());
        if (name == "costTime") _costTime = outside::toInteger<int64_t>(m.value).value_or(_costTime);
        else if (name == "totalTime") _totalTime = outside::toInteger<int64_t>(m.value).value_or(_totalTime);
        else if (name == "targetFloorCfgId") targetId = outside::toInteger<int>(m.value);
        else if (name == "floorTotal") stageKey = &m.value;
    }
    // A design the tables lack, as the floor's own: the floor cannot be built.
    _target = cfgAt(Configures::floors, targetId.value_or(0));
    const auto* stage = outside::nearestEntry(Configures::building, stageKey, "tower", "decoration floorTotal");
    if (!stage) throw std::out_of_range(kCfgKeyNotFound);
    _stageKey = stage->first;
    // No decoration takes longer than the longest stage (bonuses only shorten it), else it would
    // never end nor have a price to finish; no time is spent before it began.
    int64_t longest = 0;
    for (const auto& [key, record] : *Configures::building) longest = std::max(longest, record->time);
    _totalTime = outside::clampLogged<int64_t>(_totalTime, 0, longest, "tower", "decoration totalTime");
    _costTime = outside::clampLogged<int64_t>(_costTime, 0, std::numeric_limits<int64_t>::max(), "tower",
                                              "decoration costTime");
    // No timer is started here: startDecorateTimer must be called for the time to run. A floor
    // saved with its time already spent finishes at the first update.
    return true;
}
