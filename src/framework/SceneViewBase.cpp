/*
 * Ties the back key, the resource request and the music to a scene's time on screen. The request
 * and a track's end call-back each hold a weak pointer to a small shared cell with the scene's
 * address, so a report that comes after the cell is gone does nothing. Exit releases the request's
 * cell, while the music's cell lasts until destruction. Music runs in a circle: playMusic
 * schedules a track, its end reaches onPlayMusicComplete, and that schedules the next one.
 */
#include "framework/SceneViewBase.h"

#include <string>

#include "framework/GameMusic.h"
#include "framework/Utils.h"
#include "framework/MainUiItems.h"
#include "framework/ViewResourceManage.h"

namespace {
constexpr float kTrackGap = 10.0F;
}  // namespace

// A scene that never exited leaves its request to expire: the manager checks the owner before it
// starts the request and before it calls back.
SceneViewBase::~SceneViewBase() {
    _alive.reset();
    _loading.reset();
}

void SceneViewBase::onEnterScene() { setKeysEnabled(true); }

void SceneViewBase::onExitScene() {
    setKeysEnabled(false);
    // Released before dropAbandoned, so this scene's request has already lost its owner by then.
    _loading.reset();
    ViewResourceManage::getInstance()->dropAbandoned();
    GameMusic::getInstance()->stopAll();
    ViewResourceManage::getInstance()->removeAllCache();
}

void SceneViewBase::onKeyUp(engine::Key key) {
    if (key != engine::Key::Back) return;
    MainUiItemsPort::get().clickBack();
}

void SceneViewBase::loadResources(const std::vector<ViewResourceItem>& items) {
    // Nothing makes the cell again after an exit, so later requests from this scene are ignored.
    if (!_loading) return;
    std::weak_ptr<SceneViewBase*> loading = _loading;
    ViewResourceManage::getInstance()->load(
        items,
        [loading] {
        if (auto scene = loading.lock()) (*scene)->onLoadComplete();
        },
        true, _loading);
}

void SceneViewBase::setLoadedCB(const std::function<void()>& callback) { _loadedCB = callback; }

void SceneViewBase::onLoadComplete() {
    // Taken out before the call, so a call-back that sets a new one does not lose it.
    std::function<void()> callback = std::move(_loadedCB);
    _loadedCB = nullptr;
    if (callback) callback();
}

void SceneViewBase::setBackgroundMusic(const std::vector<const char*>& tracks) {
    _playlist = tracks;
    if (_playlist.empty()) return;
    _currentTrack = static_cast<std::size_t>(Utils::getRandomNumber(0, static_cast<long>(_playlist.size()) - 1));
    playMusic(_playlist[_currentTrack], 0);
}

void SceneViewBase::onPlayMusicComplete(const std::string&) {
    if (_playlist.empty()) return;
    // Wraps round: after index 2 of three tracks comes (2 + 1) % 3 = 0.
    _currentTrack = (_currentTrack + 1) % _playlist.size();
    playMusic(_playlist[_currentTrack], kTrackGap);
}

void SceneViewBase::playMusic(const char* name, float delay) {
    std::string track = name ? name : "";
    // The pending call belongs to this layer and goes away with it.
    unschedule("playMusic");
    std::weak_ptr<SceneViewBase*> alive = _alive;
    scheduleOnce(
        [track, alive](float) {
        GameMusic::getInstance()->playBackground(track, false, [alive](const std::string& path) {
            if (auto scene = alive.lock()) (*scene)->onPlayMusicComplete(path);
        });
        },
        delay, "playMusic");
}
