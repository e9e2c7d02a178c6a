#pragma once

#include <functional>
#include <map>

#include "engine/Log.h"
#include "framework/Port.h"
#include "tower/TowerStatus.h"

class ResidentInfo;

// What the tower's models, boxes and controllers ask of the player's account: resources, the
// avatar and its worn decorations, the running items and the bag, and every payment. The account
// lives above the tower library.
class PlayerAccount {
public:
    virtual ~PlayerAccount() = default;
    // Takes the price (sign -1) or gives it (sign 1); applied runs once all of it changed hands and
    // answers whether its action still applied: when it did not, everything is given back.
    virtual void pay(const std::function<bool()>& applied, const std::map<int, long>& price, int sign) = 0;
    // The novice items' bonus, which the tower's first floors carry and a floor count ends.
    virtual bool hasNoviceAddition() const = 0;
    virtual void removeNoviceAddition() = 0;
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

// Without an account the player holds nothing, has no avatar and no novice bonus, and nothing can
// be paid.
class NullPlayerAccount final : public PlayerAccount {
public:
    void pay(const std::function<bool()>&, const std::map<int, long>&, int) override {
        engine::logTag(engine::LogLevel::Error, "tower", "no payment path: nothing taken or given");
    }
    bool hasNoviceAddition() const override { return false; }
    void removeNoviceAddition() override {}
    long resourceCount(int) const override { return 0; }
    int decorationAddition(ProfileAdditionType) const override { return 0; }
    int itemAddition(ItemAdditionType) const override { return 0; }
    int exhibitionIncome(int, int) const override { return 0; }
    ResidentInfo* profile() const override { return nullptr; }
    long propCount(int) const override { return 0; }
};

using PlayerAccountPort = Port<PlayerAccount, NullPlayerAccount>;
