#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "HostRun.h"
#include "RealServer.h"
#include "kit/MD5.h"
#include "server/Cli.h"
#include "server/Records.h"

namespace e2e {

using Lines = std::vector<std::string>;

// A JSON value as compact text.
inline std::string json(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return buffer.GetString();
}

inline bool has(const std::string& block, const std::string& text) { return block.find(text) != std::string::npos; }

// The first line of a state block that starts with the label ("boxes: ..."), or "".
inline std::string lineOf(const std::string& block, const std::string& label) {
    std::istringstream in(block);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(label, 0) == 0) return line;
    return "";
}

// A rough floor for a save's floor list.
inline rapidjson::Value rough(int number, rapidjson::Document::AllocatorType& a) {
    rapidjson::Value floor(rapidjson::kObjectType);
    floor.AddMember("number", number, a);
    floor.AddMember("cfgId", 40001, a);
    floor.AddMember("isActivated", true, a);
    return floor;
}

// Rewrites both save files of a writable folder through the game's own file tool.
template <typename Edit>
void editSave(const std::filesystem::path& writable, Edit edit) {
    for (const char* name : {"qv.t1", "qv.t2"}) {
        const auto file = writable / name;
        // The backup exists only once the save was stored twice.
        if (!std::filesystem::exists(file)) continue;
        const auto json = writable.parent_path() / (std::string(name) + ".json");
        ASSERT_EQ(
            std::system((quote(kDataTool) + " decipher " + quote(file.string()) + " " + quote(json.string())).c_str()),
            0)
            << file;
        std::ifstream in(json);
        std::stringstream text;
        text << in.rdbuf();
        rapidjson::Document doc;
        doc.Parse(text.str().c_str());
        ASSERT_FALSE(doc.HasParseError()) << name;
        edit(doc);
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        doc.Accept(writer);
        std::ofstream(json, std::ios::trunc) << buffer.GetString();
        ASSERT_EQ(
            std::system((quote(kDataTool) + " encipher " + quote(json.string()) + " " + quote(file.string())).c_str()),
            0);
    }
}

// Pushes the save's last play time back, as if the player had been away that long.
inline void awayFor(const std::filesystem::path& writable, long long seconds) {
    editSave(writable, [&](rapidjson::Document& doc) {
        ASSERT_TRUE(doc.HasMember("user") && doc["user"].HasMember("latestPlayTime"));
        auto& last = doc["user"]["latestPlayTime"];
        last.SetInt64(last.GetInt64() - seconds);
    });
}

