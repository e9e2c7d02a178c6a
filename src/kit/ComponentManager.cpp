/*
 * Builds the one manager on first use, registers the four kit components and forwards each
 * application event to them in a plain loop. The registration order in init is therefore the order
 * of every event.
 */
#include "kit/ComponentManager.h"

#include "kit/NativeInvoker.h"
#include "kit/Pay.h"
#include "kit/PlatFormInfo.h"
#include "kit/StatsCollector.h"
#include "kit/UserCenter.h"

#include <algorithm>

namespace QD {

ComponentManager* ComponentManager::INSTANCE = nullptr;

ComponentManager* ComponentManager::getInstance() {
    if (!INSTANCE) {
        // INSTANCE is set before init runs, so a getInstance call made while the components are
        // being fetched finds this manager instead of building another.
        INSTANCE = new ComponentManager();
        INSTANCE->init();
    }
    return INSTANCE;
}

void ComponentManager::resetInstance() {
    // Frees the manager and its list only; the component singletons live on and are registered
    // again by the next getInstance.
    delete INSTANCE;
    INSTANCE = nullptr;
}

void ComponentManager::init() {
    addComponent(PlatFormInfo::getInstance());
    addComponent(StatsCollector::getInstance());
    addComponent(UserCenter::getInstance());
    addComponent(Pay::getInstance());
}

// Duplicates are kept: a component added twice gets each event twice.
void ComponentManager::addComponent(LifeCycle* component) { _components.push_back(component); }

void ComponentManager::removeComponent(LifeCycle* component) {
    auto it = std::find(_components.begin(), _components.end(), component);
    if (it != _components.end()) _components.erase(it);
}

void ComponentManager::applicationDidFinishLaunching() {
    // A component must not add or remove components from inside its handler, since changing the
    // vector invalidates this loop's iterators. The same holds for the three loops below.
    for (LifeCycle* c : _components) c->applicationDidFinishLaunching();
}

void ComponentManager::applicationDidEnterBackground() {
    for (LifeCycle* c : _components) c->applicationDidEnterBackground();
}

void ComponentManager::applicationWillEnterForeground() {
    for (LifeCycle* c : _components) c->applicationWillEnterForeground();
}

void ComponentManager::applicationWillExit() {
    for (LifeCycle* c : _components) c->applicationWillExit();
}

void ComponentManager::initPlugin() { NativeInvoker::getInstance()->invokeNativeAsync("componentSync", nullptr); }

}  // namespace QD
