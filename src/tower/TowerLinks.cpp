/*
 * Hired residents are looked up through a link entry; an empty entry throws like a missing id, and
 * the finding variant turns both into null.
 */
#include "tower/TowerLinks.h"

#include <stdexcept>

#include "config/CheckedMap.h"

ResidentInfo* TowerLinks::getRegisteredResident(int cfgId) {
    if (!registeredResident) throw std::out_of_range(kCfgKeyNotFound);
    return registeredResident(cfgId);
}

ResidentInfo* TowerLinks::findRegisteredResident(int cfgId) {
    try {
        return getRegisteredResident(cfgId);
    } catch (const std::out_of_range&) {
        return nullptr;
    }
}
