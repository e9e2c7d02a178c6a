#pragma once

#include <functional>

#include "framework/ControllerBase.h"

// Switches the game between its scenes and UI views through the game view; during start-up it
// prepares the game-server client and shows the loading picture.
class SceneController : public ControllerBase {
public:
    using Loaded = std::function<void()>;

    static constexpr const char* kServerTable = "configures/config_service.json";
    static constexpr const char* kFrameStatKey = "frame stat";
    static constexpr const char* kLoadMainKey = "SceneController::loadMainScene";

    SceneController() = default;
    ~SceneController() override;

    void init(const std::function<void(int)>& done) override;

    void loadLoginScene(const Loaded& loaded);
    // Deferred to the next frame: until then the old scene, UI view and boxes stay.
    void loadMainScene(const Loaded& loaded);
    // At once, and the open boxes stay: for a tower taken down and built again.
    void showMainScene(const Loaded& loaded);
    // Drops a deferred loadMainScene that has not run yet.
    void cancelMainScene();
    void loadFriendScene(const Loaded& loaded);
    // Open boxes stay over the mining scenes.
    void loadMiningScene(const Loaded& loaded);
    void loadMiningManualScene(const Loaded& loaded);

    // The user centre's login, on the market channel "q360" only.
    void loginThirdSdk();
    void checkInstallReward() {}

    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

    static float frameTimeSum();
    static int frameCount();

private:
    void setLoaded(const Loaded& loaded);
    void switchTo(int sceneType, int uiType, bool closeBoxes, const Loaded& loaded);
};
