/*
 * Builds a tower out of JSON text for a test and turns a model back into JSON text, with the
 * player's side faked. SetUp empties four static maps and points the account and resident look-ups
 * at them, so a test grants an item or a resource by writing to a map. The tower made by towerWith
 * or loadTower stays in TowerModel::building until the next load or TearDown deletes it.
 */
#pragma once

#include <gtest/gtest.h>

#include <map>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <string>

#include "GameData.h"
#include "player/Models.h"
#include "tower/BuildingInfo.h"
#include "tower/ResidentInfo.h"
#include "tower/TowerModel.h"
#include "tests/tower/AccountFakes.h"

// A tower read from a save member, with the player links answering from plain maps.
class TowerFixture : public ::testing::Test {
protected:
    // Static so that the capture-free lambdas set in SetUp can reach them; the tests share them,
    // hence the clearing there.
    static inline std::map<int, int> decoration;
    static inline std::map<int, int> item;
    static inline std::map<int, long> resources;
    static inline std::map<int, ResidentInfo*> registered;
    ScopedAccount account;
    ScopedResidents hired;

    void SetUp() override {
        gamedata::load();
        gamedata::resetWorld();
        decoration.clear();
        item.clear();
        resources.clear();
        registered.clear();
        // Looks before indexing: operator[] on a missing kind would add an entry to the map.
        account->decoration = [](ProfileAdditionType kind) { return decoration.count(kind) ? decoration[kind] : 0; };
        account->item = [](ItemAdditionType kind) { return item.count(kind) ? item[kind] : 0; };
        account->resources = [](int id) -> long { return resources.count(id) ? resources[id] : 0; };
        account->income = [](int, int) { return 0; };
        account->avatar = []() -> ResidentInfo* { return nullptr; };
        hired->lookup = [](int id) { return cfgAt(registered, id); };
    }
    void TearDown() override {
        delete TowerModel::building;
        TowerModel::building = nullptr;
        gamedata::resetWorld();
    }

    BuildingInfo* loadTower(const std::string& json) {
        delete TowerModel::building;
        auto* building = new BuildingInfo();
        // Installed before it is read, so that anything looking at TowerModel::building during
        // initWithJson meets this building and not the deleted one.
        TowerModel::building = building;
        auto doc = gamedata::parse(json);
        building->initWithJson(*doc);
        return building;
    }

    // Warehouse, VIP room, house and the given floors above them.
    BuildingInfo* towerWith(const std::string& extraFloors) {
        std::string floors = R"({"number":1,"cfgId":60001,"isActivated":true,"level":1},)"
                             R"({"number":2,"cfgId":70001,"isActivated":true,"vips":[null],"isAvailabable":false},)"
                             R"({"number":3,"cfgId":20001,"isActivated":true,"employers":[null,null]})";
        // extraFloors is one or more floor objects joined by commas, with no leading comma;
        // numbers 1 to 3 are taken.
        if (!extraFloors.empty()) floors += "," + extraFloors;
        return loadTower(
            R"({"roofId":1,"basementId":0,"elevator":{"level":1,"finishedCount":0,"generateLeftTime":0},"floors":[)" +
            floors + "]}");
    }

    static std::string floor(int number, int cfgId, bool activated = true) {
        return R"({"number":)" + std::to_string(number) + R"(,"cfgId":)" + std::to_string(cfgId) +
               R"(,"isActivated":)" + (activated ? "true" : "false") + "}";
    }

    static std::string toJson(ModelBaseInfo& model) {
        rapidjson::Document doc;
        auto value = model.getJsonValue(doc.GetAllocator());
        // Built with the document's own allocator, so the document has to outlive the value.
        doc.CopyFrom(*value, doc.GetAllocator());
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        doc.Accept(writer);
        return buffer.GetString();
    }
};
