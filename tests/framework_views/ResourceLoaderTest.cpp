/*
 * Drives ViewResourceManage, which queues load requests and runs them one at a time. A non-empty
 * request starts on a later frame, its items complete asynchronously, and its callback runs on the
 * frame after the last item is counted. Names that loaded are cached and complete at once next
 * time, while names that failed are counted but not cached. If the last argument is true, a
 * loading box shows the progress. Tests either pump frames until a flag is set or hold the loads
 * and complete them by hand.
 */
#include "ViewsFixture.h"

#include <gmock/gmock.h>

#include "engine/Armature.h"
#include "engine/AsyncLoads.h"
#include "engine/SpriteFrames.h"
#include "engine/Textures.h"
#include "framework/GameView.h"
#include "framework/LoadingBox.h"
#include "framework/ViewResourceManage.h"

namespace {

class ResourceLoaderTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        loader = ViewResourceManage::getInstance();
        view = GameView::getInstance();
        // Requests leave out the extension: pics/a with RES_PNG refers to this file, and the
        // resource kind decides the ending.
        putPng("pics/a.png", 4, 4);
        putPng("pics/b.png", 4, 4);
        putPng("pics/c.png", 4, 4);
        // A sheet takes two files: the list names the texture, and the texture holds the frames.
        put("sheets/s.pvr.ccz", R"({"size": [64, 64]})");
        put("sheets/s.plist",
            R"({"texture": "sheets/s.pvr.ccz", "frames": {"s_1.png": {"rect": [0, 0, 8, 8], "rotated": false, "offset": [0, 0], "sourceSize": [8, 8]}}})");
        put("anim/walk.ExportJson",
            R"({"armatures": [{"name": "walk", "box": [0, 0, 10, 10], "bones": [], "movements": [{"name": "go", "frames": 10}]}]})");
    }
    ViewResourceManage* loader = nullptr;
    GameView* view = nullptr;
};

TEST_F(ResourceLoaderTest, AnEmptyListCallsBackAtOnce) {
    int calls = 0;
    loader->load(
        {}, [&] { ++calls; }, true);
    // No frame has run yet, so the callback came from inside load itself. No loading box appears
    // either, although one was asked for.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(loader->isBusy());
    EXPECT_EQ(loader->getQueueSize(), 0u);
    EXPECT_EQ(loader->getLoadingBox(), nullptr);
    // An empty list with a null callback must not lead to a call.
    loader->load({}, nullptr, false);
}

TEST_F(ResourceLoaderTest, EveryKindLoadsAndTheCallBackRunsOnTheFrameAfterCompletion) {
    bool done = false;
    loader->load(
        {{"pics/a", RES_PNG},
         {"sheets/s", RES_PLIST},
         {"anim/walk", RES_ARMATURE_JSON},
         {"light_effect/loading2", RES_ARMATURE_XML}},
        [&] { done = true; }, false);
    // load has only queued the request; the work starts when a frame runs.
    EXPECT_EQ(loader->getQueueSize(), 1u);
    frames(1);
    EXPECT_TRUE(loader->isBusy());
    // The number of frames that real loads take is not fixed, so the test waits for the flag, for
    // 2 seconds at most.
    EXPECT_TRUE(engine::test::pumpUntil([&] { return done; }, 2.0));
    EXPECT_FALSE(loader->isBusy());
    EXPECT_NE(engine::SpriteFrames::instance().find("s_1.png"), nullptr);
    EXPECT_NE(engine::Armatures::find("walk"), nullptr);
    // An armature is found by the name inside its data, here loading, whereas the cache below is
    // keyed by the requested path, light_effect/loading2.
    EXPECT_NE(engine::Armatures::find("loading"), nullptr);
    for (const char* name : {"pics/a", "sheets/s", "anim/walk", "light_effect/loading2"})
        EXPECT_TRUE(loader->isCached(name)) << name;
}

