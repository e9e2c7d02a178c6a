/*
 * Plays one background track at a time, plus sound effects, through engine::Audio, as far as two
 * stored switches allow. A track request is remembered even while music is off, so setMusicSwitch
 * can start it later through playBackground. Finish reports from the engine return through the
 * singleton to onSoundFinish, which ends the current track and calls the stored callback.
 */
#include "framework/GameMusic.h"

#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/Settings.h"

namespace {
const char* const kExisted = "GameMusicConfigIsExisted";
const char* const kMusic = "GameMusicConfig_MusicSwitch";
const char* const kEffect = "GameMusicConfig_EffectSwitch";
constexpr float kBackgroundVolume = 0.6F;

void store(const char* key, bool value) {
    auto& settings = engine::Settings::instance();
    settings.setBool(key, value);
    settings.flush();
}
}  // namespace

namespace {
GameMusic* g_music = nullptr;
}  // namespace

GameMusic* GameMusic::getInstance() {
    if (!g_music) {
        g_music = new GameMusic();
        g_music->initConfig();
    }
    return g_music;
}

void GameMusic::destroyInstance() {
    if (!g_music) return;
    g_music->release();
    g_music = nullptr;
}

std::string GameMusic::musicPath(const std::string& name) { return "sound/music/" + name + ".ogg"; }

std::string GameMusic::effectPath(const std::string& name) { return "sound/effect/" + name + ".mp3"; }

void GameMusic::initConfig() {
    auto& settings = engine::Settings::instance();
    if (!settings.getBool(kExisted)) {
        setMusicSwitch(true);
        _effectSwitch = true;
        store(kEffect, true);
        // The marker is written last, so a first start cut short before this line writes the
        // defaults again next time.
        store(kExisted, true);
    }
    bool music = settings.getBool(kMusic);
    _effectSwitch = settings.getBool(kEffect);
    setMusicSwitch(music);
    store(kEffect, _effectSwitch);
}

void GameMusic::setMusicSwitch(bool on) {
    _musicSwitch = on;
    store(kMusic, on);
    if (!on) {
        // The track name is kept, unlike in stopBackground, so that switching music on again
        // starts the same track from its beginning.
        engine::Audio::stop(_backgroundId);
        _playing = false;
        return;
    }
    if (_playing) return;
    TrackCallback callback = _callback;
    // Passes _trackName itself by reference; that works because _playing is false here, so
    // playBackground skips the clear that would empty it. Without a track name it returns at once.
    playBackground(_trackName, _loop, callback);
}

void GameMusic::setEffectSwitch(bool on) {
    _effectSwitch = on;
    store(kEffect, on);
}

void GameMusic::playBackground(const std::string& name, bool loop, const TrackCallback& callback) {
    if (name.empty()) return;
    if (_playing) {
        engine::Audio::stop(_backgroundId);
        _playing = false;
        _trackName.clear();
    }
    _loop = loop;
    _trackName = name;
    _callback = callback;
    if (!_musicSwitch) return;
    _backgroundId = engine::Audio::play(musicPath(name), loop, kBackgroundVolume);
    // Not playing after a failed play, so that the next track, or switching music on again,
    // tries once more.
    if (_backgroundId < 0) {
        engine::logTag(engine::LogLevel::Warn, "music", "cannot play %s", musicPath(name).c_str());
        return;
    }
    _playing = true;
    // Goes through g_music instead of capturing this, so a report that arrives after
    // destroyInstance is dropped.
    engine::Audio::setFinishHandler(_backgroundId, [](int id, const std::string& path) {
        if (g_music) g_music->onSoundFinish(id, path);
    });
}

void GameMusic::onSoundFinish(int id, const std::string& path) {
    // A report for a track that was replaced since is not the current track's end.
    if (id != _backgroundId) return;
    _playing = false;
    _trackName.clear();
    if (_callback) {
        // Calls a copy because the callback may start the next track, which overwrites _callback
        // while it runs. The state is cleared first, so that such a call finds no track playing.
        TrackCallback callback = _callback;
        callback(path);
    }
}

void GameMusic::stopBackground() {
    if (!_playing) return;
    engine::Audio::stop(_backgroundId);
    _playing = false;
    _trackName.clear();
}

void GameMusic::pauseBackground() { engine::Audio::pause(_backgroundId); }

void GameMusic::resumeBackground() { engine::Audio::resume(_backgroundId); }

bool GameMusic::isBackgroundMusicPlaying() const {
    return engine::Audio::state(_backgroundId) == engine::Audio::State::Playing;
}

int GameMusic::playSoundEffect(const char* name, bool loop, float volume) {
    if (!_effectSwitch || name == nullptr) return -1;
    return engine::Audio::play(effectPath(name), loop, volume);
}

void GameMusic::pauseSoundEffect(int id) { engine::Audio::pause(id); }

void GameMusic::resumeSoundEffect(int id) {
    // A paused effect stays paused while effects are switched off.
    if (_effectSwitch) engine::Audio::resume(id);
}

void GameMusic::stopSoundEffect(int id) { engine::Audio::stop(id); }

void GameMusic::stopAll() {
    engine::Audio::stopAll();
    engine::Audio::uncacheAll();
}
