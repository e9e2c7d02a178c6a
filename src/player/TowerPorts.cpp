/*
 * Connects the tower code to the player's models through two adapters, one answering for the
 * account and one for the hired residents. Neither adapter stores state: a query reads the Models
 * or Controllers pointer at the moment of the call, so the answers follow a load or a visit. A
 * missing model reads as zero, null, false or an empty list, except in the lookup of a single
 * resident, which throws. installTowerPorts builds both adapters and gives up their ownership to
 * the ports.
 */
#include "player/TowerPorts.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "config/CheckedMap.h"
#include "framework/Controllers.h"
#include "player/BagInfo.h"
#include "player/ItemsInfo.h"
#include "player/Models.h"
#include "player/ProfileInfo.h"
#include "player/UserController.h"
#include "player/UserInfo.h"
#include "residents/HumanResourceInfo.h"
#include "tower/PlayerAccount.h"
#include "tower/ResidentRegister.h"

namespace {

// Each answer reads the models of the moment: a load or a visit replaces them.
class ModelsAccount final : public PlayerAccount {
public:
    long resourceCount(int id) const override { return Models::user ? Models::user->getResourceCount(id) : 0; }
    int decorationAddition(ProfileAdditionType kind) const override {
        ProfileInfo* profile = Models::user ? Models::user->getProfile() : nullptr;
        return profile ? profile->getDecorationAddition(kind) : 0;
    }
    int itemAddition(ItemAdditionType kind) const override {
        return Models::items ? Models::items->getAddition(kind) : 0;
    }
    int exhibitionIncome(int propId, int level) const override { return ExhibitionInfo::getIncome(propId, level); }
    ResidentInfo* profile() const override { return Models::user ? Models::user->getProfile() : nullptr; }
    long propCount(int propId) const override {
        PropBaseInfo* prop = Models::bag ? Models::bag->getProp(propId) : nullptr;
        return prop ? prop->getCount() : 0;
    }
    // Without a user controller the payment is dropped and applied is not run, so a caller must
    // not wait for it.
    void pay(const std::function<bool()>& applied, const std::map<int, long>& price, int sign) override {
        if (Controllers::user) Controllers::user->payOrGiveBack(applied, price, sign);
    }
    bool hasNoviceAddition() const override { return Models::items && Models::items->getIsHaveNoviceAddition(); }
    void removeNoviceAddition() override {
        if (Models::items) Models::items->removeNoviceAddition();
    }
};

class ModelsResidents final : public ResidentRegister {
public:
    ResidentInfo* resident(int cfgId) const override {
        // With no residents model there is nothing to return, and this throws instead of answering
        // null, so callers have to be ready for the exception.
        if (!Models::hr) throw std::out_of_range(kCfgKeyNotFound);
        return Models::hr->getResident(cfgId);
    }
    // The vector is a fresh copy, but the pointers in it are borrowed from the model and hold only
    // while the model keeps those residents.
    std::vector<ResidentInfo*> residents() const override {
        std::vector<ResidentInfo*> all;
        if (Models::hr)
            for (auto& [id, r] : Models::hr->residents) all.push_back(r.get());
        return all;
    }
    bool fillBeds() const override {
        // More residents than beds counts as full too: 10 residents with a capacity of 8 give
        // true.
        return Models::hr && Models::hr->residents.size() >= Models::hr->getResidentCapacity();
    }
    HumanResourceInfo* humanResources() const override { return Models::hr; }
    bool hasIdleResident() const override { return Models::hr && Models::hr->getIsHaveIdelResident(); }
    bool hasPendingCandidates() const override { return Models::hr && !Models::hr->employingResidents.empty(); }
};

}  // namespace

void installTowerPorts() {
    PlayerAccountPort::install(std::make_unique<ModelsAccount>());
    ResidentRegisterPort::install(std::make_unique<ModelsResidents>());
}
