#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/Files.h"
#include "engine/Settings.h"
#include "engine/TestHooks.h"
#include "kit/FileKey.h"
#include "kit/JsonLoader.h"
#include "player/Models.h"
#include "player/TowerPorts.h"
#include "player/SaveController.h"
#include "player/SaveStorage.h"
#include "player/UserInfo.h"
#include "tests/tower/GameData.h"
#include "tower/BuildingInfo.h"
#include "tests/common/TestFolders.h"

namespace savetest {

inline std::string_view key() { return kit::fileKey(); }

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string enciphered(const rapidjson::Value& doc) {
    return JsonLoader::encipher(JsonLoader::jsonToStr(doc), key());
}

// A save that says which it is.
inline std::unique_ptr<rapidjson::Document> marked(int mark) {
    auto doc = std::make_unique<rapidjson::Document>(rapidjson::kObjectType);
    doc->AddMember("mark", mark, doc->GetAllocator());
    // Several cipher blocks, so a cut or a flip can land inside the text.
    doc->AddMember("pad", rapidjson::Value(std::string(200, 'x').c_str(), doc->GetAllocator()), doc->GetAllocator());
    return doc;
}

inline int markOf(const rapidjson::Document* doc) {
    if (!doc || !doc->IsObject() || !doc->HasMember("mark") || !(*doc)["mark"].IsInt()) return -1;
    return (*doc)["mark"].GetInt();
}

}  // namespace savetest

// A writable folder of the test's own, the game's tables, a fixed clock, and the new-game save
// enciphered where the search paths find it.
class SaveFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::test::resetEngine();
        gamedata::load();
        gamedata::resetWorld();
        clock_ = std::make_shared<engine::ManualClock>(kStart * 1000);
        engine::Clock::install(clock_);
        const auto made = testfolders::make("wareloft-save");
        ASSERT_FALSE(made.empty());
        dir = made.string() + "/";
        auto& files = engine::Files::instance();
        files.reset();
        files.setWritablePath(dir);
        files.setSearchPaths({dir});
        engine::Settings::instance().restart();
        engine::Settings::instance().remove("FriendReward");
        std::filesystem::create_directories(dir + "configures");
        newGame = gamedata::readJson(gamedata::dataDir() + "config_default.json");
        // The player's side of the tower, as the game's registration links it.
        ASSERT_TRUE(newGame);
        savetest::writeFile(dir + "configures/config_default.json", savetest::enciphered(*newGame));
        Models::isVisiting = false;
        engine::Files::instance().setLayer(nullptr);
        // The tower reads the player through the ports the game installs.
        installTowerPorts();
    }
    void TearDown() override {
        engine::Files::instance().setLayer(nullptr);
        Models::clear();
        Models::isVisiting = false;
        gamedata::resetWorld();
        engine::Files::instance().reset();
        testfolders::remove(dir);
    }

    // The fixture file, read as plain JSON.
    static std::unique_ptr<rapidjson::Document> fixture(const std::string& name) {
        return gamedata::readJson(std::string(WARELOFT_FIXTURES) + "/" + name);
    }
    void writeSave(const std::string& path, const rapidjson::Value& doc) {
        savetest::writeFile(path, savetest::enciphered(doc));
    }

    std::string mainPath() const { return dir + "qv.t1"; }
    std::string backupPath() const { return dir + "qv.t2"; }
    bool exists(const std::string& path) const { return std::filesystem::exists(path); }

    static constexpr int64_t kStart = 1'700'000'000;
    engine::ManualClock& clock() { return *clock_; }

    std::shared_ptr<engine::ManualClock> clock_;
    std::string dir;
    std::unique_ptr<rapidjson::Document> newGame;
};
