/*
 * Models the warehouse floor, which turns its level's hourly income into goods on a repeating
 * timer and moves up one level at a time. It keeps no stock itself: amounts go out as Produced
 * posts. The level comes from the save.
 */
#include "tower/WarehouseInfo.h"

#include <cmath>
#include <stdexcept>

#include "config/Configures.h"
#include "framework/TimerManager.h"
#include "kit/OutsideValue.h"
#include "tower/TowerModel.h"
#include "tower/PlayerAccount.h"

// The timer's callback captures this and repeats forever, so it must end with the warehouse.
WarehouseInfo::~WarehouseInfo() { TimerManager::getInstance()->stop(_timerId); }

bool WarehouseInfo::writeJson(JsonSink& out) {
    writeBase(out);
    out.member("level", _level ? _level->id : 1);
    out.endObject();
    return true;
}

bool WarehouseInfo::initWithJson(const rapidjson::Value& value) {
    if (!FloorInfoBase::initWithJson(value)) return false;
    auto it = value.FindMember("level");
    _level = outside::nearestRecord(Configures::warehouses, it != value.MemberEnd() ? &it->value : nullptr, "tower",
                                    "warehouse level");
    // A warehouse without a level record fails the load here instead of carrying on with null.
    if (!_level) throw std::out_of_range(kCfgKeyNotFound);
    return true;
}

int WarehouseInfo::initWithConfigure(int number, FloorCfg* cfg) {
    FloorInfoBase::initWithConfigure(number, cfg);
    _activated = true;
    return 0;
}

void WarehouseInfo::startProduceTimer() {
    // A running timer is kept, since a second one would double the production.
    if (_timerId != 0) return;
    // The two fives belong together: the seconds credited must equal the timer's period.
    _timerId = TimerManager::getInstance()->alloc([this](void*) { updateWithLeftTime(5); }, 5.0F, 0.0F,
                                                  TimerManager::REPEAT_FOREVER);
}

void WarehouseInfo::updateWithLeftTime(long seconds) {
    // The avatar's warehouse bonus is read by the game but never applied to the amount.
    (void)PlayerAccountPort::get().decorationAddition(ProfileAdditionType_Warehouse);
    const float income = _level ? _level->income : 0.0F;
    const float bonus = static_cast<float>(100 + PlayerAccountPort::get().itemAddition(ItemAdditionType_Warehouse));
    // Rounded up: an income of 1000 over 5 seconds without bonus is 1.39 and posts 2. An income of
    // 3600 with a 20 percent item gives exactly 6.
    float amount = std::ceil(income / 3600.0F * static_cast<float>(seconds) * bonus / 100.0F);
    postStatus(WarehouseStatus_Produced, this, {.goods = amount});
}

void WarehouseInfo::upgradeLevel() {
    if (!_level || !_level->next) return;
    WarehouseCfg* next = _level->next;
    // The added storage is posted as goods: going from 500 to 800 posts 300.
    float delta = static_cast<float>(next->storage - _level->storage);
    _level = next;
    ModelBaseInfo::_bDirty = true;
    postStatus(WarehouseStatus_Produced, this, {.goods = delta});
    postStatus(WarehouseStatus_Upgraded, this, {.level = _level});
}

bool WarehouseInfo::getIsAbleToUpgrade() const {
    if (!_level) return false;
    for (auto& [id, count] : _level->stuff) {
        // One short resource is enough to refuse; an empty list passes. Whether a next level
        // exists is left to the caller.
        if (PlayerAccountPort::get().resourceCount(id) < count) return false;
    }
    return true;
}
