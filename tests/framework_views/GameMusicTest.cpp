/*
 * Checks background music and sound effects through GameMusic, using the Audio call log and states
 * as evidence and the flushed Settings values as what persists. Playing a named track records it
 * even when nothing can sound, and turning the music switch on starts the recorded track. A
 * track's end is produced by Audio::finish and reaches its callback on a later frame, so tests
 * that expect a callback must run frames. Effects have a switch of their own and are tracked by
 * the id that playSoundEffect returns.
 */
#include "ViewsFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/Audio.h"
#include "engine/Settings.h"
#include "framework/GameMusic.h"

namespace {

using engine::Audio;
using engine::Settings;

class GameMusicTest : public ViewsTest {
protected:
    // The fallback text equals neither "true" nor "false", so a key that was never flushed fails a
    // comparison instead of passing as a switch that is off.
    static std::string flushed(const std::string& key) {
        return Settings::instance().flushedValue(key).value_or("<missing>");
    }
    static bool sounding(int id) { return Audio::state(id) == Audio::State::Playing; }
    // A restart of the program: what was flushed is all that survives.
    static GameMusic* restart() {
        // The instance has to go as well as the settings: a surviving one could answer from its
        // own memory, and the test would then prove nothing about what was stored.
        GameMusic::destroyInstance();
        Audio::stopAll();
        engine::test::restartSettings();
        return GameMusic::getInstance();
    }
};

TEST_F(GameMusicTest, FirstRunSwitchesBothOnAndStoresAllThreeKeys) {
    GameMusic* music = GameMusic::getInstance();
    EXPECT_TRUE(music->getMusicSwitch());
    EXPECT_TRUE(music->getEffectSwitch());
    for (const char* key : {"GameMusicConfigIsExisted", "GameMusicConfig_MusicSwitch", "GameMusicConfig_EffectSwitch"})
        EXPECT_EQ(flushed(key), "true") << key;
}

TEST_F(GameMusicTest, SwitchesSurviveARestartAndEveryChangeIsFlushedAtOnce) {
    GameMusic* music = GameMusic::getInstance();
    std::size_t flushes = Settings::instance().flushCount();
    music->setMusicSwitch(false);
    EXPECT_EQ(flushed("GameMusicConfig_MusicSwitch"), "false");
    // Greater-than allows a change to flush more than once but not to leave the flush for later.
    EXPECT_GT(Settings::instance().flushCount(), flushes);
    flushes = Settings::instance().flushCount();
    music->setEffectSwitch(false);
    EXPECT_EQ(flushed("GameMusicConfig_EffectSwitch"), "false");
    EXPECT_GT(Settings::instance().flushCount(), flushes);

    music = restart();
    EXPECT_FALSE(music->getMusicSwitch());
    EXPECT_FALSE(music->getEffectSwitch());

    // Music alone is turned back on, so the second restart shows that the two switches are stored
    // independently.
    music->setMusicSwitch(true);
    music = restart();
    EXPECT_TRUE(music->getMusicSwitch());
    EXPECT_FALSE(music->getEffectSwitch());
}

TEST_F(GameMusicTest, TrackRemembeRedWhileMusicIsOffStartsFromTheBeginningWhenSwitchedOn) {
    GameMusic* music = GameMusic::getInstance();
    music->setMusicSwitch(false);
    std::vector<std::string> ends;
    // With music off this records the name and the callback without touching Audio. Both are used
    // again when the switch goes on.
    music->playBackground("bg_1", false, [&](const std::string& path) { ends.push_back(path); });
    EXPECT_TRUE(Audio::playing().empty());
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(music->getCurrentTrack(), "bg_1");

    music->setMusicSwitch(true);
    ASSERT_TRUE(music->isPlaying());
    int id = music->getBackgroundId();
    EXPECT_TRUE(sounding(id));
    EXPECT_THAT(Audio::calls(), testing::Contains(testing::HasSubstr("sound/music/bg_1.ogg")));

    // Ends the playback by hand. The callback has run one frame later, and the remembered name is
    // then cleared.
    Audio::finish(id);
    frames(1);
    EXPECT_THAT(ends, testing::ElementsAre("sound/music/bg_1.ogg")) << "the last call-back, with the file path";
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(music->getCurrentTrack(), "");

    // No current track is left, so a later switch on plays nothing.
    music->setMusicSwitch(false);
    music->setMusicSwitch(true);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_TRUE(Audio::playing().empty());
}

// A track that cannot be played is not playing: the next switch-on tries it again, and the next
// track of a playlist is played rather than skipped as a replacement of a silent one.
TEST_F(GameMusicTest, AFailedPlayLeavesTheTrackNotPlayingAndSwitchingOnRetriesIt) {
    GameMusic* music = GameMusic::getInstance();
    // Music must already be on here, so that the later setMusicSwitch(true) changes no value and
    // still has to retry the track.
    ASSERT_TRUE(music->getMusicSwitch());
    // No late.ogg exists at this point, so the play fails, but the name is kept for the retry.
    music->playBackground("late", true, nullptr);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(music->getCurrentTrack(), "late");
    EXPECT_TRUE(Audio::playing().empty());

    // The file arrives (a resource update); the settings box turns music on again.
    std::filesystem::create_directories(root + "sound/music");
    std::ofstream(root + "sound/music/late.ogg") << "{}";
    music->setMusicSwitch(true);
    ASSERT_TRUE(music->isPlaying());
    EXPECT_TRUE(sounding(music->getBackgroundId()));
    const auto plays = std::count_if(Audio::calls().begin(), Audio::calls().end(), [](const std::string& c) {
        return c.find("sound/music/late.ogg") != std::string::npos;
    });
    // The failed attempt is logged as well as the successful one, 1 + 1 = 2. A count of 1 would
    // mean that switching on did not try again.
    EXPECT_EQ(plays, 2);
}

TEST_F(GameMusicTest, SwitchingOffStopsTheTrackWithoutItsCallBack) {
    GameMusic* music = GameMusic::getInstance();
    int calls = 0;
    music->playBackground("bg_2", false, [&](const std::string&) { ++calls; });
    int id = music->getBackgroundId();
    ASSERT_TRUE(sounding(id));
    music->setMusicSwitch(false);
    EXPECT_FALSE(sounding(id));
    EXPECT_FALSE(music->isPlaying());
    // An ended track calls back a frame later, so a few frames are run to catch a callback that
    // was queued by mistake.
    frames(3);
    EXPECT_EQ(calls, 0);
}

TEST_F(GameMusicTest, EmptyNameLeavesTheTrackPlayingAndTheSameNameRestartsIt) {
    GameMusic* music = GameMusic::getInstance();
    music->playBackground("bg_1", true, nullptr);
    int first = music->getBackgroundId();
    music->playBackground("", false, nullptr);
    EXPECT_TRUE(sounding(first));
    EXPECT_EQ(music->getCurrentTrack(), "bg_1");

    // Naming the current track again is not skipped as already playing: the old playback stops and
    // a new one gets a new id. An id held from before the call is stale afterwards.
    music->playBackground("bg_1", true, nullptr);
    EXPECT_FALSE(sounding(first));
    EXPECT_NE(music->getBackgroundId(), first);
    EXPECT_TRUE(sounding(music->getBackgroundId()));
}

TEST_F(GameMusicTest, EffectsFollowTheirSwitch) {
    GameMusic* music = GameMusic::getInstance();
    int id = music->playSoundEffect("btn_normal", false, 1.0f);
    ASSERT_GE(id, 0);
    EXPECT_THAT(Audio::calls(), testing::Contains(testing::HasSubstr("sound/effect/btn_normal.mp3")));

    // Paused before effects are switched off, so both resume calls below start from the same
    // paused state and differ only in the switch.
    int looping = music->playSoundEffect("btn_normal", true, 0.5f);
    music->pauseSoundEffect(looping);
    music->setEffectSwitch(false);
    // -1 means that no effect was started; the id of a started effect is 0 or more.
    EXPECT_EQ(music->playSoundEffect("btn_normal", false, 1.0f), -1);
    music->resumeSoundEffect(looping);
    EXPECT_EQ(Audio::state(looping), Audio::State::Paused) << "resume does nothing while effects are off";
    music->setEffectSwitch(true);
    music->resumeSoundEffect(looping);
    EXPECT_EQ(Audio::state(looping), Audio::State::Playing);
    music->stopSoundEffect(looping);
    // A stopped id is no longer known to Audio, so its state reads as Error and not as some
    // stopped state.
    EXPECT_EQ(Audio::state(looping), Audio::State::Error);
}

TEST_F(GameMusicTest, StopAllSilencesEverythingAndPauseResumeActOnTheTrack) {
    GameMusic* music = GameMusic::getInstance();
    music->playBackground("bg_1", true, nullptr);
    int id = music->getBackgroundId();
    music->pauseBackground();
    EXPECT_FALSE(music->isBackgroundMusicPlaying());
    music->resumeBackground();
    EXPECT_TRUE(music->isBackgroundMusicPlaying());
    // An effect sounds beside the track, so the empty playing list below shows that stopAll covers
    // both kinds.
    music->playSoundEffect("btn_normal", true, 1.0f);
    music->stopAll();
    EXPECT_TRUE(Audio::playing().empty());
    EXPECT_FALSE(sounding(id));
    // stopAll goes further than stopping: the log must also show cached audio being released.
    EXPECT_THAT(Audio::calls(), testing::Contains(testing::HasSubstr("uncache")));
}

}  // namespace
