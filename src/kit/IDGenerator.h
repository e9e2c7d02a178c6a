#pragma once

#include "engine/Object.h"

#include <string>

namespace QD {

// The device id sent with payments and the server sign-in.
class IDGenerator : public engine::Object {
public:
    static IDGenerator* getInstance();

    const char* typeName() const override { return "IDGenerator"; }

    // MD5 of the platform value "other_id" in lower-case hex, or "unknown device" while it is
    // empty. Computed on every call, so it follows Java's latest value.
    std::string getDeviceUUID() const;

private:
    IDGenerator() = default;
};

}  // namespace QD
