#include "social/SocialRegistry.h"

#include "framework/Controllers.h"
#include "player/Models.h"
#include "social/SocialController.h"
#include "social/SocialInfo.h"
#include "tower/BuildingController.h"

void registerSocial()
{
    Models::registerMember<SocialInfo>("social", Models::social, [](const rapidjson::Value* member) {
        auto* social = new SocialInfo();
        if (member) social->initWithJson(*member);
        return social;
    });

    auto& building = BuildingController::links();
    if (!building.uploadSave)
        building.uploadSave = [] {
            if (Controllers::social && !Models::isVisiting)
                Controllers::social->uploadSave(Models::getSaveStr(), true, false, {});
        };
}
