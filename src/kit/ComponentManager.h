#pragma once

#include "kit/LifeCycle.h"

#include <vector>

namespace QD {

// Passes the application's launch, background, foreground and exit on to the kit's components,
// first registered first. The components are singletons of their own; the list does not own them.
class ComponentManager final {
public:
    // Created and filled on first use, never destroyed.
    static ComponentManager* getInstance();
    static ComponentManager* INSTANCE;

    void init();
    void addComponent(LifeCycle* component);
    // The first entry of that component only; nothing when absent.
    void removeComponent(LifeCycle* component);
    const std::vector<LifeCycle*>& components() const { return _components; }

    virtual void applicationDidFinishLaunching();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillExit();

    // A fresh process, for tests: the next getInstance builds and fills a new manager.
    static void resetInstance();

    // The start-up handshake: the asynchronous message "componentSync" without data.
    void initPlugin();

private:
    ComponentManager() = default;
    ~ComponentManager() = default;
    std::vector<LifeCycle*> _components;
};

}  // namespace QD
