#include "commerce/AdsController.h"

#include "framework/TimerManager.h"

AdsController::~AdsController()
{
    if (_pollTimer) TimerManager::getInstance()->stop(_pollTimer);
}

void AdsController::init(const std::function<void(int)>& done)
{
    done(0);
    _pollTimer = TimerManager::getInstance()->alloc([this](void*) { onPoll(); }, 1.0f, 1.0f,
                                                    TimerManager::REPEAT_FOREVER);
}

void AdsController::onPoll()
{
    ++_polls;
}
