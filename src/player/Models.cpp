#include "player/Models.h"

#include "config/CheckedMap.h"
#include "player/BagInfo.h"
#include "player/ItemsInfo.h"
#include "player/ProfileInfo.h"
#include "player/UserInfo.h"
#include "residents/HumanResourceInfo.h"
#include "tower/BuildingInfo.h"

void Models::linkTower() {
    TowerLinks::resourceCount = [](int id) -> long { return Models::user ? Models::user->getResourceCount(id) : 0; };
    TowerLinks::decorationAddition = [](int kind) -> int {
        ProfileInfo* profile = Models::user ? Models::user->getProfile() : nullptr;
        return profile ? profile->getDecorationAddition(kind) : 0;
    };
    TowerLinks::itemAddition = [](int kind) -> int {
        return Models::items ? Models::items->getAddition(static_cast<ItemAdditionType>(kind)) : 0;
    };
    TowerLinks::exhibitionIncome = [](int propId, int level) -> int { return ExhibitionInfo::getIncome(propId, level); };
    TowerLinks::registeredResident = [](int cfgId) -> ResidentInfo* {
        if (!Models::hr) throw std::out_of_range(kCfgKeyNotFound);
        return Models::hr->getResident(cfgId);
    };
    TowerLinks::profile = []() -> ResidentInfo* { return Models::user ? Models::user->getProfile() : nullptr; };
}

namespace {
// Whoever links the registry links the tower to it.
const bool linked = (Models::linkTower(), true);
}  // namespace

void Models::clear() {
    (void)linked;
    // Floors point into the register, so the tower goes first.
    delete building;
    building = nullptr;
    delete user;
    user = nullptr;
    delete bag;
    bag = nullptr;
    delete hr;
    hr = nullptr;
    delete items;
    items = nullptr;
}
