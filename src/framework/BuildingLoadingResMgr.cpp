/*
 * Runs a chain of scheduled steps: load shows the loading box, loadArmature reads the animations,
 * and loadPListAndPVR fetches one sheet texture at a time, going round again through onPVRLoaded
 * until the list is done. onCallBack then runs the caller's function and removes the box. The
 * stored callback doubles as the busy flag, and _progress and _sheetIndex carry the state between
 * steps. Files that fail to load are logged and skipped, so the chain still reaches its end.
 */
#include "framework/BuildingLoadingResMgr.h"

#include "engine/Armature.h"
#include "engine/Log.h"
#include "engine/Scheduler.h"
#include "engine/SpriteFrames.h"
#include "engine/Textures.h"
#include "framework/GameView.h"
#include "framework/LoadingBox.h"

namespace {

BuildingLoadingResMgr* s_instance = nullptr;

}  // namespace

BuildingLoadingResMgr* BuildingLoadingResMgr::getInstance() {
    if (!s_instance) s_instance = new BuildingLoadingResMgr();
    return s_instance;
}

void BuildingLoadingResMgr::destroyInstance() {
    if (!s_instance) return;
    // Pending stages hold a bare pointer to the instance and are cancelled before its reference is
    // dropped.
    engine::Scheduler::instance().unscheduleAll(static_cast<const engine::Object*>(s_instance));
    s_instance->release();
    s_instance = nullptr;
}

BuildingLoadingResMgr::~BuildingLoadingResMgr() = default;

const std::vector<std::string>& BuildingLoadingResMgr::armatureFiles() {
    static const std::vector<std::string> files = {"resident/10001.ExportJson", "resident/20001.ExportJson",
                                                   "resident/30004.ExportJson"};
    return files;
}

const std::vector<std::string>& BuildingLoadingResMgr::sheets() {
    static const std::vector<std::string> names = {"resident/resident_batch", "floors/floor_bottom_batch",
                                                   "floors/floor_top_batch"};
    return names;
}

// The loader itself is the scheduling target, which is what lets destroyInstance cancel whatever
// stage is waiting.
void BuildingLoadingResMgr::scheduleStage(void (BuildingLoadingResMgr::*stage)(), float delay, const char* key) {
    engine::Scheduler::instance().scheduleOnce([this, stage](float) { (this->*stage)(); },
                                               static_cast<const engine::Object*>(this), delay, key);
}

void BuildingLoadingResMgr::load(const std::function<void()>& callback) {
    // An empty callback is refused too: it could not mark the load as under way.
    if (_callback || !callback) return;
    _callback = callback;
    _progress = 0.1F;
    _armatureCount = 0;
    _sheetIndex = 0;
    if (!_loadingBox) {
        GameView* view = GameView::getInstance();
        _loadingBox.reset(
            dynamic_cast<LoadingBox*>(view->createBoxView(GameView::BOX_LOADING, GameView::BOX_ZORDER_NORMAL)));
        // The loader goes on without a display if the box could not be created; later uses of
        // _loadingBox test for that.
        if (_loadingBox) _loadingBox->showBox();
    }
    // Shown before the first stage is scheduled, so the box can be drawn at 10 percent before the
    // animation files are read.
    updateLoadingBox();
    scheduleStage(&BuildingLoadingResMgr::loadArmature, 0.0F, "BuildingLoadingResMgr::loadArmature");
}

void BuildingLoadingResMgr::loadArmature() {
    for (const std::string& file : armatureFiles())
        if (!engine::Armatures::load(file))
            engine::logTag(engine::LogLevel::Warn, "view", "animation %s not loaded", file.c_str());
    _progress += 0.3F;
    updateLoadingBox();
    scheduleStage(&BuildingLoadingResMgr::loadPListAndPVR, 0.0F, "BuildingLoadingResMgr::loadPListAndPVR");
}

void BuildingLoadingResMgr::loadPListAndPVR() {
    // The end is reached when the index has passed the last sheet. The 0.3 delay leaves the final
    // percentage on screen briefly before the box goes.
    if (_sheetIndex >= sheets().size()) {
        scheduleStage(&BuildingLoadingResMgr::onCallBack, 0.3F, "BuildingLoadingResMgr::onCallBack");
        return;
    }
    const std::string name = sheets()[_sheetIndex];
    // Balanced by the release in the callback, which comes last there because it may delete the
    // loader.
    retain();  // the texture cache reports on a later frame
    engine::Textures::instance().loadAsync(name + ".pvr.ccz", [this, name](engine::Texture* texture) {
        onPVRLoaded(name, texture != nullptr);
        release();
    });
}

void BuildingLoadingResMgr::onPVRLoaded(const std::string& name, bool loaded) {
    // A sheet whose texture is missing is passed over, so the loader still ends.
    if (loaded) engine::SpriteFrames::instance().addSheet(name + ".plist", name + ".pvr.ccz");
    else engine::logTag(engine::LogLevel::Warn, "view", "sheet texture %s.pvr.ccz not loaded", name.c_str());
    ++_sheetIndex;
    // The step grows with the index. With three sheets the progress goes from 0.4 to about 0.467,
    // then 0.6, then 0.8, so the box shows 80 percent when the last sheet is in.
    _progress += 0.2F * static_cast<float>(_sheetIndex) / static_cast<float>(sheets().size());
    updateLoadingBox();
    loadPListAndPVR();
}

void BuildingLoadingResMgr::onCallBack() {
    // Moved out and cleared first, so isLoading is already false while the caller's function runs.
    // The loading box is still up at that point and covers what the function builds.
    std::function<void()> callback = std::move(_callback);
    _callback = nullptr;
    if (callback) callback();
    if (_loadingBox) {
        // The local reference keeps the box alive through removeBox, while the member is already
        // empty for anything that asks for it meanwhile.
        engine::Retained<LoadingBox> box = std::move(_loadingBox);
        _loadingBox.reset();
        GameView::getInstance()->removeBox(box.get());
    }
}

void BuildingLoadingResMgr::onArmatureLoaded(float progress) {
    if (progress < 1.0F) return;
    _progress += static_cast<float>(_armatureCount) / 3.0F * 0.3F;
    updateLoadingBox();
}

void BuildingLoadingResMgr::onComplete() {
    scheduleStage(&BuildingLoadingResMgr::onCallBack, 0.3F, "BuildingLoadingResMgr::onCallBack");
}

void BuildingLoadingResMgr::updateLoadingBox() {
    // _progress is a fraction and the box takes percent: 0.4 is shown as 40.
    if (_loadingBox) _loadingBox->setPercent(_progress * 100.0F);
}
