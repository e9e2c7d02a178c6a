/*
 * Checks armatures: loading their descriptions and textures, playing movements frame by frame, and
 * the events sent on start, loop and completion. The fixture writes a small description with its
 * texture files, and a helper loads them and attaches a handler that logs each event with its
 * frame number. Movement tests then compare that log with expected frame numbers; at speed 1 each
 * engine frame advances a movement by one frame. Loading tests look at the registry of
 * descriptions, which is shared by all armatures and addressed by name.
 */
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "UiFixture.h"
#include "engine/Armature.h"
#include "engine/AsyncLoads.h"
#include "engine/SpriteFrames.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Movement 0, "drop", plays 24 frames once; movement 1, "fly", loops over 36. The tests count on
// these lengths, on this order and on the box, which is x, y, width, height around the armature's
// origin.
const char* kGold = R"({ "armatures": [
  { "name": "gold_mov", "box": [-60, 0, 120, 140],
    "bones": [ { "name": "goods", "position": [0, 40] }, { "name": "light" } ],
    "movements": [
      { "name": "drop", "frames": 24, "loop": false, "blend": 4 },
      { "name": "fly", "frames": 36, "loop": true } ] } ] })";

class ArmatureTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The description is JSON in spite of its extension; the loader goes by the content.
        put("light_effect/gold_mov.xml", kGold);
        putPng("light_effect/gold_mov.png", 64, 64);
        put("light_effect/gold_mov.plist",
            R"({"texture": "gold_mov.png", "frames": {"coin": {"rect": [0, 0, 32, 30], "rotated": false,
               "offset": [0, 0], "sourceSize": [32, 32]}}})");
    }
    Armature* loaded() {
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a pointer.
        EXPECT_TRUE(Armatures::loadFiles("light_effect/gold_mov.png", "light_effect/gold_mov.plist",
                                         "light_effect/gold_mov.xml"));
        Armature* a = Armature::create("gold_mov");
        scene->addChild(a);
        a->setMovementHandler([this](Armature*, MovementEvent e, const std::string& m) {
            // Indexed by the value of MovementEvent, so the order has to match the enum: Start is
            // 0, Complete 1, Loop 2.
            static const char* names[] = {"start", "complete", "loop"};
            log.push_back(std::string(names[int(e)]) + " " + m + " @" + std::to_string(test::frameCount()));
        });
        return a;
    }
    std::vector<std::string> log;
};

