/*
 * Checks the small effect views, the endless map strip and the staged preloader on files written
 * for the test. Animations are made up by name and frame count, so a test knows after how many
 * frames a movement must be over. A running scene is set up first, because the effects advance
 * with the frames of the scene they are added to. The map tests read tile positions straight from
 * the ring, and the preloader tests follow its progress and its loading box to the final
 * call-back.
 */
#include "GameFixture.h"

#include "config/Configures.h"
#include "engine/Armature.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrames.h"
#include "engine/Textures.h"
#include "engine/ui/Widgets.h"
#include "framework/BoundlessMap.h"
#include "framework/BuildingLoadingResMgr.h"
#include "framework/LightEffectView.h"
#include "framework/LoadingBox.h"

#include <gmock/gmock.h>

#include <fstream>
#include <limits>

namespace {

using ::testing::ElementsAre;

class EffectsTest : public GameFixture {
protected:
    // The animation registry is emptied before and after, because tests define the same name with
    // different movements: goods_mov has four in one test and one in another.
    void SetUp() override {
        GameFixture::SetUp();
        engine::Armatures::reset();
        scene = engine::Scene::create();
        engine::Director::instance().runFirst(scene);
    }
    void TearDown() override {
        engine::Armatures::reset();
        GameFixture::TearDown();
    }

    // Writes under the test's res folder and makes the folders in between, so a name may hold a
    // path such as "font/num_h.fnt".
    void put(const std::string& name, const std::string& text) {
        const auto path = dir / "res" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // One animation of that name with the given movements (name, frames).
    void putAnimation(const std::string& name, const std::vector<std::pair<std::string, int>>& movements,
                      bool goodsBone = false) {
        // Joins the movements with commas and none in front: first and second with 3 frames each
        // give {"name":"first","frames":3},{"name":"second","frames":3}. Their order matters, as
        // movements are also played by index.
        std::string list;
        for (const auto& [m, frames] : movements) {
            if (!list.empty()) list += ",";
            list += R"({"name":")" + m + R"(","frames":)" + std::to_string(frames) + "}";
        }
        const std::string bones = goodsBone ? R"("bones":[{"name":"goods"}],)" : "";
        put("light_effect/" + name + ".xml",
            R"({"armatures":[{"name":")" + name + R"(",)" + bones + R"("movements":[)" + list + "]}]}");
        // The picture and an empty frame list complete the set of three files under the
        // animation's name.
        writePng("light_effect/" + name + ".png", 16, 16);
        put("light_effect/" + name + ".plist", R"({"texture":")" + name + R"(.png","frames":{}})");
    }

    engine::Scene* scene = nullptr;
};

TEST_F(EffectsTest, GoldDropPlaysByNumberAndReportsEveryCompletionWithItsAction) {
    putAnimation("gold_mov", {{"first", 3}, {"second", 3}});
    auto* gold = GoldReceiveAnimation::create();
    ASSERT_NE(gold, nullptr);
    scene->addChild(gold);
    std::vector<int> reports;
    // The fly action plays the second movement in the file and is reported as 2. Five frames are
    // enough to finish its three.
    gold->showAction(GOLD_ACTION_FLY, [&](GoldReceiveAnimation* g, int action) {
        EXPECT_EQ(g, gold);
        reports.push_back(action);
    });
    EXPECT_EQ(gold->getArmature()->currentMovement(), "second");
    engine::test::runFrames(5);
    EXPECT_THAT(reports, ElementsAre(2));
    // Started on the armature directly, past showAction, so the remembered action stays 2 and the
    // report repeats it.
    gold->getArmature()->playIndex(0);
    engine::test::runFrames(5);
    EXPECT_THAT(reports, ElementsAre(2, 2)) << "the call-back stays until replaced";

    gold->showAction(7, nullptr);  // not in the table: plays nothing, remembered
    EXPECT_EQ(gold->getAction(), 7);
}

// An icon is taken from the stuff picture of the same id, here 1003, and shown as display 1 of the
// goods bone.
TEST_F(EffectsTest, MaterialDropStopsOnZeroAndShowsItsIconOnTheGoodsBone) {
    putAnimation("goods_mov", {{"drop", 2}, {"stand", 2}, {"click", 2}, {"fly", 2}}, true);
    writePng("stuff/stuff_1003.png", 20, 20);
    auto* material = MaterialReceiveAnimation::create(1003);
    ASSERT_NE(material, nullptr);
    scene->addChild(material);
    engine::Bone* bone = material->getArmature()->bone("goods");
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->displayIndex(), 1);
    EXPECT_NE(bone->display(1), nullptr);

