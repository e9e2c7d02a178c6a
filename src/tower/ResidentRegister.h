#pragma once

#include <vector>

#include "framework/Port.h"

class HumanResourceInfo;
class ResidentInfo;

// The register of hired residents the tower's floors point into, and the human-resources model
// that keeps it; both live with the player's models, above the tower library.
class ResidentRegister {
public:
    virtual ~ResidentRegister() = default;
    // The hired resident of a configuration id; throws the data error when none is registered.
    virtual ResidentInfo* resident(int cfgId) const = 0;
    virtual std::vector<ResidentInfo*> residents() const = 0;
    // Every bed of the tower has its resident.
    virtual bool fillBeds() const = 0;
    // The human-resources model of the loaded save, or null.
    virtual HumanResourceInfo* humanResources() const = 0;
    // A hired resident has no post.
    virtual bool hasIdleResident() const = 0;
    // Recruited candidates wait for the player's choice.
    virtual bool hasPendingCandidates() const = 0;
};

// Without a register no resident is hired and none waits: a lookup is the data error of an
// unknown id.
class NullResidentRegister final : public ResidentRegister {
public:
    ResidentInfo* resident(int cfgId) const override;
    std::vector<ResidentInfo*> residents() const override { return {}; }
    bool fillBeds() const override { return false; }
    HumanResourceInfo* humanResources() const override { return nullptr; }
    bool hasIdleResident() const override { return false; }
    bool hasPendingCandidates() const override { return false; }
};

using ResidentRegisterPort = Port<ResidentRegister, NullResidentRegister>;

// The hired resident of a configuration id, null when none is registered.
ResidentInfo* findRegisteredResident(int cfgId);
