#pragma once

#include <cstdint>
#include <vector>

#include "framework/NotificationManager.h"

class BuildingInfo;
class ResidentInfo;

// The tower's window on the models above it. The tower library sits below residents and the
// player in the link order, so those libraries fill these entries when their models exist
// (Models::linkTower); an entry still empty answers as if the model held nothing.
struct TowerLinks {
    // The tower of the loaded save; Models::building is this same pointer.
    static inline BuildingInfo* building = nullptr;

    static inline long (*resourceCount)(int id) = nullptr;
    // Sum of the worn decorations' bonus of a ProfileAdditionType.
    static inline int (*decorationAddition)(int kind) = nullptr;
    // Percent of the running item of an ItemAdditionType.
    static inline int (*itemAddition)(int kind) = nullptr;
    static inline int (*exhibitionIncome)(int propId, int level) = nullptr;
    // The hired resident of a configuration id; throws the data error when none is registered.
    static inline ResidentInfo* (*registeredResident)(int cfgId) = nullptr;
    // Every hired resident.
    static inline std::vector<ResidentInfo*> (*registeredResidents)() = nullptr;
    // The player's avatar profile, or null.
    static inline ResidentInfo* (*profile)() = nullptr;
    // How many of a prop the bag holds.
    static inline long (*propCount)(int propId) = nullptr;
    // Every bed of the tower has its resident.
    static inline bool (*residentsFillBeds)() = nullptr;

    static long getResourceCount(int id) { return resourceCount ? resourceCount(id) : 0; }
    static int getDecorationAddition(int kind) { return decorationAddition ? decorationAddition(kind) : 0; }
    static int getItemAddition(int kind) { return itemAddition ? itemAddition(kind) : 0; }
    static int getExhibitionIncome(int propId, int level) {
        return exhibitionIncome ? exhibitionIncome(propId, level) : 0;
    }
    static ResidentInfo* getProfile() { return profile ? profile() : nullptr; }
    static std::vector<ResidentInfo*> getRegisteredResidents() {
        return registeredResidents ? registeredResidents() : std::vector<ResidentInfo*>{};
    }
    static long getPropCount(int propId) { return propCount ? propCount(propId) : 0; }
    static ResidentInfo* getRegisteredResident(int cfgId);
    // The same, null when none is registered.
    static ResidentInfo* findRegisteredResident(int cfgId);
};

// Small integers travel in the data word of a post.
inline void* statusWord(std::intptr_t value) { return reinterpret_cast<void*>(value); }
inline std::intptr_t statusValue(void* data) { return reinterpret_cast<std::intptr_t>(data); }

template <typename T>
void postStatus(T code, void* sender, void* data = nullptr) {
    NotificationManager::getInstance()->getImpl(code)->post(code, sender, data);
}
