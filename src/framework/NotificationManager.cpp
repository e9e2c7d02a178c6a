#include "framework/NotificationManager.h"

NotificationManager* NotificationManager::getInstance() {
    static NotificationManager* instance = new NotificationManager();
    return instance;
}

void NotificationManager::removeObserverAll(void* observer) {
    for (auto* impl : _impls) impl->removeObserver(observer);
}

void NotificationManager::clearAll() {
    // Swapped out first: a channel's destructor must not find itself in a set being walked.
    std::set<_NotificationImplBase*> impls;
    impls.swap(_impls);
    for (auto* impl : impls) {
        if (impl->_walkDepth > 0) {
            // A post of this channel is still on the stack: detach it now, free it when the walk ends.
            impl->markAll();
            impl->_orphaned = true;
            impl->detach();
        } else {
            delete impl;
        }
    }
}
