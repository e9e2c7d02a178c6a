/*
 * Fans observer removal and clearing out to every registered channel.
 */
#include "framework/NotificationManager.h"

NotificationManager* NotificationManager::getInstance() {
    // Never deleted, so calls during exit still find it.
    static NotificationManager* instance = new NotificationManager();
    return instance;
}

void NotificationManager::removeObserverAll(void* observer) {
    for (auto* impl : _impls) impl->removeObserver(observer);
}

void NotificationManager::clearAll() {
    for (auto* impl : _impls) impl->clear();
}
