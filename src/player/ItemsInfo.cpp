#include "player/ItemsInfo.h"

#include <string>

#include "config/Configures.h"
#include "framework/Utils.h"
#include "player/PlayerStatus.h"
#include "tower/BuildingInfo.h"
#include "tower/TowerLinks.h"

ItemsInfo::ItemsInfo() {
    for (int kind = 1; kind <= 5; ++kind) _additions[static_cast<ItemAdditionType>(kind)] = nullptr;
}

ItemsInfo::~ItemsInfo() {
    for (auto& [kind, a] : _additions) delete a;
}

ItemAddition* ItemsInfo::getRunning(ItemAdditionType kind) const {
    auto it = _additions.find(kind);
    return it == _additions.end() ? nullptr : it->second;
}

bool ItemsInfo::getIsHaveAddtion(ItemAdditionType kind) const { return getRunning(kind) != nullptr; }

int ItemsInfo::getAddition(ItemAdditionType kind) const {
    ItemAddition* a = getRunning(kind);
    return a && a->cfg ? a->cfg->num : 0;
}

void ItemsInfo::receiveItem(ItemCfg* cfg) {
    _received.insert(cfg);
    postStatus(ItemsStatus_Received, this, cfg);
}

void ItemsInfo::useItem(ItemCfg* cfg) {
    if (!_received.erase(cfg)) return;
    ItemAddition*& slot = cfgAt(_additions, static_cast<ItemAdditionType>(cfg->effect));
    delete slot;
    slot = new ItemAddition{cfg, 0};
    postStatus(ItemsStatus_Used, this, slot);
}

void ItemsInfo::updateWithLeftTime(long seconds) {
    for (auto& [kind, a] : _additions) {
        if (!a) continue;
        a->lastTime += static_cast<int>(seconds);
        if (a->cfg && a->lastTime < a->cfg->time) continue;
        ItemAddition* ended = a;
        a = nullptr;
        postStatus(ItemsStatus_Ended, this, ended);
        delete ended;
    }
}

void ItemsInfo::forceRemoveAddition(ItemAdditionType kind) {
    ItemAddition* a = getRunning(kind);
    if (!a) return;
    a->lastTime = a->cfg ? a->cfg->time : 0;
    updateWithLeftTime(0);
}

bool ItemsInfo::getIsHaveNoviceAddition() const {
    BuildingInfo* building = TowerLinks::building;
    const int floors = building ? building->getFloorCount() : 0;
    return floors < Configures::system->noviceItemExpireFloorCount;
}

void ItemsInfo::removeNoviceAddition() {
    for (ItemAdditionType kind : {ItemAdditionType_Decoration, ItemAdditionType_SellTime, ItemAdditionType_Warehouse}) {
        forceRemoveAddition(kind);
    }
    postStatus(ItemsStatus_NoviceRemoved, this);
}

ModelBaseInfo::JsonValuePtr ItemsInfo::getJsonValue(rapidjson::MemoryPoolAllocator<>& allocator) {
    auto value = std::make_unique<rapidjson::Value>(rapidjson::kObjectType);
    rapidjson::Value additions(rapidjson::kObjectType);
    for (auto& [kind, a] : _additions) {
        rapidjson::Value item;
        if (a) {
            item.SetObject();
            item.AddMember("lastTime", a->lastTime, allocator);
            item.AddMember("cfgId", a->cfg ? a->cfg->id : 0, allocator);
        }
        additions.AddMember(rapidjson::Value(std::to_string(static_cast<int>(kind)), allocator), item, allocator);
    }
    value->AddMember("additions", additions, allocator);
    rapidjson::Value received(rapidjson::kArrayType);
    for (ItemCfg* cfg : _received) received.PushBack(cfg->id, allocator);
    value->AddMember("receivedItems", received, allocator);
    return value;
}

bool ItemsInfo::initWithJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return false;
    for (auto& m : value.GetObject()) {
        std::string_view name(m.name.GetString(), m.name.GetStringLength());
        if (name == "additions" && m.value.IsObject()) {
            for (auto& e : m.value.GetObject()) {
                const auto kind = static_cast<ItemAdditionType>(Utils::translate<int>(std::string(e.name.GetString())));
                ItemAddition*& slot = cfgAt(_additions, kind);
                if (!e.value.IsObject()) continue;
                int lastTime = 0;
                int cfgId = 0;
                auto t = e.value.FindMember("lastTime");
                if (t != e.value.MemberEnd() && t->value.IsInt()) lastTime = t->value.GetInt();
                auto c = e.value.FindMember("cfgId");
                if (c != e.value.MemberEnd() && c->value.IsInt()) cfgId = c->value.GetInt();
                ItemCfg* cfg = cfgAt(Configures::items, cfgId);
                delete slot;
                slot = new ItemAddition{cfg, lastTime};
            }
        } else if (name == "receivedItems" && m.value.IsArray()) {
            for (auto& e : m.value.GetArray()) _received.insert(cfgAt(Configures::items, e.IsInt() ? e.GetInt() : 0));
        }
    }
    return true;
}
