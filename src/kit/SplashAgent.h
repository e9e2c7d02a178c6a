#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The channel's splash picture and the start-up picture, each alone in a scene of its own, before
// the game's scenes appear.
class SplashAgent {
public:
    using Callback = std::function<void()>;

    static SplashAgent* getInstance();
    static SplashAgent* INSTANCE;

    static constexpr const char* kSplashSetting = "market.channel.splash.img";
    static constexpr const char* kTaskName = "splashCallback";
    static constexpr std::int64_t kStartUpMs = 1500;

    // The channel's picture for ms, then the start-up picture for 1.5 s, then the callback; a
    // missing picture is skipped.
    void showSplash(Callback callback, std::int64_t ms);
    // The start-up picture for ms, then the callback; the callback at once when it is missing.
    void showStartUp(Callback callback, std::int64_t ms);

    // "start_up_none.png" on the channels "gp" and "ios", else "start_up.png".
    static std::string startUpFile();

private:
    SplashAgent() = default;
    void showImage(const std::string& file, std::function<void()> next, std::int64_t ms);
};
