/*
 * Feeds the shared statistics model at start-up and on later entries, leaving the counters alone
 * when there is none.
 */
#include "player/StatsController.h"

#include "engine/Clock.h"
#include "player/Models.h"
#include "player/StatsInfo.h"
#include "tower/BuildingInfo.h"

void StatsController::init(const std::function<void(int)>& done) {
    ControllerBase::init([done](int code) {
        if (done) done(code);
    });
    StatsInfo* stats = Models::stats;
    if (!stats) return;
    if (stats->getFirstTs() == 0) stats->setFirstTs(engine::Clock::instance().nowMillis() / 1000);
    // Goes before submitData(), which sends and drops today's record with this level; the entry
    // counted last then opens a new one.
    stats->setUserLevel(Models::building ? Models::building->getFloorCount() : 0);
    stats->submitData();
    stats->incCount(StatsCount_Enter, 1);
}

void StatsController::incEnterGameCount() {
    if (Models::stats) Models::stats->incCount(StatsCount_Enter, 1);
}
