#include "player/TowerControllerLinks.h"

#include "player/Models.h"
#include "player/UserInfo.h"
#include "residents/boxes/ResidentBoxLinks.h"

void linkTowerControllers() {
    auto& boxes = ResidentBoxLinks::get();
    boxes.sinewMaxCount = [] { return Models::user ? Models::user->getSinewMaxCount() : 0; };
    boxes.sinewCountdown = [] { return Models::user ? Models::user->getSinewCountdown() : std::int64_t{0}; };
}
