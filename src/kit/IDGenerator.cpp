/*
 * Derives the device id by hashing a platform value; the fixed text for an empty value keeps
 * devices without one from sharing a hash that looks like a real id.
 */
#include "kit/IDGenerator.h"

#include "kit/MD5.h"
#include "kit/PlatFormInfo.h"

namespace QD {

IDGenerator* IDGenerator::getInstance() {
    static IDGenerator* instance = new IDGenerator();
    return instance;
}

std::string IDGenerator::getDeviceUUID() const {
    const std::string otherId = PlatFormInfo::getInstance()->getInfo("other_id");
    if (otherId.empty()) return "unknown device";
    return MD5(otherId).toString();
}

}  // namespace QD