TEST_F(ResourceLoaderTest, CachedNamesCompleteWhileStartingAndCallBackOnTheNextFrame) {
    bool first = false;
    loader->load(
        {{"pics/a", RES_PNG}}, [&] { first = true; }, false);
    ASSERT_TRUE(engine::test::pumpUntil([&] { return first; }, 2.0));
    bool second = false;
    loader->load(
        {{"pics/a", RES_PNG}}, [&] { second = true; }, false);
    frames(1);  // "Load": starts and completes at once
    EXPECT_FALSE(second);
    // Holds if the loader is idle, or if it is busy with its single item already counted. It fails
    // only when the loader is busy and the count is not 1.
    EXPECT_FALSE(loader->isBusy() && loader->getLoadedCount() != 1);
    frames(1);
    EXPECT_TRUE(second);
}

TEST_F(ResourceLoaderTest, RequestsRunOneAtATimeInOrder) {
    std::vector<std::string> order;
    loader->load(
        {{"pics/a", RES_PNG}}, [&] { order.push_back("first"); }, false);
    loader->load(
        {{"pics/b", RES_PNG}},
        [&] {
        order.push_back("second");
        // Requested from inside a callback, while the loader is still finishing the second
        // request. It must join the queue and run afterwards, not be lost or started in between.
        loader->load(
            {{"pics/c", RES_PNG}}, [&] { order.push_back("third"); }, false);
        },
        false);
    EXPECT_EQ(loader->getQueueSize(), 2u);
    frames(1);
    EXPECT_EQ(loader->getQueueSize(), 1u) << "the second waits";
    ASSERT_TRUE(engine::test::pumpUntil([&] { return order.size() == 3; }, 2.0));
    EXPECT_THAT(order, testing::ElementsAre("first", "second", "third"));
}

TEST_F(ResourceLoaderTest, TheLoadingBoxShowsProgressAndClosesAFifthOfASecondAfterCompletion) {
    // Held loads complete only when completeLoad names them, so each step of the progress can be
    // seen separately.
    engine::test::holdAsyncLoads(true);
    bool done = false;
    loader->load(
        {{"pics/a", RES_PNG}, {"pics/b", RES_PNG}, {"pics/c", RES_PNG}}, [&] { done = true; }, true);
    frames(1);
    EXPECT_EQ(loader->getLoadingBox(), nullptr) << "shown when the first item has been counted";
    std::vector<float> shown;
    for (const char* name : {"pics/a.png", "pics/b.png", "pics/c.png"}) {
        engine::test::completeLoad(name, true);
        frames(1);
        ASSERT_NE(loader->getLoadingBox(), nullptr);
        // The percentage is items counted over items requested: 1 of 3 gives 33.33, 2 of 3 gives
        // 66.67 and 3 of 3 gives 100.
        shown.push_back(loader->getLoadingBox()->getProgressBar()->percent());
    }
    EXPECT_THAT(shown,
                testing::ElementsAre(testing::FloatNear(33.33f, 0.01f), testing::FloatNear(66.67f, 0.01f), 100.0f));
    EXPECT_EQ(view->getTopBoxType(), 1027);
    EXPECT_TRUE(view->getTopBox()->isVisible());
    EXPECT_FALSE(view->getTopLayer()->isVisible());
    // The callback runs one frame after the third item, while the box is still open, so code in a
    // callback can find the loading box on screen.
    frames(1);
    EXPECT_TRUE(done);
    EXPECT_NE(loader->getLoadingBox(), nullptr);
    // A quarter of a second is just past the 0.2 second delay after which the box closes.
    seconds(0.25);
    EXPECT_EQ(loader->getLoadingBox(), nullptr);
    EXPECT_TRUE(view->getBoxList().empty());
    EXPECT_TRUE(view->getTopLayer()->isVisible());
}

