/*
 * Looks up hired residents through the port, turning the out_of_range of an unknown id into a null
 * result.
 */
#include "tower/ResidentRegister.h"

#include <stdexcept>

#include "config/CheckedMap.h"

ResidentInfo* NullResidentRegister::resident(int) const { throw std::out_of_range(kCfgKeyNotFound); }

ResidentInfo* findRegisteredResident(int cfgId) {
    try {
        return ResidentRegisterPort::get().resident(cfgId);
    } catch (const std::out_of_range&) {
        return nullptr;
    }
}
