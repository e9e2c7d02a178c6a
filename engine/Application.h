#pragma once

#include <string>

namespace engine {

// The game's application object; the host (or the phone's start hook) drives it.
class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    virtual bool didFinishLaunching() = 0;
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}

    // The one created last (null if none lives).
    static Application* instance();
    // How many were ever created, and how many live now: what replacing one leaves behind.
    static int createdCount();
    static int liveCount();
    // The device language, e.g. "en" or "zh".
    static std::string language();
    static void setLanguage(std::string language);
};

}  // namespace engine
