/*
 * Keeps the player's timed items in two places: a set of received items, and one slot per kind of
 * bonus for the item now running. Receiving puts a config in the set, using moves it into its
 * kind's slot, and the time update counts its run time up until the item ends. Changes made in
 * play post a status to listeners, while loading a save fills the same slots and set without
 * posting. The slots own their entries; the configs are only pointed at.
 */
#include "player/ItemsInfo.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

#include "config/Configures.h"
#include "engine/Log.h"
#include "framework/Utils.h"
#include "kit/OutsideValue.h"
#include "player/PlayerStatus.h"
#include "tower/BuildingInfo.h"
#include "tower/TowerModel.h"

namespace {

constexpr const char* kTag = "items";

ItemCfg* savedItem(int id, const char* member) { return outside::knownRecord(Configures::items, id, kTag, member); }

}  // namespace

ItemsInfo::ItemsInfo() = default;

ItemsInfo::~ItemsInfo() {
    for (ItemAddition* a : _additions) delete a;
}

// Kinds count from 1 and the array from 0, so kind 1 is at index 0 and kind 5 at index 4. Callers
// must test for null before writing through the result.
ItemAddition** ItemsInfo::slotOf(ItemAdditionType kind) {
    return kind >= 1 && kind <= kKinds ? &_additions[static_cast<std::size_t>(kind - 1)] : nullptr;
}

ItemAddition* ItemsInfo::getRunning(ItemAdditionType kind) const {
    return kind >= 1 && kind <= kKinds ? _additions[static_cast<std::size_t>(kind - 1)] : nullptr;
}

bool ItemsInfo::getIsHaveAddtion(ItemAdditionType kind) const { return getRunning(kind) != nullptr; }

int ItemsInfo::getAddition(ItemAdditionType kind) const {
    ItemAddition* a = getRunning(kind);
    return a && a->cfg ? a->cfg->num : 0;
}

void ItemsInfo::receiveItem(ItemCfg* cfg) {
    _received.insert(cfg);
    postStatus(ItemsStatus_Received, this, {.item = cfg});
}

void ItemsInfo::useItem(ItemCfg* cfg) {
    // An item that was not received, or was already used, changes nothing and posts nothing.
    if (!_received.erase(cfg)) return;
    ItemAddition** slot = slotOf(static_cast<ItemAdditionType>(cfg->effect));
    if (!slot) throw std::out_of_range(kCfgKeyNotFound);
    // An item still running in this kind's slot is replaced: its remaining time is not carried
    // over, and no ended status is posted for it.
    delete *slot;
    *slot = new ItemAddition{cfg, 0};
    postStatus(ItemsStatus_Used, this, {.addition = *slot});
}

void ItemsInfo::updateWithLeftTime(long seconds) {
    for (ItemAddition*& a : _additions) {
        if (!a) continue;
        // The sum is made as a long and capped before the cast, so a very long absence cannot wrap
        // the run time to a negative number.
        a->lastTime = static_cast<int>(
            std::min<long>(outside::addSaturated<long>(a->lastTime, seconds), std::numeric_limits<int>::max()));
        // lastTime is time already run, not time left: with a time of 60, 50 plus 10 seconds gives
        // 60, which ends the item. An entry without a config ends at once.
        if (a->cfg && a->lastTime < a->cfg->time) continue;
        ItemAddition* ended = a;
        // The slot is emptied before the post, so listeners already find the bonus gone; the entry
        // itself lives only until the post returns.
        a = nullptr;
        postStatus(ItemsStatus_Ended, this, {.addition = ended});
        delete ended;
    }
}

void ItemsInfo::forceRemoveAddition(ItemAdditionType kind) {
    ItemAddition* a = getRunning(kind);
    if (!a) return;
    // Marked as fully run, the item ends through the normal path with its status; adding 0 seconds
    // leaves the other items' run time as it was.
    a->lastTime = a->cfg ? a->cfg->time : 0;
    updateWithLeftTime(0);
}

// Decided by the floor count alone, not by what is running; without a building the count is 0.
bool ItemsInfo::getIsHaveNoviceAddition() const {
    BuildingInfo* building = TowerModel::building;
    const int floors = building ? building->getFloorCount() : 0;
    return floors < Configures::system->noviceItemExpireFloorCount;
}

void ItemsInfo::removeNoviceAddition() {
    for (ItemAdditionType kind : {ItemAdditionType_Decoration, ItemAdditionType_SellTime, ItemAdditionType_Warehouse}) {
        forceRemoveAddition(kind);
    }
    postStatus(ItemsStatus_NoviceRemoved, this);
}

bool ItemsInfo::writeJson(JsonSink& out) {
    out.startObject();
    out.key("additions");
    out.startObject();
    for (std::size_t i = 0; i < _additions.size(); ++i) {
        ItemAddition* a = _additions[i];
        // Keys are the kinds, from "1"; an empty slot is written as null, which the reader skips.
        out.key(std::to_string(i + 1));
        if (a) {
            out.startObject();
            out.member("lastTime", a->lastTime);
            out.member("cfgId", a->cfg ? a->cfg->id : 0);
            out.endObject();
        } else {
            out.null();
        }
    }
    out.endObject();
    out.key("receivedItems");
    out.startArray();
    for (ItemCfg* cfg : _received) out.integer(cfg->id);
    out.endArray();
    out.endObject();
    return true;
}

bool ItemsInfo::initWithJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    for (auto& m : value.GetObject()) {
        std::string_view name(m.name.GetString(), m.name.GetStringLength());
        if (name == "additions" && m.value.IsObject()) {
            for (auto& e : m.value.GetObject()) {
                const auto kind = static_cast<ItemAdditionType>(Utils::translate<int>(std::string(e.name.GetString())));
                ItemAddition** slot = slotOf(kind);
                if (!slot) {
                    engine::logTag(engine::LogLevel::Warn, kTag,
                                   "saved addition kind \"%s\" is none of 1 to 5; skipped", e.name.GetString());
                    continue;
                }
                if (!e.value.IsObject()) continue;
                int cfgId = 0;
                auto c = e.value.FindMember("cfgId");
                if (c != e.value.MemberEnd() && c->value.IsInt()) cfgId = c->value.GetInt();
                ItemCfg* cfg = savedItem(cfgId, "additions.cfgId");
                if (!cfg) continue;
                // Run time past the item's time ends it at the next count; below 0 it never began.
                int lastTime = 0;
                auto t = e.value.FindMember("lastTime");
                if (t != e.value.MemberEnd())
                    lastTime = outside::inRange<int>(t->value, 0, std::max(cfg->time, 0), kTag, "additions.lastTime")
                                   .value_or(0);
                // A kind that appears twice in the save keeps its last readable entry, and the
                // earlier one is freed here.
                delete *slot;
                *slot = new ItemAddition{cfg, lastTime};
            }
        } else if (name == "receivedItems" && m.value.IsArray()) {
            for (auto& e : m.value.GetArray()) {
                if (ItemCfg* cfg = savedItem(e.IsInt() ? e.GetInt() : 0, "receivedItems")) _received.insert(cfg);
            }
        }
    }
    return true;
}