    material->showAction(MATERIAL_ACTION_CLICK, nullptr);
    EXPECT_EQ(material->getArmature()->currentMovement(), "click");
    int calls = 0;
    // Stopping keeps the new call-back but does not call it. The one call counted below comes from
    // the fly movement, which is started by hand and ends within four frames, still under action
    // 0.
    material->showAction(MATERIAL_ACTION_STOP, [&](MaterialReceiveAnimation*, int action) {
        ++calls;
        EXPECT_EQ(action, 0);
    });
    EXPECT_FALSE(material->getArmature()->isPlaying());
    EXPECT_EQ(material->getAction(), 0);
    material->getArmature()->play("fly");
    engine::test::runFrames(4);
    EXPECT_EQ(calls, 1);
}

// Neither the bone nor the icon's picture exists here, and the effect must still be created.
TEST_F(EffectsTest, MaterialWithoutAGoodsBoneHasNoIcon) {
    putAnimation("goods_mov", {{"drop", 2}});
    auto* material = MaterialReceiveAnimation::create(1003);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getArmature()->bone("goods"), nullptr);
}

TEST_F(EffectsTest, SwapLightShowsThePercentOnlyInTheGoldAction) {
    putAnimation("floor_mov", {{"floor_mov", 4}, {"floor_mov2", 4}});
    writePng("stuff/stuff_2001.png", 40, 30);
    // The table is a global pointer. It is pointed at a local map for this test and put back at
    // the end, so nothing later reads a map that is gone.
    auto* saved = Configures::infos;
    std::map<InfoKey, std::string> texts = {{static_cast<InfoKey>(21201), "Income +"}};
    Configures::infos = &texts;
    auto* light = SwapFloorLightView::create();
    ASSERT_NE(light, nullptr);
    light->showAction(SWAP_LIGHT_SHOW);
    light->setAddVal(0.5f);
    EXPECT_EQ(light->getGoldIcon(), nullptr) << "ignored outside the gold action";

    light->showAction(SWAP_LIGHT_GOLD);
    EXPECT_TRUE(light->getArmature()->isLooping());
    // The share is shown in whole percent behind the configured text: 0.255 reads as 25%, without
    // decimals.
    light->setAddVal(0.255f);
    ASSERT_NE(light->getGoldIcon(), nullptr);
    ASSERT_NE(light->getAddText(), nullptr);
    EXPECT_EQ(light->getAddText()->text(), "Income +25%");
    EXPECT_EQ(light->getGoldIcon()->position(), (engine::Vec2{80, 211}));
    EXPECT_TRUE(light->getGoldIcon()->isVisible());

    // Leaving the gold action hides the icon but keeps the object, so the pointer can still be
    // read here.
    light->showAction(SWAP_LIGHT_SHOW);
    EXPECT_FALSE(light->getGoldIcon()->isVisible());

    // Without the table the text cannot be looked up, and the error must reach the caller instead
    // of an empty label.
    Configures::infos = nullptr;
    light->showAction(SWAP_LIGHT_GOLD);
    EXPECT_THROW(light->setAddVal(0.1f), std::out_of_range) << "a missing text is a data error";
    Configures::infos = saved;
}

TEST_F(EffectsTest, LightEffectOnceCallsBackAndGoesOnALaterFrameLoopingStays) {
    putAnimation("star", {{"shine", 3}});
    auto* once = LightEffectView::create("star");
    auto* loop = LightEffectView::create("star");
    ASSERT_NE(once, nullptr);
    ASSERT_NE(loop, nullptr);
    scene->addChild(once);
    scene->addChild(loop);
    int onceCalls = 0, loopCalls = 0;
    once->setCompleteFun([&] { ++onceCalls; });
    loop->setCompleteFun([&] { ++loopCalls; });
    // Holds a reference of its own, since the scene lets go of the view when it is removed and
    // parent() is still read afterwards.
    engine::Retained<LightEffectView> watch(once);
    once->show(false);
    loop->show(true);
    engine::test::runFrames(3);
    engine::test::runFrames(3);
    EXPECT_EQ(onceCalls, 1);
    EXPECT_EQ(once->parent(), nullptr) << "removed after its single play";
    // Twenty frames take the three-frame loop round several times. It reports no completion and
    // stays in the scene, and the single play does not report again.
    engine::test::runFrames(20);
    EXPECT_EQ(onceCalls, 1);
    EXPECT_EQ(loopCalls, 0);
    EXPECT_EQ(loop->parent(), scene);
}

