#include "player/TowerControllerLinks.h"

#include "player/Models.h"
#include "player/UserInfo.h"
#include "residents/HumanResourceInfo.h"
#include "residents/boxes/ResidentBoxLinks.h"
#include "tower/ControllerLinks.h"

void linkTowerControllers() {
    auto& links = ControllerLinks::get();
    links.humanResources = [] { return Models::hr; };
    links.hasIdleResident = [] { return Models::hr && Models::hr->getIsHaveIdelResident(); };
    links.hasPendingCandidates = [] { return Models::hr && !Models::hr->employingResidents.empty(); };
    auto& boxes = ResidentBoxLinks::get();
    boxes.sinewMaxCount = [] { return Models::user ? Models::user->getSinewMaxCount() : 0; };
    boxes.sinewCountdown = [] { return Models::user ? Models::user->getSinewCountdown() : std::int64_t{0}; };
}
