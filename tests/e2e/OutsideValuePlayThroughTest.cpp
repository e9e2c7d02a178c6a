// Play-throughs of saves whose values come from outside the game's own writing: members out of
// their range, a save that reads but cannot be built, the server's copy that cannot be built. Each
// launches the host on the save, plays on and reads what the game stored next.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/pointer.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PlayThrough.h"
#include "server/Cli.h"
#include "server/Records.h"

namespace {

using e2e::has;
using e2e::HostOutput;
using e2e::json;
using e2e::lineOf;
using e2e::number;
using e2e::quote;
using e2e::towerOf;

using Lines = std::vector<std::string>;

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class OutsideValuePlayThrough : public e2e::PlayThrough {
protected:
    // The document of an enciphered save file, through the game's own file tool (null when it
    // cannot be read).
    std::unique_ptr<rapidjson::Document> readSave(const std::filesystem::path& file) {
        const auto plain = root_ / (file.filename().string() + ".read.json");
        if (std::system((quote(e2e::kDataTool) + " decipher " + quote(file.string()) + " " + quote(plain.string()) +
                         " 2>/dev/null")
                            .c_str()) != 0)
            return nullptr;
        std::ifstream in(plain);
        std::stringstream text;
        text << in.rdbuf();
        auto doc = std::make_unique<rapidjson::Document>();
        doc->Parse(text.str().c_str());
        if (doc->HasParseError() || !doc->IsObject()) return nullptr;
        return doc;
    }
    void writeSave(const std::filesystem::path& file, const rapidjson::Value& doc) {
        const auto plain = root_ / (file.filename().string() + ".write.json");
        std::ofstream(plain, std::ios::trunc) << json(doc);
        ASSERT_EQ(
            std::system(
                (quote(e2e::kDataTool) + " encipher " + quote(plain.string()) + " " + quote(file.string())).c_str()),
            0);
    }

    // A player past the tutorial whose save is the one this program stored after a first launch
    // offline (so at the program's version, with its own tutorial and achievement members).
    rapidjson::Document storedGame(const std::string& who) {
        rapidjson::Document doc;
        pastTheTutorial(who);
        if (HasFatalFailure()) return doc;
        const HostOutput first =
            e2e::runHost(player(who), e2e::writeScript(player(who), who + "-first", {"wait 3", "quit"}), "none");
        EXPECT_EQ(first.status, 0) << first.out;
        auto stored = readSave(player(who) / "qv.t1");
        EXPECT_TRUE(stored) << first.out;
        if (stored) doc.CopyFrom(*stored, doc.GetAllocator());
        std::filesystem::remove(player(who) / "qv.t2");
        return doc;
    }

    // The account of the player's folder on the server, holding SAVE as its uploaded save.
    void seedServerSave(const std::string& who, const rapidjson::Value& save) {
        rapidjson::Document seed(rapidjson::kObjectType);
        auto& a = seed.GetAllocator();
        rapidjson::Value account(rapidjson::kObjectType);
        account.AddMember("did", rapidjson::Value(deviceOf(who).c_str(), a), a);
        rapidjson::Value profile(rapidjson::kObjectType);
        profile.AddMember("cfgId", 10001, a);
        profile.AddMember("name", "Own", a);
        rapidjson::Value snapshot(rapidjson::kObjectType);
        snapshot.AddMember("profile", profile, a);
        snapshot.AddMember("score", 4, a);
        account.AddMember("snapshot", snapshot, a);
        account.AddMember("saveStr", rapidjson::Value(json(save).c_str(), a), a);
        rapidjson::Value players(rapidjson::kArrayType);
        players.PushBack(account, a);
        seed.AddMember("players", players, a);
        namespace server = wareloft::server;
        server::Connection conn((root_ / "server.db").string());
        server::applySeed(conn, json(seed), static_cast<int64_t>(std::time(nullptr)), server::ServiceOptions{});
    }
};

// One member of the save set to a hostile value, and what the next store holds in its place:
// the JSON text of the value, "absent" for a member the load skipped, or "a..b" for a number the
// play may move within that range.
struct Hostile {
    const char* pointer;
    const char* value;
    const char* stored;
};

struct Column {
    const char* name;
    std::vector<Hostile> members;
};

// Every member class the player's and the progress models read, per kind of hostile value. The
// tables give the ranges: the new game's warehouse stores 500 goods, its running item 102 runs
// 604800 s, the achievement chain 11 has 6 levels, the tutorial's sequence 2 runs once, the usage
// statistics record 30 days, 20001 is the first starting avatar.
const std::vector<Column>& hostileColumns() {
    static const std::vector<Column> columns = {
        {"negative",
         {{"/user/goods", "-5.5", "0..500"},
          {"/user/resources/3001", "-5", "0"},
          {"/user/payCount/1", "-5", "0"},
          {"/user/uid", "-5", "0"},
          {"/user/dailyRewardCounts", "-5", "0"},
          {"/user/dailyRewardLast", "-5", "0"},
          {"/user/playedTime", "-5", "0..120"},
          {"/bag", R"([{"id":900001,"num":-5}])", "[]"},
          {"/items/additions/2", R"({"lastTime":-5,"cfgId":102})", R"({"lastTime":0,"cfgId":102})"},
          {"/achievement/11", R"({"state":-1,"progress":-3,"cfgId":1100,"finishedCount":[-5]})", ""},
          {"/achievement/11/progress", nullptr, "0"},
          {"/guideStep/steps/2", R"({"cfgId":2,"repeat":-2})", ""},
          {"/guideStep/steps/2/repeat", nullptr, "0..1"},
          {"/stats",
           R"({"first_ts":-5,"last_ts":-5,"data":[{"days":-5,"enter":-5,"elevator":-5,"push":-5,"video":-5}]})", ""}}},
        {"zero",
         {{"/user/goods", "0", "0..500"},
          {"/user/resources/3001", "0", "0"},
          {"/user/uid", "0", "0"},
          {"/bag", R"([{"id":900001,"num":0}])", "[]"},
          {"/items/additions/2", R"({"lastTime":0,"cfgId":0})", "null"},
          {"/items/receivedItems", "[0]", "[]"},
          {"/achievement/11", R"({"state":0,"progress":0,"cfgId":1100,"finishedCount":[0]})", ""},
          {"/achievement/11/progress", nullptr, "0"},
          {"/guideStep/steps/2", R"({"cfgId":2,"repeat":0})", ""},
          {"/guideStep/steps/2/repeat", nullptr, "0..1"},
          {"/user/profile", R"({"cfgId":0,"name":"Zero","decorations":{"1":0},"collected":{"0":true}})", ""},
          {"/user/profile/cfgId", nullptr, "20001"},
          {"/user/profile/decorations", nullptr, "{}"},
          {"/user/profile/collected", nullptr, "{}"}}},
        {"one past the table",
         {{"/user/goods", "501", "500"},
          {"/items/additions/2", R"({"lastTime":604801,"cfgId":102})", R"({"lastTime":604800,"cfgId":102})"},
          {"/items/additions/6", R"({"lastTime":0,"cfgId":101})", "absent"},
          {"/items/receivedItems", "[103,108]", "[103]"},
          {"/achievement/11", R"({"state":4,"progress":6,"cfgId":1105,"finishedCount":[4]})", ""},
          {"/achievement/11/progress", nullptr, "5"},
          {"/achievement/11/state", nullptr, "0..3"},
          {"/guideStep/steps/2", R"({"cfgId":2,"repeat":2})", ""},
          {"/guideStep/steps/2/repeat", nullptr, "1"},
          {"/user/profile", R"({"cfgId":20007,"name":"Past","decorations":{"1":99999},"collected":{"99999":true}})",
           ""},
          {"/user/profile/cfgId", nullptr, "20001"},
          {"/user/profile/name", nullptr, R"("Past")"},
          {"/user/profile/collected", nullptr, "{}"},
          {"/stats", R"({"first_ts":100,"last_ts":1,"data":[{"days":30,"enter":1,"elevator":1,"push":1,"video":1}]})",
           ""}}},
        {"the type's largest",
         {{"/user/goods", "1.7976931348623157e308", "500"},
          {"/user/resources/3001", "30444444444444444440", "9223372036854775807"},
          {"/user/resources/2001", "9223372036854775807", "9223372036854775807"},
          {"/user/payCount/1", "18446744073709551615", "2147483647"},
          {"/user/uid", "18446744073709551615", "2147483647"},
          {"/user/dailyRewardCounts", "2147483648", "2147483647"},
          {"/user/dailyRewardLast", "9223372036854775807", "1700000000..9999999999"},
          {"/user/playedTime", "9223372036854775807", "9223372036854775807"},
          {"/user/latestPlayTime", "9223372036854775807", "1700000000..9999999999"},
          {"/bag", R"([{"id":900001,"num":9223372036854775807}])", R"([{"id":900001,"num":2147483647}])"},
          {"/items/additions/2", R"({"lastTime":9223372036854775807,"cfgId":102})",
           R"({"lastTime":604800,"cfgId":102})"},
          {"/achievement/11",
           R"({"state":2147483647,"progress":18446744073709551615,"cfgId":1105,"finishedCount":[2147483647]})", ""},
          {"/achievement/11/progress", nullptr, "5"},
          {"/guideStep/steps/2", R"({"cfgId":2,"repeat":2147483647})", ""},
          {"/guideStep/steps/2/repeat", nullptr, "1"},
          {"/stats",
           R"({"first_ts":9223372036854775807,"last_ts":9223372036854775807,"data":[{"days":2147483647,"enter":2147483647,"elevator":2147483647,"push":2147483647,"video":2147483647}]})",
           ""},
          {"/stats/first_ts", nullptr, "1700000000..9999999999"}}},
        {"non-finite",
         {{"/user/goods", "1e39", "500"},
          {"/user/resources/3001", "1e308", "9223372036854775807"},
          {"/user/uid", "1e308", "2147483647"},
          {"/user/playedTime", "-1e308", "0..120"},
          {"/bag", R"([{"id":900001,"num":1e308}])", R"([{"id":900001,"num":2147483647}])"},
          {"/items/additions/2", R"({"lastTime":1e308,"cfgId":102})", R"({"lastTime":604800,"cfgId":102})"},
          {"/achievement/11", R"({"state":1e308,"progress":1e308,"cfgId":1105,"finishedCount":[1e308]})", ""},
          {"/achievement/11/progress", nullptr, "5"},
          {"/guideStep/steps/2", R"({"cfgId":2,"repeat":-1e308})", ""},
          {"/guideStep/steps/2/repeat", nullptr, "0..1"}}},
    };
    return columns;
}

// What the stored save holds at the member, against the expectation of the table.
::testing::AssertionResult storedAs(const rapidjson::Document& stored, const Hostile& h) {
    const rapidjson::Value* at = rapidjson::Pointer(h.pointer).Get(stored);
    const std::string expected = h.stored;
    if (expected == "absent") {
        if (!at) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << h.pointer << " is " << json(*at) << ", expected it skipped";
    }
    if (!at) return ::testing::AssertionFailure() << h.pointer << " is missing, expected " << expected;
    const auto range = expected.find("..");
    if (range != std::string::npos) {
        const double lo = std::stod(expected.substr(0, range));
        const double hi = std::stod(expected.substr(range + 2));
        if (at->IsNumber() && at->GetDouble() >= lo && at->GetDouble() <= hi) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << h.pointer << " is " << json(*at) << ", expected within " << expected;
    }
    rapidjson::Document want;
    want.Parse(expected.c_str());
    if (!want.HasParseError() && *at == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << h.pointer << " is " << json(*at) << ", expected " << expected;
}

// Each column's values all at once in the own save: the game launches on it, plays half a minute
// (its timers, the elevator, the warehouse, the auto-save), goes to the background and comes back,
// and what it stores holds each value mended into its range.
TEST_F(OutsideValuePlayThrough, HostileMembersOfTheOwnSaveAreMendedAndTheGamePlaysOn) {
    const rapidjson::Document base = storedGame("base");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(base.IsObject());
    int n = 0;
    for (const Column& column : hostileColumns()) {
        SCOPED_TRACE(column.name);
        std::string who = "p";
        who += std::to_string(++n);
        const auto dir = player(who);
        std::filesystem::create_directories(dir);
        std::filesystem::copy_file(player("base") / "host-device-id", dir / "host-device-id");
        rapidjson::Document save;
        save.CopyFrom(base, save.GetAllocator());
        for (const Hostile& h : column.members) {
            if (!h.value) continue;
            rapidjson::Document value;
            value.Parse(h.value);
            ASSERT_FALSE(value.HasParseError()) << h.value;
            // A copy in the save's own allocator: the parsed value's strings go with it.
            rapidjson::Value copy(value, save.GetAllocator());
            rapidjson::Pointer(h.pointer).Set(save, copy, save.GetAllocator());
        }
        writeSave(dir / "qv.t1", save);
        const HostOutput run = e2e::runHost(
            dir,
            e2e::writeScript(dir, who,
                             {"wait 30", "state", "background", "wait 1", "foreground", "wait 2", "state", "quit"}),
            "none");
        ASSERT_EQ(run.status, 0) << run.out;
        const auto states = run.states();
        ASSERT_EQ(states.size(), 2u) << run.out;
        for (const std::string& state : states) {
            EXPECT_TRUE(has(state, "scene: own tower")) << state;
            EXPECT_EQ(towerOf(state), towerOf(states[0])) << state;
        }
        EXPECT_TRUE(has(states[0], "tower: 4 floors")) << states[0];
        EXPECT_FALSE(run.has("cannot be built")) << run.out;
        const auto stored = readSave(dir / "qv.t1");
        ASSERT_TRUE(stored) << run.out;
        for (const Hostile& h : column.members) {
            if (std::string(h.stored).empty()) continue;
            EXPECT_TRUE(storedAs(*stored, h)) << run.out.substr(0, 4000);
        }
        // Launched again on what it stored: the same tower, with nothing left to mend.
        const HostOutput again =
            e2e::runHost(dir, e2e::writeScript(dir, who + "-again", {"wait 3", "state", "quit"}), "none");
        ASSERT_EQ(again.status, 0) << again.out;
        ASSERT_EQ(again.states().size(), 1u) << again.out;
        EXPECT_EQ(towerOf(again.states()[0]), towerOf(states[0]));
        EXPECT_FALSE(again.has(" out of [")) << again.out;
    }
}

// The own save reads but names a floor this program has no table for: the game runs from the
// backup, keeping the main file aside; when the backup cannot be built either, a new game stands
// in and the server's copy of the account's save is offered and restored.
TEST_F(OutsideValuePlayThrough, AnOwnSaveThatCannotBeBuiltFallsBackToItsBackupThenToTheServersCopy) {
    rapidjson::Document good = storedGame("a");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(good.IsObject());
    rapidjson::Pointer("/user/resources/2001").Set(good, 777);
    rapidjson::Document broken;
    broken.CopyFrom(good, broken.GetAllocator());
    rapidjson::Pointer("/building/floors/3/cfgId").Set(broken, 99999999);
    const auto dir = player("a");
    writeSave(dir / "qv.t1", broken);
    writeSave(dir / "qv.t2", good);
    const std::string brokenBytes = fileBytes(dir / "qv.t1");

    const HostOutput backup = e2e::runHost(dir, e2e::writeScript(dir, "a-backup", {"wait 8", "state", "quit"}), "none");
    ASSERT_EQ(backup.status, 0) << backup.out;
    ASSERT_EQ(backup.states().size(), 1u) << backup.out;
    const std::string fromBackup = backup.states()[0];
    EXPECT_TRUE(has(fromBackup, "scene: own tower")) << fromBackup;
    EXPECT_EQ(number(fromBackup, "gold"), 777) << fromBackup;
    EXPECT_EQ(lineOf(fromBackup, "boxes: "), "boxes: 0") << fromBackup;
    EXPECT_EQ(fileBytes(dir / "qv.t1.bad"), brokenBytes) << "kept aside as it was";
    auto stored = readSave(dir / "qv.t1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(rapidjson::Pointer("/user/resources/2001").Get(*stored)->GetInt64(), 777);

    // Both unbuildable: the new game, the notice that the save was kept aside, the server's copy.
    rapidjson::Document onServer;
    onServer.CopyFrom(good, onServer.GetAllocator());
    rapidjson::Pointer("/user/resources/2001").Set(onServer, 4321);
    seedServerSave("a", onServer);
    std::filesystem::remove(dir / "qv.t1.bad");
    writeSave(dir / "qv.t1", broken);
    writeSave(dir / "qv.t2", broken);
    const HostOutput offered =
        play("a", "offered",
             {"wait 8", "state", "tap btn_sure", "wait 3", "state", "tap btn_sure", "wait 8", "state", "quit"});
    ASSERT_EQ(offered.status, 0) << offered.out;
    const auto s = offered.states();
    ASSERT_EQ(s.size(), 3u) << offered.out;
    EXPECT_NE(s[0].find("boxes: 1"), std::string::npos) << s[0];
    EXPECT_NE(s[1].find("boxes: 1"), std::string::npos) << s[1];
    EXPECT_TRUE(offered.has("save restored from the server")) << offered.out;
    EXPECT_EQ(number(s[2], "gold"), 4321) << s[2];
    EXPECT_TRUE(has(s[2], "scene: own tower")) << s[2];
    EXPECT_TRUE(std::filesystem::exists(dir / "qv.t1.bad"));
    EXPECT_TRUE(std::filesystem::exists(dir / "qv.t2.bad"));
}

// The main file cannot be built and the backup is a newer program's: the notice whose OK ends the
// game, as for any newer save, and neither file is moved or changed.
TEST_F(OutsideValuePlayThrough, ABackupFromANewerProgramKeepsItsNoticeAndNoFileChanges) {
    rapidjson::Document good = storedGame("a");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(good.IsObject());
    rapidjson::Document newer;
    newer.CopyFrom(good, newer.GetAllocator());
    rapidjson::Pointer("/version").Set(newer, 100000);
    rapidjson::Pointer("/building/floors/3/cfgId").Set(good, 99999999);
    const auto dir = player("a");
    writeSave(dir / "qv.t1", good);
    writeSave(dir / "qv.t2", newer);
    const std::string mainBytes = fileBytes(dir / "qv.t1");
    const std::string backupBytes = fileBytes(dir / "qv.t2");
    const HostOutput run =
        e2e::runHost(dir, e2e::writeScript(dir, "a-newer", {"wait 8", "state", "tap btn_sure", "wait 1"}), "none");
    ASSERT_EQ(run.states().size(), 1u) << run.out;
    EXPECT_NE(run.states()[0].find("boxes: 1"), std::string::npos) << run.states()[0];
    EXPECT_TRUE(run.has("from a newer program")) << run.out;
    EXPECT_EQ(fileBytes(dir / "qv.t1"), mainBytes);
    EXPECT_EQ(fileBytes(dir / "qv.t2"), backupBytes);
    EXPECT_FALSE(std::filesystem::exists(dir / "qv.t1.bad"));
    EXPECT_FALSE(std::filesystem::exists(dir / "qv.t2.bad"));
}

// Both local files unreadable and the account's save on the server names a design this program
// lacks: taking it leaves the new game running as it stood. Its tutorial is followed on (the
// welcome, the empty floor, the shop type, the shop, the confirmation) and the game runs with
// it: its game timer counts the time played and the decoration the tutorial started goes on.
// The next launch does not offer the same save again.
TEST_F(OutsideValuePlayThrough, ARestoreFromTheServerThatCannotBeBuiltLeavesTheNewGameRunning) {
    rapidjson::Document onServer = storedGame("a");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(onServer.IsObject());
    rapidjson::Pointer("/building/floors/3/cfgId").Set(onServer, 99999999);
    seedServerSave("a", onServer);
    const auto dir = player("a");
    for (const char* name : {"qv.t1", "qv.t2"}) std::ofstream(dir / name, std::ios::trunc) << "damaged";

    Lines lines{"wait 8", "state", "tap btn_sure", "wait 3", "state", "tap btn_sure", "wait 8", "state"};
    for (int step = 0; step < 5; ++step) lines.insert(lines.end(), {"tapguide", "wait 2"});
    lines.insert(lines.end(), {"wait 3", "state", "wait 20", "state", "quit"});
    const HostOutput run = play("a", "restore", lines);
    ASSERT_EQ(run.status, 0) << run.out;
    const auto s = run.states();
    ASSERT_EQ(s.size(), 5u) << run.out;
    EXPECT_NE(s[1].find("boxes: 1"), std::string::npos) << "the offer: " << s[1];
    EXPECT_TRUE(run.has("the server's save cannot be loaded")) << run.out;
    const std::string& after = s[2];
    EXPECT_TRUE(has(after, "scene: own tower")) << after;
    EXPECT_EQ(towerOf(after), towerOf(s[0])) << "the new game's tower, not the server's\n" << after;
    // The tutorial's shop is being decorated, and the decoration counts down.
    const std::string decorating = e2e::floorLine(s[3], 4);
    ASSERT_EQ(decorating.rfind("decorating 50001", 0), 0u) << s[3];
    const std::string later = e2e::floorLine(s[4], 4);
    ASSERT_EQ(later.rfind("decorating 50001", 0), 0u) << s[4];
    EXPECT_LT(number(later, "10001,"), number(decorating, "10001,")) << later << "\n" << run.out;
    const auto stored = readSave(dir / "qv.t1");
    ASSERT_TRUE(stored) << run.out;
    const rapidjson::Value* played = rapidjson::Pointer("/user/playedTime").Get(*stored);
    ASSERT_TRUE(played && played->IsInt64());
    EXPECT_GE(played->GetInt64(), 20) << "the game timer ran after the failed restore\n" << run.out;

    const HostOutput next = play("a", "next", {"wait 8", "state", "quit"});
    ASSERT_EQ(next.status, 0) << next.out;
    ASSERT_EQ(next.states().size(), 1u) << next.out;
    EXPECT_TRUE(next.has("not offered again")) << next.out;
    EXPECT_EQ(next.out.find("1000 confirm"), std::string::npos) << "no second offer: " << next.out;
}

}  // namespace