TEST_F(ArmatureTest, AOnceMovementStartsOnTheNextStepAndCompletesWhenItsFramesAreReached) {
    Armature* a = loaded();
    std::uint64_t f0 = test::frameCount();
    // Playing sets the current movement at once but sends nothing. The first step sends Start and
    // already counts as a frame, so 24 frames complete in step 24, not 25.
    a->play("drop");
    EXPECT_EQ(a->currentMovement(), "drop");
    EXPECT_EQ(a->blendFrames(), 4);
    test::runFrames(23);
    EXPECT_TRUE(a->isPlaying());
    test::runFrames(1);
    EXPECT_THAT(log, ElementsAre("start drop @" + std::to_string(f0 + 1), "complete drop @" + std::to_string(f0 + 24)));
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(a->currentMovement(), "");
    test::runFrames(30);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(ArmatureTest, ALoopingMovementSendsLoopCompleteAtEachWrapAndNeverComplete) {
    Armature* a = loaded();
    // At double speed the 36 frames wrap in steps 18 and 36. Forty steps end before the third wrap
    // at 54.
    a->setSpeed(2);  // 36 frames in 18 steps
    a->playIndex(1);
    std::uint64_t f0 = test::frameCount();
    test::runFrames(40);
    EXPECT_THAT(log, ElementsAre("start fly @" + std::to_string(f0 + 1), "loop fly @" + std::to_string(f0 + 18),
                                 "loop fly @" + std::to_string(f0 + 36)));
    EXPECT_TRUE(a->isPlaying());
}

TEST_F(ArmatureTest, TheLoopArgumentOverridesTheData) {
    Armature* a = loaded();
    // The last argument decides about looping: 0 plays once and 1 loops, whatever the description
    // says. So "fly" completes within 40 steps, and "drop" wraps at 24 and 48.
    a->play("fly", -1, 0);
    test::runFrames(40);
    // rfind with position 0 is a prefix test; it leaves the frame number out of the comparison.
    EXPECT_EQ(log.back().rfind("complete fly", 0), 0u);
    log.clear();
    a->play("drop", -1, 1);
    test::runFrames(49);
    EXPECT_EQ(log.size(), 3u);  // start and two wraps
    EXPECT_THAT(Armature::playLog().back().loop, true);
}

TEST_F(ArmatureTest, AMovementPlayedFromAHandlerStartsOnTheNextFrame) {
    Armature* a = loaded();
    a->setMovementHandler([&](Armature* arm, MovementEvent e, const std::string& m) {
        log.push_back(std::to_string(int(e)) + m + "@" + std::to_string(test::frameCount()));
        // Played from inside the completion in frame 24, the new movement must not start in that
        // same step; its Start comes in frame 25.
        if (e == MovementEvent::Complete) arm->play("fly");
    });
    a->play("drop");
    std::uint64_t f0 = test::frameCount();
    test::runFrames(26);
    EXPECT_THAT(log, ElementsAre("0drop@" + std::to_string(f0 + 1), "1drop@" + std::to_string(f0 + 24),
                                 "0fly@" + std::to_string(f0 + 25)));
}

TEST_F(ArmatureTest, StopSendsNothingAndPauseHoldsTheClock) {
    Armature* a = loaded();
    a->play("drop");
    test::runFrames(1);
    a->pause();
    // The step before the pause and the 23 after it make the 24 frames of "drop"; the hundred in
    // between do not count. A paused movement still reports that it is playing.
    test::runFrames(100);
    EXPECT_TRUE(a->isPlaying());
    a->resume();
    test::runFrames(23);
    EXPECT_EQ(log.size(), 2u);
    a->play("fly");
    // Stopped before its first step, the movement has not even sent Start, so the log stays at two
    // entries.
    a->stop();
    test::runFrames(50);
    EXPECT_EQ(log.size(), 2u);
    a->play("fly");
    // Jumps to the frame immediately, without a step.
    a->pauseAtFrame(10);
    EXPECT_EQ(a->currentFrame(), 10.0);
}

TEST_F(ArmatureTest, ForceCompleteEndsTheMovementAtTheNextStep) {
    Armature* a = loaded();
    a->play("fly");
    test::runFrames(2);
    // "fly" would loop forever. The call only marks the movement as finished; Complete is sent by
    // the next step.
    a->forceComplete();
    test::runFrames(1);
    EXPECT_EQ(log.back().rfind("complete fly", 0), 0u);
    EXPECT_FALSE(a->isPlaying());
}

TEST_F(ArmatureTest, AHandlerMayRemoveItsArmature) {
    Armature* a = loaded();
    a->setMovementHandler([&](Armature* arm, MovementEvent e, const std::string&) {
        // This drops the scene's reference, yet the next line still reads the armature, so it has
        // to be kept alive until the handler returns. After that it is destroyed and no Complete
        // follows.
        if (e == MovementEvent::Start) arm->removeFromParent();
        log.push_back(arm->armatureName());
    });
    a->play("drop");
    test::runFrames(30);
    EXPECT_THAT(log, ElementsAre("gold_mov"));
    EXPECT_EQ(Object::liveCount("Armature"), 0u);
}

TEST_F(ArmatureTest, UnknownNamesPlayNothing) {
    Armature* a = loaded();
    a->play("drop");
    // A request that cannot be met leaves the current movement running instead of stopping it. The
    // description has just the indices 0 and 1, so 5 is refused as well.
    a->play("nope");
    a->playIndex(5);
    EXPECT_EQ(a->currentMovement(), "drop");
    EXPECT_EQ(Armature::create("nope"), nullptr);
}

TEST_F(ArmatureTest, BonesShowOneDisplayAtATime) {
    Armature* a = loaded();
    Bone* goods = a->bone("goods");
    ASSERT_NE(goods, nullptr);
    EXPECT_EQ(goods->position(), (Vec2{0, 40}));
    EXPECT_EQ(a->bone("missing"), nullptr);
    Skin* coin = Skin::fromFrame("coin");
    ASSERT_NE(coin, nullptr);
    // The size is the untrimmed sourceSize of the frame, not the 32 by 30 rectangle cut from the
    // texture.
    EXPECT_EQ(coin->contentSize(), (Size{32, 32}));
    EXPECT_EQ(Skin::fromFrame("no-such-frame"), nullptr);
    Sprite* other = Sprite::create();
    // The first display added is shown at once and a later one starts hidden. Choosing an index
    // hides the previous display, and -1 hides them all.
    goods->addDisplay(coin, 0);
    goods->addDisplay(other, 1);
    EXPECT_TRUE(coin->isVisible());
    EXPECT_FALSE(other->isVisible());
    goods->showDisplay(1);
    EXPECT_FALSE(coin->isVisible());
    EXPECT_TRUE(other->isVisible());
    goods->showDisplay(-1);
    EXPECT_FALSE(other->isVisible());
}

TEST_F(ArmatureTest, TheBoundingBoxComesFromTheData) {
    Armature* a = loaded();
    a->setPosition(200, 100);
    a->setScale(0.5f);
    // The box is scaled around the origin and then moved: x is 200 - 60 * 0.5 = 170, and the size
    // is 120 by 140 halved.
    EXPECT_EQ(a->boundingBox(), (Rect{{170, 100}, {60, 70}}));
}

TEST_F(ArmatureTest, ANameRegisteredTwiceKeepsTheFirst) {
    put("second.ExportJson", R"({"armatures": [{"name": "gold_mov", "movements": [{"name": "other", "frames": 5}]}]})");
    loaded();
    EXPECT_TRUE(Armatures::load("second.ExportJson"));
    // Loading the second file succeeds, but the known name is skipped: two movements are the first
    // description's, where the second has one.
    EXPECT_EQ(Armatures::find("gold_mov")->movements.size(), 2u);
}

// Residents walk and miners dig for as long as the game runs: the record of plays keeps the latest.
TEST_F(ArmatureTest, TheRecordOfPlaysKeepsTheLatest) {
    Armature* a = loaded();
    const int plays = 2000;
    // Each call to play is recorded, even though no frame runs and the next call replaces it.
    // Names repeat every three plays and loop flags every two, so a record that was shifted or had
    // gaps would not match.
    for (int i = 0; i < plays; ++i) a->play(i % 3 ? "drop" : "fly", -1, i % 2);
    const auto& record = Armature::playLog();
    ASSERT_FALSE(record.empty());
    // The record must be bounded, but its exact limit is left open: less than half of the plays.
    EXPECT_LT(record.size(), static_cast<std::size_t>(plays / 2));
    for (std::size_t k = 0; k < record.size(); ++k) {
        // Turns a place in the record into the number of its play, counted from the newest. With
        // 300 records, place 0 would be play 1700 and place 299 play 1999.
        const int i = plays - static_cast<int>(record.size()) + static_cast<int>(k);
        EXPECT_EQ(record[k].movement, i % 3 ? "drop" : "fly") << k;
        EXPECT_EQ(record[k].loop, i % 2 == 1) << k;
    }
}

// Every scene loads its armatures again: a description read before registers what is missing from
// it (a removed name), and a changed file its new names.
TEST_F(ArmatureTest, ADescriptionReadAgainRegistersWhatIsMissing) {
    put("more.xml", R"({"armatures": [{"name": "a", "movements": []}, {"name": "b", "movements": []}]})");
    struct Case {
        const char* remove;  // before the load
        const char* text;    // null: the file as it is
        std::vector<std::string> names;
    };
    // The rows build on each other, so their order matters. In the fourth, the changed file no
    // longer has "b", yet "b" stays registered: a load adds names and does not take any away. The
    // last row expects "a" first again, because names are listed in sorted order.
    const Case cases[] = {
        {nullptr, nullptr, {"a", "b"}},
        {nullptr, nullptr, {"a", "b"}},
        {"b", nullptr, {"a", "b"}},
        {nullptr,
         R"({"armatures": [{"name": "a", "movements": []}, {"name": "c", "movements": []}]})",
         {"a", "b", "c"}},
        {"a", nullptr, {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : c.remove ? c.remove : "again");
        if (c.remove) Armatures::remove(c.remove);
        if (c.text) put("more.xml", c.text);
        EXPECT_TRUE(Armatures::load("more.xml"));
        EXPECT_EQ(Armatures::names(), c.names);
    }
}

TEST_F(ArmatureTest, MissingAndBrokenFilesAreCountedAndRegisterNothing) {
    // Each file is refused for its own reason: zero frames, a name that is not text, and an
    // unknown key.
    put("broken.xml", R"({"armatures": [{"name": "b", "movements": [{"name": "m", "frames": 0}]}]})");
    put("partial.xml", R"({"armatures": [{"name": "good", "movements": []}, {"name": 5}]})");
    put("extra.xml", R"({"armatures": [{"name": "x", "movements": [], "colour": 1}]})");
    EXPECT_FALSE(Armatures::load("missing.xml"));
    EXPECT_FALSE(Armatures::load("broken.xml"));
    EXPECT_FALSE(Armatures::load("partial.xml"));
    EXPECT_FALSE(Armatures::load("extra.xml"));
    EXPECT_FALSE(Armatures::loadFiles("nope.png", "light_effect/gold_mov.plist", "light_effect/gold_mov.xml"));
    // A file is taken whole or not at all: "good" in partial.xml is valid but must not be
    // registered, since the entry after it is broken.
    EXPECT_THAT(Armatures::names(), IsEmpty());
    expectedErrors = 5;
}

TEST_F(ArmatureTest, ParseErrorsNameTheJsonPath) {
    std::string error;
    EXPECT_TRUE(
        Armatures::parse(R"({"armatures": [{"name": "a", "movements": [{"name": "m", "frames": "x"}]}]})", &error)
            .empty());
    // The path leads to the exact value, with array positions counted from 0.
    EXPECT_EQ(error, "$.armatures[0].movements[0].frames: expected a whole number of frames from 1");
    EXPECT_TRUE(Armatures::parse("[", &error).empty());
    EXPECT_EQ(error.rfind("$: not JSON", 0), 0u);
    // Deep nesting is refused without exhausting the stack, at the reading: the 513th level (the
    // 512th bracket after the 14 bytes before it) is one too deep.
    const std::string head = R"({"armatures": )";
    std::string deep = head + std::string(400000, '[') + std::string(400000, ']') + "}";
    EXPECT_TRUE(Armatures::parse(deep, &error).empty());
    // The outer object is the first level, so the 512th bracket opens level 513. It stands at byte
    // 14 + 511 = 525, counted from 0.
    EXPECT_EQ(error, "$: not JSON (at byte " + std::to_string(head.size() + 511) + ")");
}

TEST_F(ArmatureTest, AnAsyncLoadReportsOnALaterFrameEvenWhenItFails) {
    std::vector<float> reports;
    Armatures::loadFilesAsync("light_effect/gold_mov.png", "light_effect/gold_mov.plist", "light_effect/gold_mov.xml",
                              [&](float p) { reports.push_back(p); });
    EXPECT_TRUE(reports.empty());
    // Not just the report but the registration too waits for the next frame, so a caller does not
    // see the armature before its callback has run.
    EXPECT_EQ(Armatures::find("gold_mov"), nullptr);
    test::runFrames(1);
    EXPECT_THAT(reports, ElementsAre(1.0f));
    EXPECT_NE(Armatures::find("gold_mov"), nullptr);

    Armatures::loadFilesAsync("x.png", "x.plist", "x.xml", [&](float p) { reports.push_back(p); });
    test::runFrames(1);
    // A failed load reports 1.0 as well, so a screen that waits for progress does not hang on a
    // missing file.
    EXPECT_THAT(reports, ElementsAre(1.0f, 1.0f));
    expectedErrors = 1;
}

TEST_F(ArmatureTest, HeldAsyncLoadsCompleteWhenTheTestSaysSo) {
    test::holdAsyncLoads(true);
    int reports = 0;
    Armatures::loadFilesAsync("light_effect/gold_mov.png", "light_effect/gold_mov.plist", "light_effect/gold_mov.xml",
                              [&](float) { ++reports; });
    test::runFrames(5);
    EXPECT_EQ(reports, 0);
    // A set of three files waits as one load, named by its description.
    EXPECT_THAT(test::pendingLoads(), ElementsAre("light_effect/gold_mov.xml"));
    // The test settles the result as a failure, though the files exist. The report still comes
    // with the next frame and nothing is registered.
    EXPECT_TRUE(test::completeLoad("light_effect/gold_mov.xml", false));
    EXPECT_EQ(reports, 0);
    test::runFrames(1);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(Armatures::find("gold_mov"), nullptr);
    // The load is no longer pending, so there is nothing left to complete.
    EXPECT_FALSE(test::completeLoad("light_effect/gold_mov.xml", true));
    expectedErrors = 1;
}

}  // namespace
