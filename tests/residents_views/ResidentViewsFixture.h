/*
 * Builds a small running game around each test: a reset engine, the player models, the armature
 * data and a scene. The order in SetUp matters, because the search paths must be set before the
 * armatures and the sheet load by relative name, and addShops builds on what the base fixture has
 * set up. Tests then make residents with resident(), fix the random numbers with script() and move
 * time with frames() and seconds().
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Armature.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Random.h"
#include "engine/SpriteFrames.h"
#include "engine/TestHooks.h"
#include "framework/AppDelegate.h"
#include "framework/GameView.h"
#include "framework/TimerManager.h"
#include "residents/views/ResidentViewPool.h"
#include "tests/player/PlayerFixture.h"
#include "tower/ShopInfo.h"

// The new-game models with three shops on top (floor 5 Bakery 10001, floor 6 Noodle Bar 10005,
// both foods; floor 7 Boutique 10002, clothes), an engine reading the project's packaged
// pictures and layouts, the resident armatures and their sheet loaded, and a running scene.
class ResidentViewsTest : public PlayerFixture {
protected:
    void SetUp() override {
        engine::test::resetEngine();
        PlayerFixture::SetUp();
        auto& files = engine::Files::instance();
        const std::string res = std::string(WARELOFT_SOURCE_DIR) + "/data/res/img_en/";
        files.setResourceRoot(res);
        files.setSearchPaths({res, res + "ui/"});
        auto* view = engine::View::create("residents");
        view->setDesignSize(1080, 1920);
        engine::Director::instance().setView(view);
        ResolutionManager::getInstance()->designIndex = 1;
        TimerManager::getInstance()->init();
        // A file that does not load ends SetUp here, and googletest then skips the test body.
        for (const char* file : {"resident/10001.ExportJson", "resident/20001.ExportJson", "resident/30004.ExportJson"})
            ASSERT_TRUE(engine::Armatures::load(file)) << file;
        ASSERT_TRUE(engine::SpriteFrames::instance().addSheet("resident/resident_batch.plist",
                                                              "resident/resident_batch.pvr.ccz"));
        scene = engine::Scene::create();
        sceneHold = engine::Retained<engine::Scene>(scene);
        engine::Director::instance().runFirst(scene);
        addShops();
    }
    // The scene loses its views before the pool is emptied, as they may still hold armatures
    // borrowed from it. The error count is read after that, so an error raised while the views
    // come down also fails the test.
    void TearDown() override {
        GameView::destroyInstance();
        scene->removeAllChildren();
        sceneHold = engine::Retained<engine::Scene>();
        engine::test::runFrames(1);
        ResidentViewPool::getInstance()->releaseAll();
        TimerManager::getInstance()->stopAll();
        EXPECT_EQ(engine::test::engineErrors(), 0u) << "unexpected engine errors";
        PlayerFixture::TearDown();
        engine::test::resetEngine();
    }

    void addShops() {
        auto doc = gamedata::readJson(gamedata::dataDir() + "config_default.json");
        auto& floors = (*doc)["building"]["floors"];
        auto& a = doc->GetAllocator();
        // Each floor is parsed on its own and then deep-copied with the allocator of the save, so
        // the array does not depend on the memory of the parsed piece.
        for (const char* f : {R"({"number":5,"cfgId":10001,"isActivated":true,"workers":{"0":null,"1":null}})",
                              R"({"number":6,"cfgId":10005,"isActivated":true,"workers":{"0":null,"1":null}})",
                              R"({"number":7,"cfgId":10002,"isActivated":true,"workers":{"0":null,"1":null}})"})
            floors.PushBack(rapidjson::Value(*gamedata::parse(f), a), a);
        loadSave(*doc);
    }

    ShopInfo* shop(int number) { return Models::building->getShop(number); }

    // A resident of the configuration, not hired, owned by the test.
    ResidentInfo* resident(int cfgId) {
        // Each call makes a new object, even for an id used before. It lives until the fixture is
        // destroyed, which is after TearDown has removed the views.
        owned.push_back(std::make_unique<ResidentInfo>(Configures::residents->at(cfgId)));
        return owned.back().get();
    }

    // Replaces the current random source with one that gives these values in order. A draw beyond
    // the last value is an engine error and so fails the test in TearDown.
    static void script(std::vector<std::int64_t> values) {
        engine::Random::install(std::make_shared<engine::ScriptedRandom>(std::move(values)));
    }
    static void frames(int n) { engine::test::runFrames(n); }
    static void seconds(double s) { engine::test::runFor(s); }

    engine::Scene* scene = nullptr;
    engine::Retained<engine::Scene> sceneHold;
    std::vector<std::unique_ptr<ResidentInfo>> owned;
};
