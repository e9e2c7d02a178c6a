#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/Object.h"
#include "framework/LoadingBox.h"

// Loads the tower's fixed set of animations and sprite sheets in stages, one stage per frame,
// behind the loading box, then calls one call-back.
class BuildingLoadingResMgr : public engine::Object {
public:
    static BuildingLoadingResMgr* getInstance();
    // Lets go of the singleton (tests).
    static void destroyInstance();
    const char* typeName() const override { return "BuildingLoadingResMgr"; }

    static const std::vector<std::string>& armatureFiles();
    static const std::vector<std::string>& sheets();

    // Ignored while a load is under way.
    void load(const std::function<void()>& callback);

    void onArmatureLoaded(float progress);
    void onComplete();
    void updateLoadingBox();

    float getProgress() const { return _progress; }
    LoadingBox* getLoadingBox() const { return _loadingBox.get(); }
    bool isLoading() const { return static_cast<bool>(_callback); }

private:
    BuildingLoadingResMgr() = default;
    ~BuildingLoadingResMgr() override;
    void loadArmature();
    void loadPListAndPVR();
    void onPVRLoaded(const std::string& name, bool loaded);
    void onCallBack();
    void scheduleStage(void (BuildingLoadingResMgr::*stage)(), float delay, const char* key);

    std::function<void()> _callback;
    float _progress = 0;
    // Held, so a box removed by someone else (a logout) is never used after it is gone.
    engine::Retained<LoadingBox> _loadingBox;
    int _armatureCount = 0;
    std::size_t _sheetIndex = 0;
};
