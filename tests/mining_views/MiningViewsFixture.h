/*
 * Sets up a running game view with real pictures and armatures for the mining view tests, and
 * offers helpers to find nodes, tap them, read labels and let time pass. SetUp prepares the engine
 * and its files first, then the game world, the assets and last the controllers, as later steps
 * use the earlier ones. TearDown goes the other way and takes views off before the controllers
 * they may call. The pit and the cell size are shared between the helpers; a test shows the pit
 * itself once its field exists.
 */
#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Armature.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Input.h"
#include "engine/Random.h"
#include "engine/SpriteFrames.h"
#include "engine/TestHooks.h"
#include "framework/AppDelegate.h"
#include "framework/BoxController.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/SceneController.h"
#include "framework/TimerManager.h"
#include "mining/MiningController.h"
#include "player/UserController.h"
#include "mining/views/MiningBoxes.h"
#include "mining/views/MiningFieldViews.h"
#include "mining/views/MiningSceneView.h"
#include "mining/views/MiningUIViews.h"
#include "mining/views/MiningViewsRegistry.h"
#include "residents/views/ResidentViewPool.h"
#include "tests/mining/MiningFixture.h"

// A new pit over the new-game save, the packaged pictures, layouts and armatures loaded, the game
// view running, and the box and mining controllers.
class MiningViewsTest : public MiningFixture {
protected:
    void SetUp() override {
        // Clears engine state left by an earlier test before anything new is registered or loaded.
        engine::test::resetEngine();
        GameView::destroyInstance();
        registerMiningViews();
        const std::string res = std::string(WARELOFT_SOURCE_DIR) + "/data/res/img_en/";
        auto& files = engine::Files::instance();
        files.setResourceRoot(res);
        // Files are looked for in the resource folder itself and in its ui folder, so layouts can
        // be named without that prefix.
        files.setSearchPaths({res, res + "ui/"});
        auto* view = engine::View::create("mining-views");
        view->setDesignSize(1080, 1920);
        engine::Director::instance().setView(view);
        ResolutionManager::getInstance()->designIndex = 1;
        // A fixed seed makes random choices repeat from run to run, so a failure can be
        // reproduced.
        engine::Random::install(std::make_shared<engine::SeededRandom>(7));
        MiningFixture::SetUp();
        TimerManager::getInstance()->init();
        for (const char* file : {"resident/10001.ExportJson", "resident/20001.ExportJson", "resident/30004.ExportJson"})
            ASSERT_TRUE(engine::Armatures::load(file)) << file;
        auto& frames = engine::SpriteFrames::instance();
        ASSERT_TRUE(frames.addSheet("resident/resident_batch.plist", "resident/resident_batch.pvr.ccz"));
        ASSERT_TRUE(frames.addSheet("mine/mine_batch.plist", "mine/mine_batch.pvr.ccz"));
        for (const char* name :
             {"box_mov", "mining_effect", "miningbom_effect", "sleep_mov", "kuang_jdt_icon", "kuang_bq"}) {
            const std::string base = std::string("light_effect/") + name;
            ASSERT_TRUE(engine::Armatures::loadFiles(base + ".png", base + ".plist", base + ".xml")) << name;
        }
        // Comes after the armatures and sheets are loaded, so the pooled resident views have their
        // assets at hand.
        ResidentViewPool::getInstance()->init();
        controllers.create(Controllers::box);
        controllers.create(Controllers::mining);
        controllers.create(Controllers::user);
        GameView::getInstance();
        // Turns positions into grid cells in standing(); a zero height would make that a division
        // by zero.
        cell = MiningView::getMineralSize();
        ASSERT_GT(cell.height, 0);
    }
    void TearDown() override {
        GameView* view = GameView::getInstance();
        view->removeAllBox();
        view->removeCurUIView();
        // Removed by hand because the pit was added straight to the scene layer and is neither a
        // box nor the current UI view.
        if (pit) pit->removeFromParent();
        pit = nullptr;
        // One frame with the controllers still alive lets the removals finish before the
        // controllers are destroyed.
        engine::test::runFrames(1);
        controllers.clear();
        GameView::destroyInstance();
        engine::test::runFrames(1);
        ResidentViewPool::getInstance()->releaseAll();
        TimerManager::getInstance()->stopAll();
        MiningFixture::TearDown();
        // Read before the final reset and after the teardown steps, so engine errors raised while
        // taking things down fail the test as well.
        EXPECT_EQ(engine::test::engineErrors(), 0u) << "unexpected engine errors";
        engine::test::resetEngine();
    }

