/*
 * Checks the replaceable parts of the engine that tests rely on: the clock, the random source and
 * the log sink. A test installs a substitute or opens a capture, uses the engine through its usual
 * global access, and compares what comes out. Substitutes stay in place until test::resetEngine,
 * while a capture ends with its scope. Tests that provoke engine errors on purpose set
 * expectedErrors to the number they caused.
 */
#include <gmock/gmock.h>

#include <set>
#include <thread>

#include "EngineFixture.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Random.h"

using namespace engine;
using ::testing::ElementsAre;

namespace {

using SeamsTest = EngineTest;

TEST_F(SeamsTest, AManualClockMovesOnlyWhenToldOrWithFramesWhenFollowing) {
    auto clock = std::make_shared<ManualClock>(1'700'000'000'000);
    Clock::install(clock);
    EXPECT_EQ(Clock::instance().nowMillis(), 1'700'000'000'000);
    // A manual clock ignores frames until followFrames(true) is called. After that, four frames of
    // 0.25 add 1000 ms to the 1500 from advance(1.5), which gives the 2'500 at the end of the
    // later value.
    test::runFrames(60);
    EXPECT_EQ(Clock::instance().nowMillis(), 1'700'000'000'000) << "frame and wall time are separate";
    clock->advance(1.5);
    EXPECT_EQ(Clock::instance().nowMillis(), 1'700'000'001'500);
    EXPECT_DOUBLE_EQ(Clock::instance().nowSeconds(), 1'700'000'001.5);
    clock->followFrames(true);
    test::runFrames(4, 0.25f);
    EXPECT_EQ(Clock::instance().nowMillis(), 1'700'000'002'500);
    clock->set(0);
    // The offset is in seconds, here eight hours east. It is kept apart from the time, so
    // nowMillis stays at 0.
    clock->setUtcOffset(8 * 3600);
    EXPECT_EQ(Clock::instance().nowMillis(), 0);
    EXPECT_EQ(Clock::instance().utcOffsetSeconds(0), 8 * 3600);
    EXPECT_EQ(ManualClock().utcOffsetSeconds(123), 0);
}

TEST_F(SeamsTest, ResetRestoresTheSystemClock) {
    // Five milliseconds after the epoch cannot be mistaken for the real time, so the large value
    // after the reset proves that the substitute is gone.
    Clock::install(std::make_shared<ManualClock>(5));
    test::resetEngine();
    EXPECT_GT(Clock::instance().nowMillis(), 1'600'000'000'000);
}

TEST_F(SeamsTest, AScriptedRandomHandsOutItsValuesThenReportsRunningOut) {
    // Each draw takes the next value of the script, whichever method asks. The 50 is there to fall
    // outside 0 to 9 and be clamped to 9, and the fifth draw finds the script empty.
    Random::install(std::make_shared<ScriptedRandom>(std::vector<std::int64_t>{3, 7, 0xABCDEF, 50}));
    auto& r = Random::instance();
    EXPECT_EQ(r.uniform(0, 10), 3);
    EXPECT_EQ(r.uniform(10, 0), 7) << "a reversed range is swapped";
    EXPECT_EQ(r.bits32(), 0xABCDEFu);
    // The two draws that follow log engine errors; the capture takes those lines so that their
    // text can be checked.
    test::LogCapture capture;
    EXPECT_EQ(r.uniform(0, 9), 9) << "out of range: clamped";
    EXPECT_EQ(test::engineErrors(), 1u);
    EXPECT_EQ(r.uniform(4, 9), 4) << "ran out: the low bound";
    EXPECT_EQ(test::engineErrors(), 2u);
    EXPECT_TRUE(capture.contains("ran out"));
    expectedErrors = 2;
}

TEST_F(SeamsTest, ASeededRandomRepeatsItsSequenceAndStaysInRange) {
    // Two generators with one seed must stay in step, so both are drawn from once per round with
    // the same range.
    SeededRandom a(42), b(42);
    std::set<std::int64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const auto x = a.uniform(-3, 3);
        EXPECT_EQ(x, b.uniform(-3, 3));
        ASSERT_GE(x, -3);
        ASSERT_LE(x, 3);
        seen.insert(x);
    }
    // The range includes both ends: -3 to 3 holds seven values.
    EXPECT_EQ(seen.size(), 7u) << "every value of a small range turns up";
    EXPECT_EQ(a.uniform(5, 5), 5);
    // This range holds 2^64 values, a count that wraps to 0 in 64 bits, so a plain modulo by the
    // width would divide by zero.
    const auto full = a.uniform(INT64_MIN, INT64_MAX);
    (void)full;  // the whole 64-bit range must not hang or divide by zero
    EXPECT_NE(SeededRandom(1).bits32(), SeededRandom(2).bits32());
}

TEST_F(SeamsTest, ASeedComesFromTheClockWhereTheRandomDeviceCannotBeOpened) {
    auto clock = std::make_shared<ManualClock>(1'700'000'000'000);
    Clock::install(clock);
    // libstdc++ refuses a device name it does not know, as it does when no device exists.
    std::uint64_t seed = 0;
    // std::random_device throws when it cannot be opened; deviceSeed has to catch that and fall
    // back to the clock.
    ASSERT_NO_THROW(seed = deviceSeed("no-such-device"));
    EXPECT_EQ(deviceSeed("no-such-device"), seed) << "the same instant gives the same seed";
    clock->advance(1.0);
    EXPECT_NE(deviceSeed("no-such-device"), seed) << "the seed follows the clock";
    // The real device does not read the clock.
    const std::uint64_t a = deviceSeed();
    // The manual clock stands still between these two calls, so a difference has to come from the
    // device.
    const std::uint64_t b = deviceSeed();
    EXPECT_NE(a, b);
}

TEST_F(SeamsTest, LogCaptureCollectsLevelsTagsAndTextsFromAnyThread) {
    test::LogCapture capture;
    log("plain %d", 1);
    logTag(LogLevel::Warn, "net", "%s failed", "login");
    // Joining before the lines are read makes sure that the third one has arrived and fixes its
    // place after the other two.
    std::thread([] { logTag(LogLevel::Info, "java", "from a thread"); }).join();
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    // Plain log() is shorthand for level Debug and tag "engine".
    EXPECT_EQ(lines[0].level, LogLevel::Debug);
    EXPECT_EQ(lines[0].tag, "engine");
    EXPECT_EQ(lines[0].text, "plain 1");
    EXPECT_EQ(lines[1].tag, "net");
    EXPECT_EQ(lines[1].text, "login failed");
    EXPECT_EQ(capture.countLevel(LogLevel::Info), 1u);
    EXPECT_EQ(test::engineErrors(), 0u) << "only engine errors are counted";
}

TEST_F(SeamsTest, TheDefaultSinkWritesLevelTagAndTextToStderr) {
    ::testing::internal::CaptureStderr();
    // No LogCapture is open here, since it would take the lines away from the default sink.
    logTag(LogLevel::Warn, "files", "%s missing", "a.json");
    engineError("refused %d", 3);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "WARN files: a.json missing\nERROR engine: refused 3\n");
    EXPECT_EQ(test::engineErrors(), 1u);
    expectedErrors = 1;
}

TEST_F(SeamsTest, LongLinesAreNotCut) {
    test::LogCapture capture;
    // Far longer than a typical fixed formatting buffer, so the text comes through whole only if
    // the sink is given as much room as it needs.
    const std::string big(5000, 'x');
    log("%s", big.c_str());
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].text, big);
}

TEST_F(SeamsTest, NestedCapturesRestoreTheOuterOne) {
    test::LogCapture outer;
    {
        // The newest capture receives the lines alone; they are not passed on to the outer one.
        // Its destructor must put the outer capture back, not the default sink, or "outer" would
        // be lost.
        test::LogCapture inner;
        log("inner");
        EXPECT_TRUE(inner.contains("inner"));
    }
    log("outer");
    EXPECT_FALSE(outer.contains("inner"));
    EXPECT_TRUE(outer.contains("outer"));
}

}  // namespace
