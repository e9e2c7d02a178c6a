#include "tower/BuildingController.h"

#include "kit/StatsCollector.h"

std::function<int()>& BuildingController::floorCount()
{
    static std::function<int()> count;
    return count;
}

void BuildingController::init(const std::function<void(int)>& done)
{
    if (auto& count = floorCount()) StatsCollector::getInstance()->setLevel(count());
    done(0);
}