    // The pit over the scene layer, as the scene shows it.
    MiningView* showPit() {
        // The scene layer holds the node; this pointer is just a handle, which TearDown clears.
        pit = MiningView::create();
        GameView::getInstance()->getSceneLayer()->addChild(pit);
        return pit;
    }
    MinerView* minerView(MinerInfo* miner) const { return minerView(miner->uid); }
    // By uid: a released miner is gone, its pointer with it.
    MinerView* minerView(int uid) const {
        // Miner views are tagged with their miner's uid. The result is null without a pit, without
        // such a child or when the child is of another class.
        return pit ? dynamic_cast<MinerView*>(pit->getMinerLayer()->childByTag(uid)) : nullptr;
    }
    // The grid cell a miner view stands on.
    engine::Vec2 standing(const MinerView* view) const {
        // A view stands at the middle of its column and on top of its mineral, hence the half and
        // the one. With cells of 200 by 200, a view at (500, 1200) gives 2.5 - 0.5 = 2 and 6 - 1 =
        // 5.
        return {view->position().x / cell.width - 0.5f, view->position().y / cell.height - 1};
    }
    template <class T = BoxViewBase>
    T* openBox(int type) const {
        // Null means either that no such box is open or that it isn't a T.
        return dynamic_cast<T*>(GameView::getInstance()->getBoxByType(static_cast<GameView::enum_BoxType>(type)));
    }
    static engine::Node* seek(engine::Node* root, const char* name) { return engine::findByName(root, name); }
    // The first node of that name that shows: it and every ancestor visible.
    static engine::Node* seekShown(engine::Node* root, const char* name) {
        if (!root) return nullptr;
        bool shown = root->isVisible();
        // Walks up through the parents, so a node inside a hidden container doesn't count even
        // when its own flag is set.
        for (engine::Node* p = root->parent(); p && shown; p = p->parent()) shown = p->isVisible();
        if (shown && root->name() == name) return root;
        for (engine::Node* child : root->treeChildren())
            if (child->isVisible())
                if (engine::Node* found = seekShown(child, name)) return found;
        return nullptr;
    }
    template <class T>
    static T* seekAs(engine::Node* root, const char* name) {
        return dynamic_cast<T*>(engine::findByName(root, name));
    }
    static std::string text(engine::Node* root, const char* name) {
        auto* label = seekAs<engine::ui::Text>(root, name);
        // A missing label gives a marker such as "<missing lb_time>", so it can't pass for an
        // empty label and the failure names the node.
        return label ? label->text() : "<missing " + std::string(name) + ">";
    }
    static void press(engine::Node* node) {
        ASSERT_NE(node, nullptr);
        // Taps the middle of the node in world coordinates and lets the engine find the receiver,
        // so touch flags and overlapping nodes have their effect as in the game.
        const engine::Vec2 p = node->toWorld({node->contentSize().width / 2, node->contentSize().height / 2});
        engine::Input::tap(p.x, p.y);
    }
    static long plays(const std::string& sound) {
        const auto& calls = engine::Audio::calls();
        // Counts the recorded audio calls that name this effect's file since the record was last
        // cleared, not just since the latest action.
        return std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
            return c.find("sound/effect/" + sound + ".mp3") != std::string::npos;
        });
    }
    static void seconds(double s) { engine::test::runFor(s); }

    // Null until showPit has run, which minerView and TearDown allow for.
    MiningView* pit = nullptr;
    engine::Size cell;
};