TEST_F(EffectsTest, GoldTextShowsThePlainAmountAndLeavesAfterItsRun) {
    put("font/num_h.fnt", R"({"lineHeight": 30, "advance": 20})");
    // Zero gets a plus sign as well, and 1234567 is written without separators.
    for (auto [amount, text] : std::vector<std::pair<std::int64_t, std::string>>{{0, "+0"}, {1234567, "+1234567"}}) {
        auto* view = GoldReceiveTextView::create(amount);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->getLabel()->text(), text);
        EXPECT_EQ(view->getLabel()->position(), (engine::Vec2{0, -30}));
    }
    auto* view = GoldReceiveTextView::create(5);
    scene->addChild(view);
    view->show();
    // The text is still in the scene at 1.5 s and gone at 1.6 s, so its run has to end between the
    // two.
    engine::test::runFor(1.5);
    EXPECT_EQ(view->parent(), scene);
    engine::test::runFor(0.1);
    EXPECT_EQ(scene->childCount(), 0u);
}

// --- map strip ----------------------------------------------------------------------------------

class BoundlessMapTest : public EffectsTest {
protected:
    // Returns the positions in ring order, unsorted, so comparing them also checks the order of
    // the tiles.
    std::vector<float> tileXs(BoundlessMap* map) const {
        std::vector<float> xs;
        for (auto* info : map->getRing()) xs.push_back(info->node->position().x);
        return xs;
    }
};

// Tiles 101 wide are laid 100 apart, so neighbours overlap by one. For a window of 300 a single
// picture gives seven tiles from -300 to 300. Two pictures need eight, because seven would break
// off in the middle of a pair, and the taller one sets the height. A window of zero or an empty
// picture list gives null.
TEST_F(BoundlessMapTest, LayoutCoversTheWindowInWholeCycles) {
    writePng("a.png", 101, 40);
    writePng("b.png", 101, 60);
    auto* one = BoundlessMap::create(300, {"a.png"});
    ASSERT_NE(one, nullptr);
    EXPECT_THAT(tileXs(one), ElementsAre(-300, -200, -100, 0, 100, 200, 300));
    EXPECT_EQ(one->contentSize(), (engine::Size{400, 40}));

    auto* two = BoundlessMap::create(300, {"a.png", "b.png"});
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->getRing().size(), 8u);
    EXPECT_FLOAT_EQ(two->contentSize().height, 60);

    EXPECT_EQ(BoundlessMap::create(0, {"a.png"}), nullptr);
    EXPECT_EQ(BoundlessMap::create(300, {}), nullptr);
}

TEST_F(BoundlessMapTest, ScrollingCarriesTilesOverInTheChosenDirection) {
    writePng("a.png", 101, 40);
    auto* map = BoundlessMap::create(300, {"a.png"});
    ASSERT_NE(map, nullptr);
    // Moving 150 to the left passes one whole tile of 100, so the tile at -300 is carried over to
    // 400 and the offset becomes 100. The remaining 50 is not enough for another.
    map->setDisplayX(-150);
    EXPECT_THAT(tileXs(map), ElementsAre(-200, -100, 0, 100, 200, 300, 400));
    EXPECT_FLOAT_EQ(map->getOffset(), 100);
    // Going back to 0 carries nothing, so small moves to and fro do not shuffle tiles.
    map->setDisplayX(0);
    EXPECT_THAT(tileXs(map), ElementsAre(-200, -100, 0, 100, 200, 300, 400));
    // From offset 100 to -100 two tiles change ends, those at 400 and 300, which land at -300 and
    // -400.
    map->setDisplayX(150);
    EXPECT_THAT(tileXs(map), ElementsAre(-400, -300, -200, -100, 0, 100, 200));
    EXPECT_FLOAT_EQ(map->getOffset(), -100);
    EXPECT_FLOAT_EQ(map->getContainer()->position().x, 150);

    map->setDisplayX(-5000);  // far beyond the strip's length in one call
    // The first term is the distance scrolled, 5000. What the offset has not yet followed may be
    // at most one tile's width, so a single call must carry as many tiles as the jump needs.
    EXPECT_LE(-(-5000.0f) - map->getOffset(), map->getRing().front()->width);
}

