#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Application.h"

namespace engine {
class JavaPeer;
}

// The screen, the resource search paths in the device's language order and the design size.
class ResolutionManager {
public:
    static ResolutionManager* getInstance();

    static constexpr float kDesignWidths[2] = {480.0F, 1080.0F};
    static constexpr float kMinRatio = 1.66F;
    // The folder of the compiled UI layouts, inside each picture folder and the update folder.
    static constexpr const char* kLayoutFolder = "ui";
    static constexpr const char* kViewTitle = "wareloft";

    void init();
    bool isChinese() const;

    // The eight search paths for a writable path and a device language.
    static std::vector<std::string> searchPaths(const std::string& writable, bool chinese);
    // The design height for a frame: 1080 × the frame's aspect, at least 1080 × 1.66.
    static float designHeight(float frameWidth, float frameHeight);

    std::uint8_t designIndex = 0;

private:
    ResolutionManager() = default;
};

// The game's application object: the launch, background and foreground steps.
class AppDelegate : public engine::Application {
public:
    static constexpr std::int64_t kSplashMs = 2000;
    static constexpr float kFrameInterval = 1.0F / 60.0F;

    // What the phone runs when the Java side loads the library: a new application object
    // (replacing any earlier one) and the peer through which the bridge reaches Java.
    static void startHook(std::shared_ptr<engine::JavaPeer> peer);
    static AppDelegate* current();
    // Lets go of the application object (tests, host exit).
    static void destroy();

    void initGLContextAttrs();
    bool didFinishLaunching() override;
    void didEnterBackground() override;
    void willEnterForeground() override;
    void openedFromNotification() {}
};
