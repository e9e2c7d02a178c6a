#include "player/TowerControllerLinks.h"

#include "player/Models.h"
#include "residents/HumanResourceInfo.h"
#include "tower/ControllerLinks.h"

void linkTowerControllers() {
    auto& links = ControllerLinks::get();
    links.humanResources = [] { return Models::hr; };
    links.hasIdleResident = [] { return Models::hr && Models::hr->getIsHaveIdelResident(); };
    links.hasPendingCandidates = [] { return Models::hr && !Models::hr->employingResidents.empty(); };
}
