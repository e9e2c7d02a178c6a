/*
 * Runs the game in-process for tests of the player's views: a test opens views or boxes through
 * GameView, finds widgets by name, taps them through the engine's input and reads what was sent to
 * Java. Set-up and tear-down work on process-wide singletons, so both reset the engine. Messages
 * collect in the in-process Java peer, and statsEvents() and asyncEvents() parse them from JSON
 * into values that are easy to compare.
 */
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/Input.h"
#include "engine/JavaPeer.h"
#include "engine/TestHooks.h"
#include "framework/BoxController.h"
#include "framework/BoxViewBase.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "player/UIController.h"
#include "player/UserController.h"
#include "player/views/PlayerViewsRegistry.h"
#include "player/views/UserMainUIView.h"
#include "tests/player/PlayerFixture.h"
#include "tests/common/TestFolders.h"

// The engine with the packaged layouts, the game view, the box, UI and user controllers, the
// player's views registered, and the new-game save's models.
class PlayerViewsTest : public PlayerFixture {
protected:
    // The engine is reset before its singletons are configured, and the views are registered and
    // the Java peer installed before the controllers and the game view are created.
    void SetUp() override {
        engine::test::resetEngine();
        GameView::destroyInstance();
        registerPlayerViews();
        const std::string res = std::string(WARELOFT_SOURCE_DIR) + "/data/res/img_en/";
        auto& files = engine::Files::instance();
        const auto made = testfolders::make("wareloft-pviews");
        // Leaving here keeps root empty. Otherwise it would become "/", and TearDown() passes root
        // to the folder removal.
        ASSERT_FALSE(made.empty());
        root = made.string() + "/";
        files.setResourceRoot(root);
        files.setSearchPaths({"", res, res + "ui/"});
        auto* view = engine::View::create("player-views");
        view->setDesignSize(1080, 1920);
        engine::Director::instance().setView(view);
        java = std::make_shared<engine::InProcessJavaPeer>();
        engine::JavaPeer::install(java);
        PlayerFixture::SetUp();
        TimerManager::getInstance()->init();
        controllers.create(Controllers::box);
        controllers.create(Controllers::ui);
        controllers.create(Controllers::user);
        GameView::getInstance();
    }
    // The view and the boxes go while the controllers still exist, and the temporary folder goes
    // last, after the engine reset.
    void TearDown() override {
        GameView::getInstance()->removeCurUIView();
        GameView::getInstance()->removeAllBox();
        controllers.clear();
        GameView::destroyInstance();
        PlayerFixture::TearDown();
        engine::JavaPeer::install(nullptr);
        engine::test::resetEngine();
        testfolders::remove(root);
    }

    UserMainUIView* showMainUI() {
        return dynamic_cast<UserMainUIView*>(GameView::getInstance()->showUIView(GameView::UI_MAIN));
    }
    template <class T = BoxViewBase>
    T* openBox(int type) const {
        // The cast gives null for a box of another class, so a test can assert on the result.
        return dynamic_cast<T*>(GameView::getInstance()->getBoxByType(static_cast<GameView::enum_BoxType>(type)));
    }
    static engine::Node* seek(engine::Node* root, const char* name) { return engine::findByName(root, name); }
    template <class T>
    static T* seekAs(engine::Node* root, const char* name) {
        return dynamic_cast<T*>(engine::findByName(root, name));
    }
    // A finger on the widget's centre, down and up.
    static void press(engine::Node* node) {
        ASSERT_NE(node, nullptr);
        // Half the content size is the centre in the node's own coordinates: a 200 by 80 widget
        // gives (100, 40), converted to world coordinates for the tap.
        const engine::Vec2 p = node->toWorld({node->contentSize().width / 2, node->contentSize().height / 2});
        engine::Input::tap(p.x, p.y);
    }
    // A position is relative to the parent, so the conversion starts there; the node must have a
    // parent.
    static engine::Vec2 world(engine::Node* node) { return node->parent()->toWorld(node->position()); }
    // The update takes a difference: holding 30 and asking for 100 sends 70, asking for 10 sends
    // -20.
    void setResource(int id, long count) { user().updateResourceCount({{id, count - user().getResourceCount(id)}}); }
    void growTo(int floors) {
        while (Models::building->getFloorCount() < floors) Models::building->createRough();
    }

    // The statistics events sent to Java: (event id, data object as compact JSON).
    std::vector<std::pair<std::string, std::string>> statsEvents() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const std::string& text : java->texts(engine::InProcessJavaPeer::Kind::Sync)) {
            rapidjson::Document doc;
            doc.Parse(text.c_str());
            // Other messages share this channel, so the shape is checked before any member is
            // read.
            if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("eventName")) continue;
            if (std::string(doc["eventName"].GetString()) != "stats.event") continue;
            const rapidjson::Value& data = doc["data"];
            std::string payload;
            // Members become "name=value;" in the order sent, so comparisons depend on that order.
            // The values must be JSON strings, as GetString() requires.
            for (auto& m : data["data"].GetObject())
                payload += std::string(m.name.GetString()) + "=" + m.value.GetString() + ";";
            out.emplace_back(data["eventId"].GetString(), payload);
        }
        return out;
    }
    std::vector<std::string> asyncEvents() const {
        std::vector<std::string> out;
        for (const std::string& text : java->texts(engine::InProcessJavaPeer::Kind::Async)) {
            rapidjson::Document doc;
            doc.Parse(text.c_str());
            if (!doc.HasParseError() && doc.IsObject() && doc.HasMember("eventName"))
                out.push_back(doc["eventName"].GetString());
        }
        return out;
    }

    std::string root;
    std::shared_ptr<engine::InProcessJavaPeer> java;
};