TEST_F(BoundlessMapTest, AFarJumpLaysTheTilesAsShortStepsDoAndNoNumberIsIgnored) {
    writePng("a.png", 101, 40);
    auto* far = BoundlessMap::create(300, {"a.png"});
    auto* stepped = BoundlessMap::create(300, {"a.png"});
    ASSERT_TRUE(far && stepped);
    for (float x : {-5000.0f, 7321.5f, -123456.0f}) {
        SCOPED_TRACE(x);
        far->setDisplayX(x);
        // Read before the loop, because the container moves with the steps and would shift the
        // starting point.
        const float from = stepped->getContainer()->position().x;
        // Divides the jump into 100 equal parts. The first goes by 50, half a tile, while the
        // last, from 7321.5 to -123456, goes by about 1308, so even a step there passes several
        // tiles.
        for (int i = 1; i <= 100; ++i) stepped->setDisplayX(from + (x - from) * static_cast<float>(i) / 100.0f);
        EXPECT_EQ(tileXs(far), tileXs(stepped));
        EXPECT_FLOAT_EQ(far->getOffset(), stepped->getOffset());
    }
    const std::vector<float> before = tileXs(far);
    const float offset = far->getOffset();
    // Infinity and NaN must leave tiles, offset and container where the last valid call put them,
    // at -123456.
    for (float x : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()}) {
        far->setDisplayX(x);
        EXPECT_EQ(tileXs(far), before) << x;
        EXPECT_FLOAT_EQ(far->getOffset(), offset) << x;
        EXPECT_FLOAT_EQ(far->getContainer()->position().x, -123456.0f) << x;
    }
    // Past the float's precision one tile's width no longer moves the offset; the call still ends.
    far->setDisplayX(-1e30f);
    EXPECT_EQ(far->getRing().size(), before.size());
}

// --- staged preloader ---------------------------------------------------------------------------

class PreloaderTest : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        const auto data = std::filesystem::path(WARELOFT_FIXTURES).parent_path().parent_path().parent_path() / "data" /
                          "res" / "img_en";
        engine::Files::instance().setSearchPaths({"", data.string(), (data / "ui").string()});
        // The sheets named by the loader itself get a tiny picture and an empty frame list, so the
        // stages can finish without the real ones. The picture keeps the expected file ending
        // although it is written as a PNG.
        for (const auto& sheet : BuildingLoadingResMgr::sheets()) {
            writePng(sheet + ".pvr.ccz", 8, 8);
            put(sheet + ".plist", R"({"frames":{}})");
        }
    }
    void TearDown() override {
        // The loader is a singleton, so a load or box left in it would reach into the next test.
        BuildingLoadingResMgr::destroyInstance();
        EffectsTest::TearDown();
    }
};

TEST_F(PreloaderTest, StagesRaiseTheBoxToEightyPercentThenCallBackAfterAPause) {
    auto* loader = BuildingLoadingResMgr::getInstance();
    int calls = 0, ignored = 0;
    loader->load([&] { ++calls; });
    ASSERT_NE(loader->getLoadingBox(), nullptr);
    // Progress stands at 0.1 as soon as load returns, before a frame has run.
    EXPECT_NEAR(loader->getProgress(), 0.1, 1e-5);
    loader->load([&] { ++ignored; });
    // Waits for a little under 0.8, as a sum of float steps may not hit it exactly; the bar itself
    // is then checked against 80 with a tolerance.
    EXPECT_TRUE(engine::test::pumpUntil([&] { return loader->getProgress() > 0.79f; }, 5));
    EXPECT_NEAR(loader->getLoadingBox()->getProgressBar()->percent(), 80.0, 0.01);
    EXPECT_EQ(calls, 0);
    // The call-back has not run when the bar reaches 80 percent. It follows within the next 0.35
    // s, and by then the loader has also let go of its box.
    engine::test::runFor(0.35);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ignored, 0) << "a second load while one runs is ignored";
    EXPECT_EQ(loader->getLoadingBox(), nullptr);
    EXPECT_TRUE(GameView::getInstance()->getBoxList().empty()) << "the box is closed right after";
}

}  // namespace
