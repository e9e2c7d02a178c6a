#include "mining/MiningRegistry.h"

#include <memory>

#include "framework/Controllers.h"
#include "mining/MiningController.h"
#include "mining/MiningInfo.h"
#include "mining/MiningToolkitInfo.h"
#include "mining/views/MiningViewsRegistry.h"
#include "player/Models.h"
#include "progress/TutorialMining.h"
#include "tower/TowerPit.h"

namespace {

// Null for a member that does not read: the load then fails without a throw, which a fuzzed
// or damaged save would make at nearly every load.
template <class T>
T* readModel(const rapidjson::Value* member) {
    auto model = std::make_unique<T>();
    if (member && !model->initWithJson(*member)) return nullptr;
    return model.release();
}

// The pit's mode as the tutorial's conditions read it.
class PitMode final : public TutorialMining {
public:
    bool isManualScoop() const override { return Models::mining && Models::mining->getIsManualScoop(); }
    bool isManualMinerCrazy() const override {
        MiningInfo* mining = Models::mining;
        return mining && mining->getIsManualScoop() && mining->getManualScoopState() == MinerScoopState_Crazy;
    }
};

// The pit is the mining member of the models, which the tower's new floor asks for.
class MiningPit final : public TowerPit {
public:
    void generateMining() override { Models::generateMining(); }
    void enterMining() override {
        if (Controllers::mining) Controllers::mining->clickEnterMining();
    }
};

}  // namespace

void registerMining() {
    Models::registerMember<MiningToolkitInfo>("tools", Models::miningToolkit, [](const rapidjson::Value* member) {
        return readModel<MiningToolkitInfo>(member);
    });
    Models::registerMember<MiningInfo>(
        "mining", Models::mining,
        [](const rapidjson::Value* member) -> MiningInfo* {
            if (member) return readModel<MiningInfo>(member);
            auto model = std::make_unique<MiningInfo>();
            model->initWithConfigure();
            return model.release();
        },
        /*whenAbsent*/ false);
    TowerPitPort::install(std::make_unique<MiningPit>());
    TutorialMiningPort::install(std::make_unique<PitMode>());
    registerMiningViews();
}
