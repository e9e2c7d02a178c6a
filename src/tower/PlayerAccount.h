#pragma once

#include "framework/Port.h"
#include "tower/TowerStatus.h"

class ResidentInfo;

// What the tower's models and boxes read of the player's account: resources, the avatar and its
// worn decorations, the running items and the bag. The account lives above the tower library.
class PlayerAccount {
public:
    virtual ~PlayerAccount() = default;
    virtual long resourceCount(int id) const = 0;
    // Sum of the worn decorations' bonus of one kind.
    virtual int decorationAddition(ProfileAdditionType kind) const = 0;
    // Percent of the running item of one kind.
    virtual int itemAddition(ItemAdditionType kind) const = 0;
    virtual int exhibitionIncome(int propId, int level) const = 0;
    // The avatar's resident, or null.
    virtual ResidentInfo* profile() const = 0;
    // How many of a prop the bag holds.
    virtual long propCount(int propId) const = 0;
};

// Without an account the player holds nothing and has no avatar.
class NullPlayerAccount final : public PlayerAccount {
public:
    long resourceCount(int) const override { return 0; }
    int decorationAddition(ProfileAdditionType) const override { return 0; }
    int itemAddition(ItemAdditionType) const override { return 0; }
    int exhibitionIncome(int, int) const override { return 0; }
    ResidentInfo* profile() const override { return nullptr; }
    long propCount(int) const override { return 0; }
};

using PlayerAccountPort = Port<PlayerAccount, NullPlayerAccount>;
