#pragma once

#include <vector>

#include "framework/Port.h"

class ResidentInfo;

// The register of hired residents the tower's floors point into; it lives with the player's
// models, above the tower library.
class ResidentRegister {
public:
    virtual ~ResidentRegister() = default;
    // The hired resident of a configuration id; throws the data error when none is registered.
    virtual ResidentInfo* resident(int cfgId) const = 0;
    virtual std::vector<ResidentInfo*> residents() const = 0;
    // Every bed of the tower has its resident.
    virtual bool fillBeds() const = 0;
};

// Without a register no resident is hired: a lookup is the data error of an unknown id.
class NullResidentRegister final : public ResidentRegister {
public:
    ResidentInfo* resident(int cfgId) const override;
    std::vector<ResidentInfo*> residents() const override { return {}; }
    bool fillBeds() const override { return false; }
};

using ResidentRegisterPort = Port<ResidentRegister, NullResidentRegister>;

// The hired resident of a configuration id, null when none is registered.
ResidentInfo* findRegisteredResident(int cfgId);
