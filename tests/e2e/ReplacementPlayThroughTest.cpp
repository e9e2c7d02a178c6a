// Play-throughs of the moments the game replaces its models while something on the screen still
// shows them: a visit, going home, a visit that fails, the mall's offers rebuilt, the friends list
// refreshed, a logout. Each plays on to what the player sees afterwards.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "PlayThrough.h"
#include "server/Cli.h"
#include "server/Records.h"

namespace {

using e2e::editSave;
using e2e::floorLine;
using e2e::HostOutput;
using e2e::number;
using e2e::towerOf;

using Lines = std::vector<std::string>;

std::string json(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return buffer.GetString();
}

bool has(const std::string& block, const std::string& text) { return block.find(text) != std::string::npos; }

// The first line of a state block that starts with the label ("boxes: ..."), or "".
std::string lineOf(const std::string& block, const std::string& label) {
    std::istringstream in(block);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(label, 0) == 0) return line;
    return "";
}

// A rough floor for a save's floor list.
rapidjson::Value rough(int number, rapidjson::Document::AllocatorType& a) {
    rapidjson::Value floor(rapidjson::kObjectType);
    floor.AddMember("number", number, a);
    floor.AddMember("cfgId", 40001, a);
    floor.AddMember("isActivated", true, a);
    return floor;
}

class ReplacementPlayThrough : public e2e::PlayThrough {
protected:
    static Lines join(std::vector<Lines> parts) {
        Lines lines;
        for (auto& p : parts) lines.insert(lines.end(), p.begin(), p.end());
        return lines;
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
    // changed by EDIT; its uid. The friendship and the friend's save are put into the server's
    // database as its seed file puts them.
    long long friendOf(const std::string& who, const std::string& name,
                       const std::function<void(rapidjson::Document&)>& edit = {}) {
        rapidjson::Document save = playedSave();
        if (edit) edit(save);
        auto& a = save.GetAllocator();
        const std::string device = "seeded-" + name;
        rapidjson::Document seed(rapidjson::kObjectType);
        rapidjson::Value friendPlayer(rapidjson::kObjectType);
        friendPlayer.AddMember("did", rapidjson::Value(device.c_str(), a), a);
        rapidjson::Value profile(rapidjson::kObjectType);
        profile.AddMember("cfgId", 10001, a);
        profile.AddMember("name", rapidjson::Value(name.c_str(), a), a);
        rapidjson::Value snapshot(rapidjson::kObjectType);
        snapshot.AddMember("profile", profile, a);
        snapshot.AddMember("score", static_cast<int>(save["building"]["floors"].Size()), a);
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

    // A friend with a tower of TOTAL floors: the new game's four and rough floors above them.
    long long tallFriendOf(const std::string& who, const std::string& name, int total) {
        return friendOf(who, name, [total](rapidjson::Document& save) {
            auto& floors = save["building"]["floors"];
            for (int n = static_cast<int>(floors.Size()) + 1; n <= total; ++n)
                floors.PushBack(rough(n, save.GetAllocator()), save.GetAllocator());
            save["building"]["floorTotal"] = total;
        });
    }

    // The friends list, the friend's tower tapped in it and its detail box's way in.
    static Lines visit(long long uid) {
        return {"item 5", "wait 2", "tap tower_" + std::to_string(uid), "wait 1", "tap btn_enter", "wait 5"};
    }
};

// The Java side reports a logout while the own tower still loads at the launch: the login scene
// shows, starting again brings the same tower back, and a second logout is heard as the first. Offline the launch runs the same frames
// every time, so a first run finds the frames in which the tower loads.
TEST_F(ReplacementPlayThrough, ALogoutFromTheJavaSideWhileTheOwnTowerLoads) {
    pastTheTutorial("a");
    if (HasFatalFailure()) return;
    const std::filesystem::path dir = player("a");
    Lines probe;
    for (int i = 0; i < 160; ++i) probe.insert(probe.end(), {"wait 0.05", "state"});
    probe.push_back("quit");
    const HostOutput first = e2e::runHost(dir, e2e::writeScript(dir, "a-probe", probe), "none");
    ASSERT_EQ(first.status, 0) << first.out;
    long long loadingFrame = -1;
    std::string tower;
    for (const std::string& block : first.states()) {
        const bool loading = has(block, "scene: own tower") && has(lineOf(block, "boxes: "), "loading");
        if (loading && loadingFrame < 0) loadingFrame = number(block, "frames:");
        if (has(block, "scene: own tower") && !loading) tower = towerOf(block);
    }
    ASSERT_GT(loadingFrame, 0) << "the own tower was never seen loading\n" << first.out;
    ASSERT_NE(tower, "") << first.out;

    const HostOutput run = e2e::runHost(
        dir,
        e2e::writeScript(dir, "a-logout", {"wait " + std::to_string(static_cast<double>(loadingFrame) / 60.0), "state",
                                           "java userCenterOnLogout {}", "wait 3", "state", "tap btn_start", "wait 8",
                                           "state", "java userCenterOnLogout {}", "wait 3", "state", "quit"}),
        "none");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto s = run.states();
    ASSERT_EQ(s.size(), 4u) << run.out;
    ASSERT_TRUE(has(s[0], "scene: own tower")) << s[0];
    ASSERT_TRUE(has(lineOf(s[0], "boxes: "), "loading")) << s[0];
    EXPECT_TRUE(has(s[1], "scene: login")) << s[1];
    EXPECT_EQ(lineOf(s[1], "boxes: "), "boxes: 0") << s[1];
    EXPECT_TRUE(has(s[2], "scene: own tower")) << s[2];
    EXPECT_EQ(towerOf(s[2]), tower) << s[2];
    EXPECT_EQ(lineOf(s[2], "boxes: "), "boxes: 0") << s[2];
    // The game started again hears the next logout too.
    EXPECT_TRUE(has(s[3], "scene: login")) << s[3];
}

}  // namespace
