#include "kit/ComponentManager.h"

#include "kit/NativeInvoker.h"
#include "kit/Pay.h"
#include "kit/PlatFormInfo.h"
#include "kit/StatsCollector.h"
#include "kit/UserCenter.h"

#include <algorithm>

namespace QD {

ComponentManager* ComponentManager::INSTANCE = nullptr;

ComponentManager* ComponentManager::getInstance()
{
    if (!INSTANCE) {
        INSTANCE = new ComponentManager();
        INSTANCE->init();
    }
    return INSTANCE;
}

void ComponentManager::resetInstance()
{
    delete INSTANCE;
    INSTANCE = nullptr;
}

void ComponentManager::init()
{
    addComponent(PlatFormInfo::getInstance());
    addComponent(StatsCollector::getInstance());
    addComponent(UserCenter::getInstance());
    addComponent(Pay::getInstance());
}

void ComponentManager::addComponent(LifeCycle* component)
{
    components_.push_back(component);
}

void ComponentManager::removeComponent(LifeCycle* component)
{
    auto it = std::find(components_.begin(), components_.end(), component);
    if (it != components_.end()) components_.erase(it);
}

void ComponentManager::applicationDidFinishLaunching()
{
    for (LifeCycle* c : components_) c->applicationDidFinishLaunching();
}

void ComponentManager::applicationDidEnterBackground()
{
    for (LifeCycle* c : components_) c->applicationDidEnterBackground();
}

void ComponentManager::applicationWillEnterForeground()
{
    for (LifeCycle* c : components_) c->applicationWillEnterForeground();
}

void ComponentManager::applicationWillExit()
{
    for (LifeCycle* c : components_) c->applicationWillExit();
}

void ComponentManager::initPlugin()
{
    NativeInvoker::getInstance()->invokeNativeAsync("componentSync", nullptr);
}

}  // namespace QD