TEST_F(ResourceLoaderTest, ALoadingBoxClosedBySomeoneElseIsReplaced) {
    engine::test::holdAsyncLoads(true);
    loader->load({{"pics/a", RES_PNG}, {"pics/b", RES_PNG}}, nullptr, true);
    frames(1);
    engine::test::completeLoad("pics/a.png", true);
    frames(1);
    ASSERT_NE(loader->getLoadingBox(), nullptr);
    // The box goes without the loader taking part. The loader has to notice this before the next
    // item, or it would update a box that is no longer open.
    view->removeAllBox();  // a scene change
    engine::test::completeLoad("pics/b.png", true);
    frames(1);
    ASSERT_NE(loader->getLoadingBox(), nullptr);
    EXPECT_EQ(view->getTopBox(), loader->getLoadingBox());
    // The replacement shows the progress of the whole request, 2 of 2, and does not start again
    // from zero.
    EXPECT_EQ(loader->getLoadingBox()->getProgressBar()->percent(), 100);
    seconds(0.3);
    EXPECT_TRUE(view->getBoxList().empty());
}

TEST_F(ResourceLoaderTest, AFailingItemIsReportedNotCachedAndNeverHoldsTheQueue) {
    engine::test::LogCapture log;
    bool done = false;
    // A failed item must still count towards completion. Otherwise done would never be set and
    // later requests would wait behind this one.
    loader->load(
        {{"pics/a", RES_PNG},
         {"pics/missing", RES_PNG},
         {"sheets/none", RES_PLIST_KEEP},
         {"anim/none", RES_ARMATURE_JSON},
         {"fx/none", RES_ARMATURE_XML}},
        [&] { done = true; }, false);
    ASSERT_TRUE(engine::test::pumpUntil([&] { return done; }, 2.0));
    EXPECT_TRUE(loader->isCached("pics/a"));
    for (const char* name : {"pics/missing", "sheets/none", "anim/none", "fx/none"})
        EXPECT_FALSE(loader->isCached(name)) << name;
    EXPECT_TRUE(log.contains("pics/missing.png"));
    EXPECT_TRUE(log.contains("sheets/none.pvr.ccz"));

    // A failure is not remembered: once the file exists, the same name loads and is cached.
    put("pics/missing.png", "now here");
    bool again = false;
    loader->load(
        {{"pics/missing", RES_PNG}}, [&] { again = true; }, false);
    ASSERT_TRUE(engine::test::pumpUntil([&] { return again; }, 2.0));
    EXPECT_TRUE(loader->isCached("pics/missing"));
}

TEST_F(ResourceLoaderTest, KeptSheetsSurviveTheCacheDropAndEverythingLoadsAgain) {
    bool done = false;
    loader->load(
        {{"sheets/s", RES_PLIST_KEEP}, {"pics/a", RES_PNG}}, [&] { done = true; }, false);
    ASSERT_TRUE(engine::test::pumpUntil([&] { return done; }, 2.0));
    // The loader forgets both names, but the texture of the sheet loaded with RES_PLIST_KEEP stays
    // in memory while the plain picture's is released.
    loader->removeAllCache();
    EXPECT_FALSE(loader->isCached("sheets/s"));
    EXPECT_FALSE(loader->isCached("pics/a"));
    auto paths = engine::Textures::instance().cachedPaths();
    bool keptSheet = false, keptPng = false;
    for (const auto& p : paths) {
        keptSheet = keptSheet || p.find("s.pvr.ccz") != std::string::npos;
        keptPng = keptPng || p.find("pics/a.png") != std::string::npos;
    }
    EXPECT_TRUE(keptSheet) << "its extra reference keeps it";
    EXPECT_FALSE(keptPng);

    const int loadsBefore = engine::Textures::instance().fileLoads();
    // Must be cleared first, or pumpUntil would see the earlier true and return before anything
    // had loaded.
    done = false;
    loader->load(
        {{"pics/a", RES_PNG}}, [&] { done = true; }, false);
    ASSERT_TRUE(engine::test::pumpUntil([&] { return done; }, 2.0));
    // A rise in file loads shows that the picture was read again, not answered from a name left in
    // the cache.
    EXPECT_GT(engine::Textures::instance().fileLoads(), loadsBefore);
}

}  // namespace
