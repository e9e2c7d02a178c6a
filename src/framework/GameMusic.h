/*
 * Holds two sound switches and the current background track behind one shared object. getInstance
 * makes it and loads the switches on first use, and the private constructor keeps other code from
 * making a second.
 */
#pragma once

#include <functional>
#include <string>

#include "engine/Object.h"

// The one player of background tracks and sound effects; the two switches survive restarts in
// the stored settings.
class GameMusic : public engine::Object {
public:
    using TrackCallback = std::function<void(const std::string& path)>;

    static GameMusic* getInstance();
    // Lets go of the singleton; the next getInstance reads the stored switches again.
    static void destroyInstance();
    const char* typeName() const override { return "GameMusic"; }

    void initConfig();

    void setMusicSwitch(bool on);
    void setEffectSwitch(bool on);
    bool getMusicSwitch() const { return _musicSwitch; }
    bool getEffectSwitch() const { return _effectSwitch; }

    void playBackground(const std::string& name, bool loop, const TrackCallback& callback);
    void stopBackground();
    void pauseBackground();
    void resumeBackground();
    void onSoundFinish(int id, const std::string& path);
    // Asks the engine, so a paused track gives false, while isPlaying stays true until the track
    // ends or is stopped.
    bool isBackgroundMusicPlaying() const;

    // Returns the engine's id for the calls below, or -1 when effects are off or name is null.
    int playSoundEffect(const char* name, bool loop, float volume);
    void pauseSoundEffect(int id);
    void resumeSoundEffect(int id);
    void stopSoundEffect(int id);

    void stopAll();

    bool isPlaying() const { return _playing; }
    const std::string& getCurrentTrack() const { return _trackName; }
    int getBackgroundId() const { return _backgroundId; }

    static std::string musicPath(const std::string& name);
    static std::string effectPath(const std::string& name);

private:
    GameMusic() = default;

    bool _musicSwitch = false;
    bool _effectSwitch = false;
    bool _playing = false;
    std::string _trackName;
    TrackCallback _callback;
    bool _loop = false;
    // -1 until the first play; a finish report counts only if its id equals this one.
    int _backgroundId = -1;
};
