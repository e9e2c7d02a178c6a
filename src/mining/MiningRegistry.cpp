#include "mining/MiningRegistry.h"

#include <stdexcept>

#include "framework/Controllers.h"
#include "mining/MiningController.h"
#include "mining/MiningInfo.h"
#include "mining/MiningToolkitInfo.h"
#include "mining/views/MiningViewsRegistry.h"
#include "player/Models.h"
#include "progress/GuideController.h"
#include "tower/BuildingController.h"

namespace {

template <class T>
T* readModel(const rapidjson::Value* member, const char* name) {
    auto model = std::make_unique<T>();
    if (member && !model->initWithJson(*member))
        throw std::runtime_error(std::string("save member \"") + name + "\" not readable");
    return model.release();
}

}  // namespace

void registerMining() {
    Models::registerMember<MiningToolkitInfo>("tools", Models::miningToolkit, [](const rapidjson::Value* member) {
        return readModel<MiningToolkitInfo>(member, "tools");
    });
    Models::registerMember<MiningInfo>(
        "mining", Models::mining,
        [](const rapidjson::Value* member) -> MiningInfo* {
            if (member) return readModel<MiningInfo>(member, "mining");
            auto model = std::make_unique<MiningInfo>();
            model->initWithConfigure();
            return model.release();
        },
        /*whenAbsent*/ false);
    BuildingController::links().enterMining = [] {
        if (Controllers::mining) Controllers::mining->clickEnterMining();
    };
    auto& guide = GuideController::links();
    guide.isManualScoop = [] { return Models::mining && Models::mining->getIsManualScoop(); };
    guide.manualMinerScoopState = [] {
        MiningInfo* mining = Models::mining;
        return mining && mining->getIsManualScoop() ? static_cast<int>(mining->getManualScoopState()) : -1;
    };
    registerMiningViews();
}
