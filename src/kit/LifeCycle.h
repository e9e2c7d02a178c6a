#pragma once

namespace QD {

// What every kit component hears of the application's life; each does nothing unless overridden.
class LifeCycle {
public:
    virtual void applicationDidFinishLaunching() {}
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    virtual void applicationWillExit() {}

protected:
    // Components are singletons reached through this interface, never deleted through it.
    ~LifeCycle() = default;
};

}  // namespace QD
