/*
 * Gives controllers their defaults: init reports 0 at once, so one without start-up work does not
 * hold up the chain, and events go to StatsCollector.
 */
#include "framework/ControllerBase.h"

#include "framework/GameView.h"
#include "kit/StatsCollector.h"

void ControllerBase::init(const std::function<void(int)>& done) { done(0); }

GameView* ControllerBase::getGameView() { return GameView::getInstance(); }

void ControllerBase::addEvent(const std::string& eventId, int action, int arg, int arg2, int arg3) {
    StatsCollector::getInstance()->onEvent(eventId, action, arg, arg2, arg3);
}
