#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/Configures.h"
#include "engine/Director.h"
#include "engine/Files.h"
#include "engine/JavaPeer.h"
#include "engine/Random.h"
#include "engine/Settings.h"
#include "engine/TestHooks.h"
#include "framework/Controllers.h"
#include "framework/GameView.h"
#include "kit/JsonLoader.h"
#include "player/Models.h"
#include "player/TowerPorts.h"
#include "player/UserInfo.h"
#include "progress/AchievementInfo.h"
#include "progress/GuideInfo.h"
#include "progress/ProgressRegistry.h"
#include "tests/common/Fakes.h"
#include "tests/common/OwnedControllers.h"
#include "tests/tower/GameData.h"
#include "tower/BuildingInfo.h"
#include "tests/common/TestFolders.h"

namespace progresstest {

// Chains of levels written in JSON, {"key": [level, ...]}, linked as the loader links them; the
// group of a key is given apart (0 when not given).
class Chains {
public:
    explicit Chains(const std::string& json, const std::map<int, int>& groups = {}) {
        auto doc = gamedata::parse(json);
        for (auto& m : doc->GetObject()) {
            const int key = std::atoi(m.name.GetString());
            auto& chain = map[key];
            for (auto& e : m.value.GetArray()) {
                auto* level = new AchievementCfg();
                level->initWithJson(e);
                auto g = groups.find(key);
                level->group = g == groups.end() ? 0 : g->second;
                if (!chain.empty()) chain.back()->next = level;
                chain.push_back(level);
            }
        }
    }
    ~Chains() {
        for (auto& [k, chain] : map)
            for (AchievementCfg* l : chain) delete l;
    }
    Chains(const Chains&) = delete;
    Chains& operator=(const Chains&) = delete;

    std::map<int, std::vector<AchievementCfg*>> map;
};

// Puts a table in place of the loaded one for a scope.
template <class T>
class Swap {
public:
    Swap(T*& slot, T* value) : slot_(slot), old_(slot) { slot_ = value; }
    ~Swap() { slot_ = old_; }
    Swap(const Swap&) = delete;
    Swap& operator=(const Swap&) = delete;

private:
    T*& slot_;
    T* old_;
};
using ChainSwap = Swap<std::map<int, std::vector<AchievementCfg*>>>;

// A level with one condition of the given event, kind and target, rewarding gold.
inline std::string level(int cfgid, int event, int kind, int target, int unlock = 0, int gold = 50,
                         const std::string& extra = "") {
    return "{\"cfgid\": " + std::to_string(cfgid) + ", \"taskId\": " + std::to_string(cfgid + 7) +
           ", \"name\": \"L\", \"icon\": \"task_icon\", \"unlock\": " + std::to_string(unlock) +
           ", \"condition\": [{\"type\": " + std::to_string(event) + ", \"conditiontype\": " + std::to_string(kind) +
           ", \"initValue\": 0, \"condition\": " + std::to_string(target) + ", \"des\": \"d\"" + extra +
           "}], \"reward\": [{\"type\": 0, \"cfgid\": 2001, \"count\": " + std::to_string(gold) + "}]}";
}

// A level whose kind-3 condition waits for the shop of the given floor design to be fully staffed;
// a second condition that never holds keeps it underway, so that every report reaches the first.
inline std::string staffedShopLevel(int cfgid, int shop) {
    return "{\"cfgid\": " + std::to_string(cfgid) + ", \"taskId\": 0, \"name\": \"L\", \"icon\": \"task_icon\", " +
           "\"unlock\": 0, \"condition\": [{\"type\": 20, \"conditiontype\": 3, \"initValue\": 0, \"condition\": " +
           std::to_string(shop) + ", \"des\": \"d\"}, {\"type\": 45, \"conditiontype\": 2, \"initValue\": 0, " +
           "\"condition\": 1000000, \"des\": \"d\"}], \"reward\": []}";
}

}  // namespace progresstest

// The game's tables, a writable folder of the test's own, the in-process Java side (statistics
// land there), the progress members registered; loadNewGame builds the new-game save's models.
class ProgressFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::test::resetEngine();
        GameView::destroyInstance();
        gamedata::load();
        gamedata::resetWorld();
        const auto made = testfolders::make("wareloft-progress");
        ASSERT_FALSE(made.empty());
        dir = made.string() + "/";
        auto& files = engine::Files::instance();
        files.reset();
        files.setWritablePath(dir);
        files.setSearchPaths({dir});
        engine::Settings::instance().restart();
        engine::Settings::instance().remove("FriendReward");
        auto* view = engine::View::create("progress");
        view->setDesignSize(1080, 1920);
        engine::Director::instance().setView(view);
        java = std::make_shared<engine::InProcessJavaPeer>();
        engine::JavaPeer::install(java);
        installTowerPorts();
        // The player's side of the tower, as the game's registration links it.
        static const bool registered = (registerProgress(), true);
        (void)registered;
        Models::isVisiting = false;
        Models::isFriend = FriendState_None;
        newGame = gamedata::readJson(gamedata::dataDir() + "config_default.json");
        ASSERT_TRUE(newGame);
    }
    void TearDown() override {
        controllers.clear();
        fakes.clear();
        Models::clear();
        Models::isVisiting = false;
        Models::isFriend = FriendState_None;
        GameView::destroyInstance();
        engine::JavaPeer::install(nullptr);
        gamedata::resetWorld();
        engine::Files::instance().reset();
        engine::test::resetEngine();
        testfolders::remove(dir);
    }

    void loadNewGame() { ASSERT_TRUE(Models::init(*newGame)); }
    static void growTo(int floors) {
        while (Models::building->getFloorCount() < floors) Models::building->createRough();
    }
    static void script(std::vector<std::int64_t> values) {
        engine::Random::install(std::make_shared<engine::ScriptedRandom>(std::move(values)));
    }

    // The statistics events sent, as "id action arg arg2 arg3".
    std::vector<std::string> statsEvents() const {
        std::vector<std::string> out;
        for (const std::string& text : java->texts(engine::InProcessJavaPeer::Kind::Sync)) {
            rapidjson::Document doc;
            doc.Parse(text.c_str());
            if (!doc.IsObject() || !doc.HasMember("eventName") ||
                std::string(doc["eventName"].GetString()) != "stats.event")
                continue;
            const auto& data = doc["data"];
            std::string line = data["eventId"].GetString();
            for (const char* key : {"action", "arg", "arg2", "arg3"})
                line += std::string(" ") + data["data"][key].GetString();
            out.push_back(line);
        }
        return out;
    }
    int eventCount(const std::string& id) const {
        int n = 0;
        for (const std::string& e : statsEvents()) n += e.rfind(id + " ", 0) == 0;
        return n;
    }

    std::string dir;
    std::shared_ptr<engine::InProcessJavaPeer> java;
    std::unique_ptr<rapidjson::Document> newGame;
    OwnedControllers controllers;
    Fakes fakes;
};