// Every play-through runs against one game server in this process, as a phone would.
class PlayThrough : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        if (HasFatalFailure()) return;
        server_ = std::make_unique<netkit_test::RealServer>((root_ / "server.db").string());
        ASSERT_TRUE(server_->listening());
    }
    void TearDown() override {
        server_.reset();
        HostTest::TearDown();
    }

    HostOutput play(const std::string& who, const std::string& scriptFile) {
        return runHost(player(who), kScripts + "/" + scriptFile, server_->url());
    }
    HostOutput play(const std::string& who, const std::string& name, const std::vector<std::string>& lines) {
        return runHost(player(who), writeScript(player(who), who + "-" + name, lines), server_->url());
    }

    // The new-game save with its tutorial played (a version-101 save gets a finished one), so that
    // the tutorial's overlay, which a new game shows at once, stays out of the way of the flows.
    void pastTheTutorial(const std::string& who) {
        const std::filesystem::path dir = player(who);
        std::filesystem::create_directories(dir);
        // The folder is its own device from the start, as a first launch would make it.
        static int devices = 0;
        std::string id = std::to_string(100000 + ++devices) + std::to_string(::getpid());
        id.resize(16, '0');
        std::ofstream(dir / "host-device-id", std::ios::trunc) << id << "\n";
        const std::string source = WARELOFT_SOURCE_DIR;
        ASSERT_EQ(std::system(("sh " + quote(source + "/tests/common/played-save.sh") + " " +
                               quote(source + "/data/configures/config_default.json") + " " + quote(kDataTool) + " " +
                               quote(dir.string()))
                                  .c_str()),
                  0);
    }

    // The device id a player's folder signs in with: the digest of the host's id for the folder,
    // as the game's id generator makes it.
    std::string deviceOf(const std::string& who) const {
        std::string id;
        std::ifstream(player(who) / "host-device-id") >> id;
        return MD5(id).toString();
    }

    // The new game of a player past the tutorial, as a document, for a friend's save.
    static rapidjson::Document playedSave() {
        std::ifstream in(std::string(WARELOFT_SOURCE_DIR) + "/data/configures/config_default.json");
        std::stringstream text;
        text << in.rdbuf();
        rapidjson::Document doc;
        doc.Parse(text.str().c_str());
        EXPECT_TRUE(doc.IsObject());
        if (doc.IsObject()) doc.AddMember("version", 101, doc.GetAllocator());
        return doc;
    }

    // A friend of the player's on the server, named NAME, whose tower is the played new game
    // changed by EDIT and whose snapshot EDIT_SNAPSHOT changes; its uid. The friendship and the
    // friend's save are put into the server's database as its seed file puts them.
    long long friendOf(
        const std::string& who, const std::string& name, const std::function<void(rapidjson::Document&)>& edit = {},
        const std::function<void(rapidjson::Value&, rapidjson::Document::AllocatorType&)>& editSnapshot = {}) {
        rapidjson::Document save = playedSave();
        if (edit) edit(save);
        const std::string device = "seeded-" + name;
        rapidjson::Document seed(rapidjson::kObjectType);
        auto& a = seed.GetAllocator();
        rapidjson::Value friendPlayer(rapidjson::kObjectType);
        friendPlayer.AddMember("did", rapidjson::Value(device.c_str(), a), a);
        rapidjson::Value profile(rapidjson::kObjectType);
        profile.AddMember("cfgId", 10001, a);
        profile.AddMember("name", rapidjson::Value(name.c_str(), a), a);
        rapidjson::Value snapshot(rapidjson::kObjectType);
        snapshot.AddMember("profile", profile, a);
        snapshot.AddMember("score", static_cast<int>(save["building"]["floors"].Size()), a);
        if (editSnapshot) editSnapshot(snapshot, a);
        friendPlayer.AddMember("snapshot", snapshot, a);
        friendPlayer.AddMember("saveStr", rapidjson::Value(json(save).c_str(), a), a);
        rapidjson::Value players(rapidjson::kArrayType);
        players.PushBack(friendPlayer, a);
        seed.AddMember("players", players, a);
        rapidjson::Value pair(rapidjson::kArrayType);
        pair.PushBack(rapidjson::Value(deviceOf(who).c_str(), a), a);
        pair.PushBack(rapidjson::Value(device.c_str(), a), a);
        rapidjson::Value friends(rapidjson::kArrayType);
        friends.PushBack(pair, a);
        seed.AddMember("friends", friends, a);

        namespace server = wareloft::server;
        server::Connection conn((root_ / "server.db").string());
        const auto now = static_cast<int64_t>(std::time(nullptr));
        server::applySeed(conn, json(seed), now, server::ServiceOptions{});
        server::Transaction tx(conn, true);
        const long long uid = server::findOrCreateAccount(conn, server::AccountKind::Device, "", device, now).uid;
        tx.commit();
        return uid;
    }

    // The friends list, the friend's tower tapped in it and its detail box's way in.
    static Lines visit(long long uid) {
        return {"item 5", "wait 2", "tap tower_" + std::to_string(uid), "wait 1", "tap btn_enter", "wait 5"};
    }

    std::unique_ptr<netkit_test::RealServer> server_;
};

// The lines of a state block that describe the player and the tower, without the counters that
// run on their own (goods from the warehouse, frames).
inline std::string towerOf(const std::string& block) {
    std::istringstream in(block);
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.rfind("  floor_", 0) == 0 || line.rfind("tower: ", 0) == 0) out += line + "\n";
    }
    return out;
}

}  // namespace e2e
