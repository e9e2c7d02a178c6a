/*
 * Prepares the engine, models and ad service that the progress view tests run on, and gives the
 * tests helpers to drive and inspect them. SetUp resets the process-wide singletons, points the
 * file layer at a temporary folder, loads a default save into Models, then creates the controllers
 * and finally the game view. TearDown starts with the open boxes and works back to the engine and
 * the folder. In between, tests find boxes and nodes, tap them, send ad events through FakeAds,
 * and read the outcome from Models or from the texts recorded by the Java peer.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Input.h"
#include "engine/JavaPeer.h"
#include "engine/TestHooks.h"
#include "framework/AdsService.h"
#include "tests/common/OwnedControllers.h"
#include "framework/BoxController.h"
#include "framework/BoxViewBase.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "framework/TimerManager.h"
#include "player/Models.h"
#include "player/UserController.h"
#include "progress/AchievementController.h"
#include "progress/AchievementInfo.h"
#include "progress/AchievementProgressInfo.h"
#include "progress/ProgressRegistry.h"
#include "progress/views/GuideViewBase.h"

#include "tests/tower/GameData.h"
#include "tests/common/TestFolders.h"

// Ad points the test opens and closes; the listeners the boxes register; the shows asked for.
struct FakeAds {
    using Callback = std::function<void(AdsEvent event)>;
    std::map<AdPoint, bool> enabled;
    std::map<void*, Callback> listeners;
    // A show is only recorded here with its callback; the test decides when to call it and with
    // which event.
    std::vector<std::pair<AdPoint, Callback>> shows;

    class Service final : public AdsService {
    public:
        explicit Service(FakeAds& ads) : ads_(ads) {}
        // A point the test never set reads as closed, because operator[] adds it as false. The
        // second argument plays no part.
        bool enabled(AdPoint point, bool) override { return ads_.enabled[point]; }
        void show(AdPoint point, const Callback& done) override { ads_.shows.emplace_back(point, done); }
        void showReportingPoint(AdPoint, const std::function<void(AdPoint, AdsEvent)>&) override {}
        // One listener per owner: listening again with the same owner replaces the earlier
        // callback.
        void listen(void* owner, const Callback& l) override { ads_.listeners[owner] = l; }
        void stopListening(void* owner) override { ads_.listeners.erase(owner); }

    private:
        FakeAds& ads_;
    };
    // Declared after the maps, so it is destroyed before them; the service it holds refers back to
    // this object.
    std::optional<AdsServicePort::Scoped> installed;

    void install() { installed.emplace(std::make_unique<Service>(*this)); }
    // Every listener hears one ad event (a copy: a listener may go while it runs).
    void broadcast(AdsEvent event) {
        // A listener removed by an earlier one in the same round is still called, since the loop
        // runs over the copy.
        auto copy = listeners;
        for (auto& [owner, l] : copy) l(event);
    }
};

// The packaged layouts and effects, the game view, the box, user and achievement controllers,
// the progress views registered and the new-game save's models.
class ProgressViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::test::resetEngine();
        GameView::destroyInstance();
        GuideViewBase::destroyInstance();
        gamedata::load();
        gamedata::resetWorld();
        const auto made = testfolders::make("wareloft-progressviews");
        ASSERT_FALSE(made.empty());
        dir = made.string() + "/";
        const std::string res = std::string(WARELOFT_SOURCE_DIR) + "/data/res/img_en/";
        auto& files = engine::Files::instance();
        files.reset();
        files.setWritablePath(dir);
        files.setResourceRoot(dir);
        files.setSearchPaths({"", res, res + "ui/"});
        auto* view = engine::View::create("progress-views");
        view->setDesignSize(1080, 1920);
        engine::Director::instance().setView(view);
        java = std::make_shared<engine::InProcessJavaPeer>();
        engine::JavaPeer::install(java);
        // The static initialiser runs registerProgress once per process, however many tests use
        // this fixture.
        static const bool registered = (registerProgress(), true);
        (void)registered;
        ads.install();
        Models::isVisiting = false;
        Models::isFriend = FriendState_None;
        newGame = gamedata::readJson(gamedata::dataDir() + "config_default.json");
        ASSERT_TRUE(newGame);
        ASSERT_TRUE(Models::init(*newGame));
        TimerManager::getInstance()->init();
        controllers.create(Controllers::box);
        controllers.create(Controllers::user);
        controllers.create(Controllers::achievement);
        GameView::getInstance();
    }
    // Boxes go first, while the controllers, the ad service and Models still exist for them to
    // use.
    void TearDown() override {
        GameView::getInstance()->removeAllBox();
        GuideViewBase::destroyInstance();
        controllers.clear();
        ads.installed.reset();
        Models::clear();
        GameView::destroyInstance();
        engine::JavaPeer::install(nullptr);
        gamedata::resetWorld();
        engine::Files::instance().reset();
        engine::test::resetEngine();
        testfolders::remove(dir);
    }

    template <class T = BoxViewBase>
    static T* openBox(int type) {
        // Null when the box is not there or is not a T.
        return dynamic_cast<T*>(GameView::getInstance()->getBoxByType(static_cast<GameView::enum_BoxType>(type)));
    }
    template <class T = engine::Node>
    static T* seek(engine::Node* root, const char* name) {
        // A null root gives null, so a seek can take the result of another one unchecked.
        return root ? dynamic_cast<T*>(engine::findByName(root, name)) : nullptr;
    }
    static engine::Vec2 centreOf(engine::Node* node) {
        // The middle is taken in the node's own coordinates, then converted: a 200 by 80 node
        // gives (100, 40) before toWorld.
        return node->toWorld({node->contentSize().width / 2, node->contentSize().height / 2});
    }
    static void press(engine::Node* node) {
        // A null node fails the test but returns only from this helper; the caller's next lines
        // still run.
        ASSERT_NE(node, nullptr);
        const engine::Vec2 p = centreOf(node);
        engine::Input::tap(p.x, p.y);
    }
    // The statistics events sent, as "id action arg arg2 arg3".
    std::vector<std::string> statsEvents() const {
        std::vector<std::string> out;
        for (const std::string& text : java->texts(engine::InProcessJavaPeer::Kind::Sync)) {
            rapidjson::Document doc;
            doc.Parse(text.c_str());
            // Texts that are not JSON objects, and events with another name, are passed over.
            if (!doc.IsObject() || !doc.HasMember("eventName") ||
                std::string(doc["eventName"].GetString()) != "stats.event")
                continue;
            const auto& data = doc["data"];
            std::string line = data["eventId"].GetString();
            // The four keys must be present as strings. An empty one still adds its space: id "7"
            // with "open", "", "1", "" gives "7 open  1 ".
            for (const char* key : {"action", "arg", "arg2", "arg3"})
                line += std::string(" ") + data["data"][key].GetString();
            out.push_back(line);
        }
        return out;
    }
    // The group-0 records in key order.
    static std::vector<std::pair<int, AchievementProgressInfo*>> achievementRecords() {
        // The pointers lead to the records in Models, so changes through them are seen by the
        // views, and they must not outlive those records.
        std::vector<std::pair<int, AchievementProgressInfo*>> out;
        for (auto& [key, r] : Models::achievements->getRecords())
            if (r.cfg->group == 0) out.emplace_back(key, &r);
        return out;
    }
    static void lockAll() {
        // Covers the records of every group and leaves their counters as they were.
        for (auto& [key, r] : Models::achievements->getRecords()) r.state = AchievementState_Locked;
    }
    // Fills a record's counters up to its targets and marks it finished.
    static void finish(AchievementProgressInfo* r) {
        // Stops at the shorter list: with three values and two conditions, the third value is
        // kept.
        for (std::size_t i = 0; i < r->values.size() && i < r->cfg->condition.size(); ++i)
            r->values[i] = r->cfg->condition[i]->condition;
        r->state = AchievementState_Finished;
    }

    std::string dir;
    std::shared_ptr<engine::InProcessJavaPeer> java;
    std::unique_ptr<rapidjson::Document> newGame;
    FakeAds ads;
    OwnedControllers controllers;
};
