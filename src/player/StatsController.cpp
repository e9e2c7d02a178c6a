#include "player/StatsController.h"

StatsController::Links& StatsController::links()
{
    static Links links;
    return links;
}

void StatsController::init(const std::function<void(int)>& done)
{
    done(0);
    if (links().hasModel && links().hasModel() && links().onInit) links().onInit();
}

void StatsController::incEnterGameCount()
{
    if (links().hasModel && links().hasModel() && links().countEntry) links().countEntry();
}
