/*
 * Builds a fresh player world for each test and takes it down again: game tables, a settings
 * folder of its own, the ports and the models read from the new-game save. Tests reach the models
 * through the Models registry or user(), and may call loadSave() again to start from another save.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/Files.h"
#include "engine/Settings.h"
#include "player/BagInfo.h"
#include "player/ItemsInfo.h"
#include "player/Models.h"
#include "player/TowerPorts.h"
#include "player/ProfileInfo.h"
#include "player/UserInfo.h"
#include "residents/HumanResourceInfo.h"
#include "tests/common/Fakes.h"
#include "tests/common/OwnedControllers.h"
#include "tests/tower/GameData.h"
#include "tower/BuildingInfo.h"
#include "tests/common/TestFolders.h"

// The models of the new-game save, in the registry, with the game's own links.
class PlayerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        gamedata::load();
        gamedata::resetWorld();
        // Stored settings are flushed into a folder of this test's own.
        const auto made = testfolders::make("wareloft-player");
        ASSERT_FALSE(made.empty());
        writable = made.string() + "/";
        engine::Files::instance().setWritablePath(writable);
        engine::Settings::instance().restart();
        auto& settings = engine::Settings::instance();
        for (const char* key : {"FriendReward", "SLOTS_GAME_DATE", "SLOTS_GAME_NUM"}) settings.remove(key);
        installTowerPorts();
        loadSave(*gamedata::readJson(gamedata::dataDir() + "config_default.json"));
    }
    void TearDown() override {
        // Controllers and fakes go while the models they may refer to still exist.
        controllers.clear();
        fakes.clear();
        Models::clear();
        Models::isVisiting = false;
        gamedata::resetWorld();
        testfolders::remove(writable);
    }

    // Replaces all models at once; the save has to carry the members hr, building and user.
    void loadSave(const rapidjson::Value& save) {
        Models::clear();
        Models::hr = new HumanResourceInfo();
        Models::hr->initWithJson(save["hr"]);
        Models::bag = new BagInfo();
        Models::items = new ItemsInfo();
        Models::building = new BuildingInfo();
        Models::building->initWithJson(save["building"]);
        // Read after the building, because the user's goods are bounded by the warehouse found
        // through Models::building.
        Models::user = new UserInfo();
        Models::user->initWithJson(save["user"]);
        // Loading is no change, so tests start with nothing to store.
        ModelBaseInfo::_bDirty = false;
    }

    static UserInfo& user() { return *Models::user; }

    std::string writable;
    OwnedControllers controllers;
    Fakes fakes;
};
