/*
 * Drives the engine's audio bookkeeping with fake sound files and hand-stepped frames, so no sound
 * has to be heard. A file's JSON text gives its duration, and the fixture's frame steps move play
 * time forward. Finish handlers append to a list in the fixture, so a test can tell both whether a
 * handler ran and on which frame. The call record is the second thing observed: it shows which
 * plays and stops reached the audio layer, and in what order.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/Audio.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class AudioTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The clip has a known length, while the empty music file gives none, so it has no natural
        // end.
        put("sound/click.mp3", R"({"duration": 0.5})");
        put("sound/music.mp3", "");
    }
    std::vector<std::string> finished;
    Audio::FinishHandler note = [this](int id, const std::string& file) {
        finished.push_back(std::to_string(id) + " " + file);
    };
};

TEST_F(AudioTest, IdsCountUpAndAreNeverReusedAndMissingFilesGiveMinusOne) {
    EXPECT_EQ(Audio::play("sound/click.mp3"), 0);
    EXPECT_EQ(Audio::play("sound/missing.mp3"), -1);
    Audio::stop(0);
    // The new id is 1: the failed play used up no number, and stopping 0 did not free it.
    EXPECT_EQ(Audio::play("sound/music.mp3", true), 1);
    EXPECT_EQ(Audio::state(0), Audio::State::Error);
    EXPECT_EQ(Audio::state(1), Audio::State::Playing);
    Audio::pause(1);
    EXPECT_EQ(Audio::state(1), Audio::State::Paused);
    Audio::resume(1);
    EXPECT_EQ(Audio::state(1), Audio::State::Playing);
    EXPECT_EQ(Audio::state(42), Audio::State::Error);
}

TEST_F(AudioTest, APlayEndsAtItsDurationNotWhilePausedAndReportsOnALaterFrame) {
    int id = Audio::play("sound/click.mp3");
    Audio::setFinishHandler(id, note);
    test::runFrames(1, kQuarter);
    Audio::pause(id);
    // Four quarter steps are a full second, twice the clip's length, so a pause that let time run
    // would end the play here.
    test::runFrames(4, kQuarter);
    Audio::resume(id);
    test::runFrames(1, kQuarter);  // 0.5 s of play: ends in step 2, reported through the queue
    EXPECT_EQ(Audio::state(id), Audio::State::Error);
    EXPECT_THAT(finished, IsEmpty());
    test::runFrames(1, kQuarter);
    EXPECT_THAT(finished, ElementsAre("0 sound/click.mp3"));
}

TEST_F(AudioTest, LoopsAndFilesWithoutADurationOnlyEndByFinish) {
    int loop = Audio::play("sound/click.mp3", true);
    int music = Audio::play("sound/music.mp3");
    Audio::setFinishHandler(loop, note);
    Audio::setFinishHandler(music, note);
    // Ten seconds pass, twenty times the clip's length, yet neither the loop nor the music ends.
    test::runFrames(40, kQuarter);
    EXPECT_THAT(finished, IsEmpty());
    Audio::finish(music);
    test::runFrames(1);
    EXPECT_THAT(finished, ElementsAre("1 sound/music.mp3"));
}

TEST_F(AudioTest, StopAndStopAllCallNoFinishHandler) {
    int a = Audio::play("sound/click.mp3");
    int b = Audio::play("sound/click.mp3");
    Audio::setFinishHandler(a, note);
    Audio::setFinishHandler(b, note);
    Audio::stop(a);
    Audio::stopAll();
    test::runFrames(10, kQuarter);
    EXPECT_THAT(finished, IsEmpty());
    EXPECT_THAT(Audio::calls(), ElementsAre("play 0 sound/click.mp3", "play 1 sound/click.mp3", "stop 0", "stopAll"));
}

// A game plays for days: the record keeps the latest calls, not every one.
TEST_F(AudioTest, TheCallRecordKeepsTheLatestCalls) {
    const int plays = static_cast<int>(Audio::kCallLogSize) + 40;
    for (int i = 0; i < plays; ++i) Audio::stop(Audio::play("sound/click.mp3"));
    const auto& calls = Audio::calls();
    ASSERT_EQ(calls.size(), Audio::kCallLogSize);
    // Each round records a play and a stop, so a full record covers half its size in rounds. With
    // a size of 100 there would be 140 plays, the oldest entry "play 90" and the newest "stop
    // 139".
    EXPECT_EQ(calls.front(),
              "play " + std::to_string(plays - static_cast<int>(Audio::kCallLogSize) / 2) + " sound/click.mp3");
    EXPECT_EQ(calls.back(), "stop " + std::to_string(plays - 1));
}

}  // namespace
