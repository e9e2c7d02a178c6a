#pragma once

#include <rapidjson/document.h>

#include "tower/TowerLinks.h"

class BuildingInfo;
class UserInfo;
class BagInfo;
class HumanResourceInfo;
class ItemsInfo;

// The registry of the loaded save's models. The tower is the one the tower library sees through
// TowerLinks::building; linkTower gives the tower models their view of the player, the bag, the
// items and the residents.
class Models {
public:
    static inline BuildingInfo*& building = TowerLinks::building;
    static inline UserInfo* user = nullptr;
    static inline BagInfo* bag = nullptr;
    static inline HumanResourceInfo* hr = nullptr;
    static inline ItemsInfo* items = nullptr;

    static inline bool isVisiting = false;
    static inline bool isFriend = false;

    static void linkTower();
    // Builds the models of a save document's members ("building", "hr", "user", "bag", "items")
    // in place of the current ones; false, with nothing replaced, when a member cannot be read.
    static bool init(const rapidjson::Value& document);
    // Deletes the models held here and empties the registry.
    static void clear();
};
