/*
 * Builds and clears a small game world for tests of the tower's views. SetUp resets the engine and
 * shared singletons, then prepares game data, resource paths, a writable folder, a window and
 * account fakes. A test then makes a tower with loadTower or tallTower, which replace the global
 * TowerModel::building, and may call showTower afterwards to run the scene. TearDown drops the
 * views, tower and residents before the next test.
 */
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "../tower/GameData.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/SpriteFrames.h"
#include "engine/TestHooks.h"
#include "framework/GameView.h"
#include "framework/TimerManager.h"
#include "framework/ViewResourceManage.h"
#include "tower/ResidentInfo.h"
#include "tower/BuildingInfo.h"
#include "tower/TowerModel.h"
#include "tower/TowerPit.h"
#include "tests/common/OwnedControllers.h"
#include "tests/tower/AccountFakes.h"
#include "tower/UserBuildingSceneView.h"
#include "tower/views/BuildingView.h"
#include "tower/views/BuildingViewPool.h"
#include "tests/common/TestFolders.h"

// Counts the taps that enter the pit, for the scope of the object.
class EnteredPit {
public:
    EnteredPit() : scope_(std::unique_ptr<TowerPit>(counted_ = new Counted())) {}
    int count() const { return counted_->entered; }

private:
    struct Counted final : TowerPit {
        int entered = 0;
        void generateMining() override {}
        void enterMining() override { ++entered; }
    };
    // Declared before scope_ because members are initialised in this order: the null comes first,
    // then the initialiser of scope_ stores the real pointer. The other way round, the null would
    // overwrite it.
    Counted* counted_ = nullptr;
    TowerPitPort::Scoped scope_;
};

// The project's pictures and sheets, a 1080 x 1920 window, a tower read from a save member and,
// when asked, the own-tower scene loaded on it.
class TowerViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::test::resetEngine();
        GameView::destroyInstance();
        ViewResourceManage::destroyInstance();
        BuildingViewPool::destroyInstance();
        gamedata::load();
        gamedata::resetWorld();
        const std::string res = std::string(WARELOFT_SOURCE_DIR) + "/data/res/img_en/";
        auto& files = engine::Files::instance();
        files.setResourceRoot(res);
        files.setSearchPaths({res, res + "ui/"});
        const auto made = testfolders::make("wareloft-towerviews");
        ASSERT_FALSE(made.empty());
        writable = made.string() + "/";
        files.setWritablePath(writable);
        engine::test::restartSettings();
        auto* view = engine::View::create("tower");
        view->setDesignSize(1080, 1920);
        engine::Director::instance().setView(view);
        TimerManager::getInstance()->init();
        for (const char* sheet :
             {"floors/floor_bottom_batch.plist", "floors/floor_top_batch.plist", "floors/floor_num_batch.plist"})
            engine::SpriteFrames::instance().addSheet(sheet);
        GameView::registerScene(GameView::SCENE_USER_BUILDING, [] { return UserBuildingSceneView::create(); });
        hired->lookup = [](int id) { return resident(id); };
        // Reads the static gold at each call, so a test may change it after SetUp; any other
        // resource id counts as 0.
        account->resources = [](int id) -> long { return id == ResourceId_Gold ? gold : 0; };
    }

    void TearDown() override {
        controllers.clear();
        GameView::destroyInstance();
        ViewResourceManage::destroyInstance();
        engine::test::resetEngine();
        BuildingViewPool::destroyInstance();
        // Deleting null is harmless when the test loaded no tower. The pointer is nulled
        // afterwards because the next loadTower deletes whatever it finds there.
        delete TowerModel::building;
        TowerModel::building = nullptr;
        // The map is a function static and outlives the fixture, so it is emptied here; pointers
        // from resident() end with it.
        residents().clear();
        gamedata::resetWorld();
        testfolders::remove(writable);
    }

    static std::map<int, std::unique_ptr<ResidentInfo>>& residents() {
        static std::map<int, std::unique_ptr<ResidentInfo>> all;
        return all;
    }
    static ResidentInfo* resident(int id) {
        // operator[] adds an empty slot for a new id, which is filled on the spot, so later calls
        // with that id return the same object until TearDown.
        auto& slot = residents()[id];
        if (!slot) slot = std::make_unique<ResidentInfo>(cfgAt(*Configures::residents, id));
        return slot.get();
    }
    static inline long gold = 0;
    ScopedAccount account;
    ScopedResidents hired;

    // extra is pasted in before the closing brace, so it must bring its own leading comma: number
    // 3, cfgId 40001, activated false and extra ,"level":2 give
    // {"number":3,"cfgId":40001,"isActivated":false,"level":2}.
    static std::string floor(int number, int cfgId, bool activated = true, const std::string& extra = "") {
        return R"({"number":)" + std::to_string(number) + R"(,"cfgId":)" + std::to_string(cfgId) +
               R"(,"isActivated":)" + (activated ? "true" : "false") + extra + "}";
    }

    // Warehouse, VIP room, then the floors given.
    BuildingInfo* loadTower(const std::string& floors, int basement = 0, int roofId = 0) {
        // A second call frees the first tower, so pointers from earlier calls die here. The new
        // one stays owned by the global, and callers must not delete it.
        delete TowerModel::building;
        auto* building = new BuildingInfo();
        TowerModel::building = building;
        const std::string json =
            R"({"roofId":)" + std::to_string(roofId) + R"(,"basementId":)" + std::to_string(basement) +
            R"(,"elevator":{"level":1,"finishedCount":0,"generateLeftTime":0},"floors":[)" +
            R"({"number":1,"cfgId":60001,"isActivated":true,"level":1},)" +
            R"({"number":2,"cfgId":70001,"isActivated":true,"vips":[null],"isAvailabable":false})" +
            (floors.empty() ? "" : "," + floors) + "]}";
        auto doc = gamedata::parse(json);
        building->initWithJson(*doc);
        return building;
    }

    // A tower of n floors: warehouse, VIP room and rough floors above them.
    BuildingInfo* tallTower(int n) {
        std::string floors;
        // Counts from 3 because loadTower adds floors 1 and 2 itself: n = 5 adds 3, 4 and 5, while
        // n below 3 still leaves a tower of two floors.
        for (int i = 3; i <= n; ++i) {
            if (!floors.empty()) floors += ",";
            floors += floor(i, 40001);
        }
        return loadTower(floors);
    }

    // Shows the own-tower scene and runs frames until its tower view exists.
    UserBuildingView* showTower() {
        GameView* game = GameView::getInstance();
        game->init();
        game->showScene(GameView::SCENE_USER_BUILDING);
        auto* scene = dynamic_cast<UserBuildingSceneView*>(game->getCurScene());
        if (!scene) return nullptr;
        // Both waits are bounded, so a view that never comes ends in a null result instead of a
        // hanging test.
        for (int i = 0; i < 120 && !scene->getBuildingView(); ++i) engine::test::runFrames(1);
        // The loading box goes a moment after the load and takes every touch until then.
        for (int i = 0; i < 60 && !GameView::getInstance()->getBoxList().empty(); ++i) engine::test::runFrames(1);
        engine::test::runFrames(1);
        return scene->getBuildingView();
    }

    static void frames(int n) { engine::test::runFrames(n); }

    std::string writable;
    OwnedControllers controllers;
};
