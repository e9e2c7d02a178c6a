/*
 * Lets a test replace single answers of the player account and the resident register while an
 * object lives. ScopedFake builds a fake over the implementation in place and installs it through
 * PortType::Scoped. The fake then sends a call to the std::function the test has set for it, or
 * else to that earlier implementation; methods without such a function always pass through. The
 * fake holds the earlier implementation by reference, so that one must outlive it, and nested
 * fakes have to end in reverse order.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "tower/PlayerAccount.h"
#include "tower/ResidentRegister.h"

// A port's fake for the scope of the object; what the test leaves unset is answered by what was
// installed before it (the game's own, or the null implementation).
template <class PortType, class Fake>
class ScopedFake {
public:
    ScopedFake() {
        // The port is asked before the install: afterwards it would answer with the fake itself,
        // and an unset function would call its own method without end.
        auto fake = std::make_unique<Fake>(PortType::get());
        // Taken before the move below, which leaves the unique_ptr null.
        fake_ = fake.get();
        scope_.emplace(std::move(fake));
    }
    // Gives a changeable fake even from a const object, so tests set its functions through the
    // arrow.
    Fake* operator->() const { return fake_; }

private:
    Fake* fake_ = nullptr;
    std::optional<typename PortType::Scoped> scope_;
};

class FakeAccount final : public PlayerAccount {
public:
    explicit FakeAccount(PlayerAccount& before) : before_(before) {}

    // These are looked at on every call, so a test may set, change or clear one midway.
    std::function<long(int id)> resources;
    std::function<int(ProfileAdditionType)> decoration;
    std::function<int(ItemAdditionType)> item;
    std::function<int(int propId, int level)> income;
    std::function<ResidentInfo*()> avatar;
    std::function<long(int propId)> props;
    // Receives applied uncalled, so whether and when it runs is up to the test's function.
    std::function<void(const std::function<bool()>& applied, const std::map<int, long>& price, int sign)> payment;

    long resourceCount(int id) const override { return resources ? resources(id) : before_.resourceCount(id); }
    int decorationAddition(ProfileAdditionType kind) const override {
        return decoration ? decoration(kind) : before_.decorationAddition(kind);
    }
    int itemAddition(ItemAdditionType kind) const override { return item ? item(kind) : before_.itemAddition(kind); }
    int exhibitionIncome(int propId, int level) const override {
        return income ? income(propId, level) : before_.exhibitionIncome(propId, level);
    }
    ResidentInfo* profile() const override { return avatar ? avatar() : before_.profile(); }
    long propCount(int propId) const override { return props ? props(propId) : before_.propCount(propId); }
    void pay(const std::function<bool()>& applied, const std::map<int, long>& price, int sign) override {
        if (payment) payment(applied, price, sign);
        else before_.pay(applied, price, sign);
    }
    bool hasNoviceAddition() const override { return before_.hasNoviceAddition(); }
    void removeNoviceAddition() override { before_.removeNoviceAddition(); }

private:
    // Not const, unlike the reference in FakeResidents, because pay and removeNoviceAddition
    // change the account.
    PlayerAccount& before_;
};

class FakeResidents final : public ResidentRegister {
public:
    explicit FakeResidents(const ResidentRegister& before) : before_(before) {}

    // A null returned from here is an answer and does not fall back. It does not touch
    // residents(), so a resident found by lookup need not be in that list.
    std::function<ResidentInfo*(int cfgId)> lookup;

    ResidentInfo* resident(int cfgId) const override { return lookup ? lookup(cfgId) : before_.resident(cfgId); }
    std::vector<ResidentInfo*> residents() const override { return before_.residents(); }
    bool fillBeds() const override { return before_.fillBeds(); }
    HumanResourceInfo* humanResources() const override { return before_.humanResources(); }
    bool hasIdleResident() const override { return before_.hasIdleResident(); }
    bool hasPendingCandidates() const override { return before_.hasPendingCandidates(); }

private:
    const ResidentRegister& before_;
};

using ScopedAccount = ScopedFake<PlayerAccountPort, FakeAccount>;
using ScopedResidents = ScopedFake<ResidentRegisterPort, FakeResidents>;
